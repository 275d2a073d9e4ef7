/*
 * Polls the dashboard on a timer and raises a notice when the number of orders to handle goes up.
 * Each tick starts lire(), which waits for the reply, compares the count with the previous one
 * and, on a rise, shows the in-window button and calls the system notifier if there is one. A
 * click on either leads to ouvrirListe(), and reaching the list by another path hides the button
 * too.
 */
#include "ui/orders/veille_commandes.h"

#include "core/api/api.h"
#include "core/temps.h"
#include "ui/frame/routeur.h"
#include "ui/widgets/attente_page.h"
#include "ui/orders/tableau_de_bord.h"

#include <QEvent>
#include <QPushButton>
#include <QWidget>

#include <chrono>

namespace cerulia {

VeilleCommandes::VeilleCommandes(Api &api, Routeur &routeur, SourceTemps *temps, AvisSysteme avisSysteme, QWidget *cadre)
    : QObject(cadre), m_api(api), m_routeur(routeur), m_avisSysteme(std::move(avisSysteme)), m_cadre(cadre)
{
    // Without a clock from the caller the watcher owns one, kept as a member because the timer is
    // created from it.
    if (!temps) {
        m_tempsPropre = std::make_unique<TempsSysteme>();
        temps = m_tempsPropre.get();
    }
    m_avis = new QPushButton(QStringLiteral("🔔 Nouvelle commande en ligne à traiter — ouvrir la liste"), cadre);
    m_avis->setObjectName(QStringLiteral("avisNouvelleCommande"));
    m_avis->setProperty("variante", "danger");
    m_avis->setCursor(Qt::PointingHandCursor);
    m_avis->hide();
    connect(m_avis, &QPushButton::clicked, this, &VeilleCommandes::ouvrirListe);
    // The button is in no layout, so the frame's resize events are watched to keep it in its
    // corner.
    cadre->installEventFilter(this);
    // Arrivé sur la liste, l'avis a servi.
    connect(&m_routeur, &Routeur::cheminChange, this, [this](const QString &chemin) {
        if (chemin == QLatin1String("/commandes"))
            m_avis->hide();
    });
    // Pas de lecture au départ : la connexion lit déjà le tableau de bord d'avance.
    m_minuteur = temps->creerMinuteur(true);
    connect(m_minuteur.get(), &Minuteur::echeance, this, [this] {
        // A tick that falls during a slow read is skipped, so two reads never overlap and counts
        // are compared in order.
        if (!m_enCours)
            lire();
    });
    m_minuteur->demarrer(std::chrono::milliseconds(intervalleMs));
}

// Defined here, where the clock and timer types are complete, as unique_ptr needs in order to
// delete them.
VeilleCommandes::~VeilleCommandes() = default;

QCoro::Task<void> VeilleCommandes::lire()
{
    m_enCours = true;
    ++m_lectures;
    auto lecture = co_await dans(this, m_api.dashboard());
    // This exit comes before any member is touched, so it does not rely on the watcher still
    // existing after the wait.
    if (lecture.pageFermee())
        co_return;
    // Cleared before the result is examined, otherwise one failed read would block all later
    // ticks.
    m_enCours = false;
    // Hors ligne ou refusé : rien à signaler, la lecture suivante dira.
    if (lecture && m_hausse.lire(tableau::commandesATraiter(*lecture))) {
        placerAvis();
        m_avis->show();
        // Raised above its sibling widgets, since a page created later in the frame could cover
        // it.
        m_avis->raise();
        if (m_avisSysteme) {
            // L'avis du système peut être cliqué après la fin de la session.
            QPointer<VeilleCommandes> veille(this);
            m_avisSysteme(QStringLiteral("Nouvelle commande en ligne à traiter"), [veille] {
                if (veille)
                    veille->ouvrirListe();
            });
        }
    }
    Q_EMIT lu();
}

void VeilleCommandes::ouvrirListe()
{
    m_avis->hide();
    m_routeur.naviguer(QStringLiteral("/commandes"));
}

void VeilleCommandes::placerAvis()
{
    if (!m_cadre)
        return;
    m_avis->adjustSize();
    const QSize t = m_avis->sizeHint();
    // Keeps 24 pixels from the right and bottom edges: in a 1000 by 700 frame, a 300 by 40 button
    // goes to x = 676, y = 636.
    m_avis->setGeometry(m_cadre->width() - t.width() - 24, m_cadre->height() - t.height() - 24, t.width(), t.height());
}

bool VeilleCommandes::eventFilter(QObject *objet, QEvent *evenement)
{
    // A hidden button needs no move here, because lire() places it before showing it. The event is
    // then passed on, not consumed, so the frame still handles its own resize.
    if (objet == m_cadre && evenement->type() == QEvent::Resize && m_avis->isVisible())
        placerAvis();
    return QObject::eventFilter(objet, evenement);
}

} // namespace cerulia
