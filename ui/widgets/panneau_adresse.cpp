/*
 * Lets the user view, test, save or reset the server address this workstation uses. Each action
 * records its outcome in m_statut and m_message, then calls rafraichir, which derives the widgets'
 * state from those two, the typed text and the stored settings. Testing is a coroutine that
 * changes no setting. A successful save or reset schedules a restart through the function given to
 * the constructor; a failed one shows a message and leaves the restart out.
 */
#include "ui/widgets/panneau_adresse.h"

#include "core/transport/adresse_serveur.h"
#include "core/transport/erreurs.h"
#include "ui/widgets/attente_page.h"
#include "ui/widgets/repolir.h"
#include "ui/widgets/etiquette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <exception>

namespace cerulia {

namespace {

// Wraps by default; the two labels of the original-address line turn this off. The object name
// starts empty, and callers that need one set it afterwards.
QLabel *libelle(const QString &texte, const char *role, QWidget *parent)
{
    QLabel *l = etiquetteTexte(texte, QString(), parent, role);
    l->setWordWrap(true);
    return l;
}

const QString messageMalFormee = QStringLiteral("Adresse mal formée : vérifiez ce qui a été tapé.");

// Le texte tapé ne donne pas une adresse utilisable : il n'y a rien à joindre, ce n'est
// donc pas un serveur injoignable.
bool malFormee(const QString &tape)
{
    const QString normalisee = normaliserAdresse(tape);
    if (normalisee.isEmpty())
        return false; // vide : le message de l'enregistrement s'en charge
    // StrictMode makes illegal characters invalidate the URL instead of being corrected. The host
    // is tested as well, because a URL can be valid without having one.
    const QUrl url(normalisee, QUrl::StrictMode);
    return !url.isValid() || url.host().isEmpty();
}

void changerPropriete(QWidget *w, const char *nom, const char *valeur)
{
    w->setProperty(nom, valeur);
    // Qt does not re-evaluate style sheet selectors by itself when a dynamic property changes, so
    // the widget is repolished after each change.
    repolir(w);
}

} // namespace

// reseau is held by reference and must outlive the panel. redemarrer may be empty: saving and
// resetting still work, but no restart is then scheduled.
PanneauAdresseServeur::PanneauAdresseServeur(AdresseServeur &adresse, QNetworkAccessManager &reseau,
                                             std::function<void()> redemarrer, QWidget *parent)
    : QWidget(parent)
    , m_adresse(adresse)
    , m_reseau(reseau)
    , m_redemarrer(std::move(redemarrer))
{
    setObjectName(QStringLiteral("panneauAdresseServeur"));
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(8);

    colonne->addWidget(libelle(QStringLiteral("Adresse du serveur Orvalis auquel ce poste se connecte. "
                                              "Ne la modifiez que si l’équipe Orvalis vous le demande."),
                               "discret", this));

    auto *ligneSaisie = new QHBoxLayout;
    m_champ = new QLineEdit(m_adresse.adresseServeur(), this);
    m_champ->setObjectName(QStringLiteral("champAdresse"));
    m_champ->setProperty("role", "adresse");
    m_champ->setPlaceholderText(QStringLiteral("https://mon-serveur.onrender.com/api"));
    m_champ->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase | Qt::ImhUrlCharactersOnly);
    m_tester = new QPushButton(QStringLiteral("Tester"), this);
    m_tester->setObjectName(QStringLiteral("boutonTester"));
    m_tester->setProperty("variante", "secondaire");
    ligneSaisie->addWidget(m_champ, 1);
    ligneSaisie->addWidget(m_tester);
    colonne->addLayout(ligneSaisie);

    m_noteTest = libelle(QStringLiteral("Le test peut prendre jusqu’à une minute si le serveur était en veille."),
                         "discret", this);
    m_noteTest->setObjectName(QStringLiteral("noteTest"));
    colonne->addWidget(m_noteTest);

    m_libelleMessage = libelle(QString(), "discret", this);
    m_libelleMessage->setObjectName(QStringLiteral("messageAdresse"));
    colonne->addWidget(m_libelleMessage);

    auto *ligneBoutons = new QHBoxLayout;
    m_enregistrer = new QPushButton(QStringLiteral("Enregistrer"), this);
    m_enregistrer->setObjectName(QStringLiteral("boutonEnregistrerAdresse"));
    m_retablir = new QPushButton(QStringLiteral("Rétablir l’adresse d’origine"), this);
    m_retablir->setObjectName(QStringLiteral("boutonRetablirAdresse"));
    m_retablir->setProperty("variante", "secondaire");
    ligneBoutons->addWidget(m_enregistrer);
    ligneBoutons->addWidget(m_retablir);
    ligneBoutons->addStretch(1);
    colonne->addLayout(ligneBoutons);

    m_ligneOrigine = new QWidget(this);
    m_ligneOrigine->setObjectName(QStringLiteral("ligneAdresseOrigine"));
    auto *ligneOrigine = new QHBoxLayout(m_ligneOrigine);
    ligneOrigine->setContentsMargins(0, 0, 0, 0);
    ligneOrigine->setSpacing(0);
    auto *prefixe = libelle(QStringLiteral("Adresse d’origine du logiciel : "), "discret", m_ligneOrigine);
    prefixe->setWordWrap(false);
    ligneOrigine->addWidget(prefixe);
    m_adresseOrigine = libelle(m_adresse.adresseDefaut(), "discret", m_ligneOrigine);
    m_adresseOrigine->setObjectName(QStringLiteral("adresseOrigine"));
    m_adresseOrigine->setProperty("police", "chasseFixe");
    m_adresseOrigine->setWordWrap(false);
    m_adresseOrigine->setTextInteractionFlags(Qt::TextSelectableByMouse);
    ligneOrigine->addWidget(m_adresseOrigine);
    ligneOrigine->addStretch(1);
    colonne->addWidget(m_ligneOrigine);
    colonne->addStretch(1);

    // textEdited fires for typing only, not for setText(), so enregistrer and retablir can rewrite
    // the field without passing through saisieModifiee.
    connect(m_champ, &QLineEdit::textEdited, this, &PanneauAdresseServeur::saisieModifiee);
    // The lambda drops the returned task: a QCoro::Task starts at once and runs on without its
    // handle.
    connect(m_tester, &QPushButton::clicked, this, [this] { tester(); });
    connect(m_enregistrer, &QPushButton::clicked, this, &PanneauAdresseServeur::enregistrer);
    connect(m_retablir, &QPushButton::clicked, this, &PanneauAdresseServeur::retablir);
    // Sets the starting state: the waiting note and the empty message are hidden, and the buttons
    // match the stored address.
    rafraichir();
}

void PanneauAdresseServeur::saisieModifiee()
{
    // The previous result concerned the earlier text, so it is dropped; the refresh then decides
    // again whether Enregistrer is available.
    m_statut = Statut::Repos;
    m_message.clear();
    rafraichir();
}

QCoro::Task<void> PanneauAdresseServeur::tester()
{
    // Empty text is not stopped here, since malFormee returns false for it; it goes on to
    // testerAdresse.
    if (malFormee(m_champ->text())) {
        m_statut = Statut::Echec;
        m_message = messageMalFormee;
        rafraichir();
        co_return;
    }
    m_statut = Statut::Test;
    m_message.clear();
    // Refreshed before the wait, so that Tester is disabled and the note visible while the request
    // runs.
    rafraichir();
    auto test = testerAdresse(m_reseau, m_champ->text());
    // The wait is tied to the panel. When pageFermee() is true, the coroutine must leave without
    // touching any member.
    auto issue = co_await dans(this, std::move(test));
    if (issue.pageFermee())
        co_return;
    // A test that failed to complete and one that answered false both count as unreachable; issue
    // is checked first because it only holds a value on success.
    const bool joignable = issue && *issue;
    m_statut = joignable ? Statut::Ok : Statut::Echec;
    m_message = joignable ? QStringLiteral("Serveur joignable.")
                          : QStringLiteral("Serveur injoignable. Vérifiez l'adresse et votre connexion Internet.");
    rafraichir();
    // Emitted last, once the widgets show the result; the coroutine uses nothing of the panel
    // afterwards.
    if (joignable)
        Q_EMIT serveurJoignable();
}

void PanneauAdresseServeur::enregistrer()
{
    // Une adresse inutilisable couperait le poste du serveur au redémarrage : refusée.
    if (malFormee(m_champ->text())) {
        m_statut = Statut::Echec;
        m_message = messageMalFormee;
        rafraichir();
        return;
    }
    try {
        const QString enregistree = m_adresse.enregistrerAdresse(m_champ->text());
        // The field takes the address returned by enregistrerAdresse, which may differ from what
        // was typed.
        m_champ->setText(enregistree);
        m_statut = Statut::Repos;
        m_message = QStringLiteral("Adresse enregistrée. Rechargement…");
    } catch (const std::exception &) {
        // « Adresse du serveur vide. » est montrée ; une panne des réglages, son repli.
        m_statut = Statut::Echec;
        m_message = messagePourUtilisateur(
            std::current_exception(),
            QStringLiteral("Adresse impossible à enregistrer : les réglages du poste ne répondent pas."));
        rafraichir();
        // Leaving here keeps the interface running on a failed save, with the typed text still in
        // the field for another try.
        return;
    }
    rafraichir();
    programmerRedemarrage();
}

void PanneauAdresseServeur::retablir()
{
    try {
        m_adresse.retablirAdresse();
    } catch (const std::exception &) {
        // Réglages illisibles : l'adresse enregistrée reste, on le dit.
        m_statut = Statut::Echec;
        m_message = messagePourUtilisateur(
            std::current_exception(),
            QStringLiteral("Adresse d'origine impossible à rétablir : les réglages du poste ne répondent pas."));
        rafraichir();
        return;
    }
    // Reached only once the reset has succeeded; after a failure the field keeps its text.
    m_champ->setText(m_adresse.adresseDefaut());
    m_message = QStringLiteral("Adresse d'origine rétablie. Rechargement…");
    rafraichir();
    programmerRedemarrage();
}

void PanneauAdresseServeur::programmerRedemarrage()
{
    // Sans contexte : l'interface redémarre même si le panneau a disparu entre-temps.
    m_redemarrageProgramme = true;
    // The timer holds its own copy of the function, so it does not depend on the panel's member
    // when it fires.
    if (m_redemarrer)
        QTimer::singleShot(delaiRedemarrage, Qt::PreciseTimer, m_redemarrer);
}

// Must be called after any change to m_statut or m_message, as the widgets do not follow them on
// their own. It can be repeated freely: it only reads state and applies it.
void PanneauAdresseServeur::rafraichir()
{
    const bool enTest = m_statut == Statut::Test;
    m_tester->setText(enTest ? QStringLiteral("Test…") : QStringLiteral("Tester"));
    m_tester->setEnabled(!enTest);
    m_noteTest->setVisible(enTest);

    m_libelleMessage->setText(m_message);
    m_libelleMessage->setVisible(!m_message.isEmpty());
    // Repos and Test both fall through to "discret", which is also how the message of a successful
    // save appears.
    changerPropriete(m_libelleMessage, "role",
                     m_statut == Statut::Echec ? "erreur" : m_statut == Statut::Ok ? "info" : "discret");

    bool personnalisee = false;
    QString courante;
    try {
        // If this first call throws, personnalisee stays false and the reset controls below are
        // hidden.
        personnalisee = m_adresse.adressePersonnalisee();
        courante = m_adresse.adresseServeur();
    } catch (const std::exception &) {
        // Réglages qui ne répondent pas : on compare à l'adresse d'origine.
        courante = m_adresse.adresseDefaut();
    }
    // The typed text is normalised before comparing, so a difference that normaliserAdresse
    // removes does not enable Enregistrer.
    m_enregistrer->setEnabled(normaliserAdresse(m_champ->text()) != courante);
    // The reset button and the original address appear together, and only when a custom address is
    // in use.
    m_retablir->setVisible(personnalisee);
    m_ligneOrigine->setVisible(personnalisee);
}

} // namespace cerulia
