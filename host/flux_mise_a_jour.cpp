/*
 * Drives one update check from the request to the restart, on top of ServiceMiseAJour.
 * controlerMiseAJour() raises m_enCours and starts the coroutine verifier(), which leads to an
 * error, a notice or a confirmation; only an accepted confirmation goes on to installer(). While
 * the object lives, these paths end in terminer(), which lowers the flag and lets a new check
 * start. The window and this object can vanish during a wait, so both are held through QPointer.
 */
#include "host/flux_mise_a_jour.h"

#include "core/storage/parametres.h"
#include "host/service_mise_a_jour.h"
#include "ui/widgets/boites_dialogue.h"

#include <QProgressDialog>
#include <QPushButton>
#include <QWidget>

#include <exception>

namespace cerulia {

// Only the first literal goes through arg(), so a percent sign in the notes is never taken for a
// placeholder. Without notes the middle paragraph is empty.
QString texteConfirmationMiseAJour(const MiseAJourDisponible &description)
{
    return QStringLiteral("Une mise à jour de Cerulia est disponible (version %1).").arg(description.version)
           + QStringLiteral("\n\n") + description.body.value_or(QString()) + QStringLiteral("\n\n")
           + QStringLiteral("Installer maintenant ? L'application redémarrera.");
}

QString texteAvisMiseAJour(const MiseAJourDisponible &description)
{
    QString texte = QStringLiteral("La version %1 de Cerulia est disponible (version installée : %2).")
                        .arg(description.version, description.currentVersion);
    // Notes made only of whitespace count as absent; otherwise they are appended untrimmed.
    if (description.body && !description.body->trimmed().isEmpty())
        texte += QStringLiteral("\n\n") + *description.body;
    return texte + QStringLiteral("\n\nPour l’installer, passez par le gestionnaire de paquets de votre système "
                                  "(paquet « cerulia »).");
}

FluxMiseAJour::FluxMiseAJour(ServiceMiseAJour &service, std::function<void(const QString &)> diagnostic,
                             Parametres *parametres, QObject *parent)
    : ControleMisesAJour(parent)
    , m_service(service)
    , m_diagnostic(std::move(diagnostic))
    , m_parametres(parametres)
{
    // An empty std::function would throw when called, so the default is set once here and
    // echouer() and annoncer() need no test.
    if (!m_diagnostic)
        m_diagnostic = [](const QString &ligne) { qWarning("%s", qUtf8Printable(ligne)); };
}

bool FluxMiseAJour::controlerMiseAJour(QWidget *parent, bool silencieux)
{
    if (m_enCours)
        return false;
    // Raised before verifier() starts: a QCoro task runs at once up to its first suspension, so it
    // may reach terminer() before this call returns.
    m_enCours = true;
    Q_EMIT enCoursChange(true);
    verifier(QPointer<QWidget>(parent), silencieux);
    return true;
}

void FluxMiseAJour::terminer()
{
    if (m_progression)
        m_progression->deleteLater();
    // Lowered before the signal, so a slot that reads enCours() sees false and can start another
    // check.
    m_enCours = false;
    Q_EMIT enCoursChange(false);
}

void FluxMiseAJour::echouer(QWidget *parent, bool silencieux, const QString &erreur)
{
    m_diagnostic(textesMiseAJour::diagnostic + QLatin1Char(' ') + erreur);
    if (!silencieux && parent)
        afficherMessage(parent, textesMiseAJour::echec);
}

// Hors Windows : une annonce, jamais une proposition d'installer. Au démarrage, une fois par
// version ; « Vérifier » la redonne toujours (l'utilisateur a posé la question).
bool FluxMiseAJour::annoncer(QWidget *parent, bool silencieux, const MiseAJourDisponible &description)
{
    // A failed read leaves this empty, which equals no version, so the notice is shown. With 2.1.0
    // stored, a silent check that finds 2.1.0 returns false, while 2.2.0 is announced and replaces
    // it.
    std::optional<QString> dejaAnnoncee;
    try {
        if (m_parametres)
            dejaAnnoncee = m_parametres->lire(QString::fromLatin1(cleVersionAnnoncee));
    } catch (const ErreurParametres &) {
    }
    if (silencieux && dejaAnnoncee == description.version)
        return false;
    try {
        if (m_parametres)
            m_parametres->ecrire(QString::fromLatin1(cleVersionAnnoncee), description.version);
    } catch (const ErreurParametres &e) {
        m_diagnostic(QStringLiteral("Mise à jour : version annoncée non retenue : ") + QString::fromUtf8(e.what()));
    }
    // The flow stays open until the message is closed. The m_enCours test skips the end if the
    // window's destruction has already brought it.
    afficherMessage(parent, texteAvisMiseAJour(description), [vivant = QPointer<FluxMiseAJour>(this)] {
        if (vivant && vivant->m_enCours)
            vivant->terminer();
    });
    return true;
}

QCoro::Task<void> FluxMiseAJour::verifier(QPointer<QWidget> parent, bool silencieux)
{
    // The object may be gone after co_await, so this local guard is tested before any member is
    // touched.
    QPointer<FluxMiseAJour> vivant(this);
    std::optional<MiseAJourDisponible> description;
    QString erreur;
    try {
        description = co_await m_service.verifierMiseAJour();
    } catch (const std::exception &e) {
        erreur = QString::fromUtf8(e.what());
    }
    if (!vivant)
        co_return;
    if (!erreur.isEmpty() || !parent) {
        // A closed window takes the error path even when the check succeeded, since there is no
        // one left to ask.
        echouer(parent, silencieux, erreur.isEmpty() ? QStringLiteral("fenêtre fermée") : erreur);
        terminer();
        co_return;
    }
    if (!description) {
        if (!silencieux)
            afficherMessage(parent, textesMiseAJour::aJour);
        terminer();
        co_return;
    }
    if (!description->installable && !annoncer(parent, silencieux, *description)) {
        terminer();
        co_return;
    }
    // La boîte ne se ferme qu'avec son parent : le flux finit alors avec elle.
    connect(parent.data(), &QObject::destroyed, this, [this] {
        if (m_enCours)
            terminer();
    }, Qt::SingleShotConnection);
    if (!description->installable)
        co_return; // l'avis fermé finit le flux
    // Copied out because description dies with this coroutine, while the answer can come later.
    const int poignee = description->poignee;
    demanderConfirmation(parent, texteConfirmationMiseAJour(*description),
                         [vivant, parent, silencieux, poignee](bool ok) {
                             if (!vivant)
                                 return;
                             if (!ok) // rien n'est retenu : le prochain contrôle redemande
                                 vivant->terminer();
                             else
                                 vivant->installer(parent, silencieux, poignee);
                         });
}

QCoro::Task<void> FluxMiseAJour::installer(QPointer<QWidget> parent, bool silencieux, int poignee)
{
    QPointer<FluxMiseAJour> vivant(this);
    // The range 0 to 0 shows a busy bar until a total size is known.
    auto *dialogue = new QProgressDialog(textesMiseAJour::telechargement, QStringLiteral("Annuler"), 0, 0, parent);
    dialogue->setObjectName(QStringLiteral("progressionMiseAJour"));
    dialogue->setWindowTitle(parent ? parent->window()->windowTitle() : QString());
    dialogue->setWindowModality(Qt::WindowModal);
    dialogue->setMinimumDuration(0);
    // Reaching the maximum would otherwise reset and hide the dialog while the package is still
    // being checked.
    dialogue->setAutoClose(false);
    dialogue->setAutoReset(false);
    dialogue->setMinimumWidth(380);
    connect(dialogue, &QProgressDialog::canceled, this, [this] { m_service.annulerTelechargement(); });
    m_progression = dialogue;
    dialogue->open();

    QString erreur;
    bool annule = false;
    try {
        // Rappel nommé hors de l'expression co_await (g++ 12 y détruit deux fois les temporaires).
        std::function<void(qint64, qint64)> progression = [dialogue = QPointer<QProgressDialog>(dialogue)](
                                                              qint64 recus, qint64 total) {
            if (!dialogue || total <= 0)
                return;
            // Qt takes int here, so both values are capped at INT_MAX. With total 40000000 and
            // recus 10000000 the bar stands at a quarter.
            dialogue->setMaximum(static_cast<int>(std::min<qint64>(total, INT_MAX)));
            dialogue->setValue(static_cast<int>(std::min<qint64>(recus, INT_MAX)));
            if (recus >= total)
                dialogue->setLabelText(textesMiseAJour::verification);
        };
        co_await m_service.installerMiseAJour(poignee, std::move(progression));
        // vivant comes first because m_service is reached through this object. A std::exception
        // from redemarrer() is also caught below and reported by echouer().
        if (vivant && !m_service.finDemandee())
            m_service.redemarrer();
    } catch (const MiseAJourAnnulee &) {
        annule = true;
    } catch (const std::exception &e) {
        erreur = QString::fromUtf8(e.what());
    }
    if (!vivant)
        co_return;
    // A cancelled download ends quietly, with no diagnostic and no message.
    if (!annule && !erreur.isEmpty())
        echouer(parent, silencieux, erreur);
    terminer();
}

} // namespace cerulia
