/*
 * Stacks the connection bar, the brand banner and the navigation above a scroll area that holds
 * the current page. afficher() is the entry point for a route: it marks the matching navigation
 * buttons, then keeps the mounted page or replaces it with one built by the registry's factory.
 * Clicks on entries only ask the router to navigate; the highlight changes when afficher()
 * receives a route. A subscription to served cache copies feeds the age label above the page,
 * which is reset when a page is replaced. eventFilter() and the arrows handle the sideways
 * scrolling of the entries.
 */
#include "ui/frame/cadre_application.h"

#include "core/session/auth_provider.h"
#include "core/api/api.h"
#include "core/api/politique_requetes.h"
#include "core/memoire.h"
#include "ui/frame/bandeau_marque.h"
#include "ui/frame/barre_connectivite.h"
#include "ui/widgets/disposition_centree.h"
#include "ui/widgets/formats.h"
#include "ui/frame/registre_routes.h"
#include "ui/frame/routeur.h"
#include "ui/frame/services_pages.h"
#include "ui/widgets/repolir.h"

#include <QEvent>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>

namespace cerulia {

namespace {

constexpr int hauteurNavigation = 48;

} // namespace

CadreApplication::CadreApplication(ServicesPages &services, const RegistreRoutes &registre, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_registre(registre)
{
    setObjectName(QStringLiteral("cadreApplication"));
    // Barre de connexion, bandeau et navigation restent en place : seule la page défile.
    auto *racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);

    m_barre = new BarreConnectivite(m_services.synchro, m_services.outbox, this, m_services.elementCache);
    racine->addWidget(m_barre);
    m_bandeau = new BandeauMarque(m_services.api, m_services.reseau, this);
    racine->addWidget(m_bandeau);
    m_navigation = creerNavigation();
    m_navigation->setParent(this);
    racine->addWidget(m_navigation);

    m_defilement = new QScrollArea(this);
    m_defilement->setObjectName(QStringLiteral("defilementCadre"));
    m_defilement->setFrameShape(QFrame::NoFrame);
    m_defilement->setWidgetResizable(true);
    // Une page plus large que la fenêtre se fait défiler de côté, sans élargir le cadre.
    m_defilement->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    racine->addWidget(m_defilement, 1);

    // Zone de la page : colonne centrée d'au plus 1280 px, 16 px sur les côtés, 24 px dessus et dessous.
    auto *zone = new QWidget;
    zone->setObjectName(QStringLiteral("zonePage"));
    auto *ligneZone = new DispositionCentree(zone, largeurColonneCadre - 32);
    ligneZone->setContentsMargins(16, 24, 16, 24);
    auto *colonne = new QWidget(zone);
    colonne->setObjectName(QStringLiteral("colonnePage"));
    ligneZone->addWidget(colonne);
    m_colonnePage = new QVBoxLayout(colonne);
    m_colonnePage->setContentsMargins(0, 0, 0, 0);
    // Au-dessus de la page : l'âge des données quand elles viennent du cache.
    m_ageDonnees = new QLabel(colonne);
    m_ageDonnees->setObjectName(QStringLiteral("ageDonnees"));
    m_ageDonnees->setTextFormat(Qt::PlainText);
    m_ageDonnees->hide();
    m_colonnePage->addWidget(m_ageDonnees, 0, Qt::AlignLeft);
    // The callback captures this, so the returned function is kept for the destructor to end the
    // subscription.
    m_desabonnerCopies = m_services.api.politique().abonnerCopiesServies(
        [this](const QString &, const QString &at) { noterCopieServie(at); });
    m_defilement->setWidget(zone);
    // Last step, once the frame is built, as the factories receive it. One may return null;
    // otherwise the object becomes a child of the frame and is destroyed with it.
    for (const FabriqueAccompagnateur &fabrique : m_registre.accompagnateurs())
        if (QObject *accompagnateur = fabrique(m_services, this))
            accompagnateur->setParent(this);
}

CadreApplication::~CadreApplication()
{
    // Without this, a copy served after the frame is gone would call into a destroyed object.
    if (m_desabonnerCopies)
        m_desabonnerCopies();
}

// Keeps the smallest stamp received since the page was mounted. The comparison is on text, so it
// follows time only when stamps share one sortable format: with 08:00 kept, 09:00 is ignored and
// 07:00 replaces it.
void CadreApplication::noterCopieServie(const QString &at)
{
    // La page montre des données aussi vieilles que sa plus ancienne copie.
    if (at.isEmpty() || (!m_plusAncienne.isEmpty() && at >= m_plusAncienne))
        return;
    // A stamp that gives no text leaves the previous one and its label in place.
    const QString texte = texteAgeDonnees(at);
    if (texte.isEmpty())
        return;
    m_plusAncienne = at;
    m_ageDonnees->setText(texte);
    m_ageDonnees->show();
}

// Returns a row without parent, which the constructor adopts. The order inside matters:
// m_defilementEntrees is set before the event filters are installed, since eventFilter() reads it
// at each event, and both arrows exist before rafraichirFleches() is connected or called.
QWidget *CadreApplication::creerNavigation()
{
    auto *barre = new QFrame;
    barre->setObjectName(QStringLiteral("barreNavigation"));
    barre->setAttribute(Qt::WA_StyledBackground);
    barre->setFixedHeight(hauteurNavigation);
    auto *bande = new DispositionCentree(barre, largeurColonneCadre - 32);
    bande->setContentsMargins(16, 0, 16, 0);
    auto *colonne = new QWidget(barre);
    colonne->setObjectName(QStringLiteral("colonneNavigation"));
    bande->addWidget(colonne);
    auto *ligne = new QHBoxLayout(colonne);
    ligne->setContentsMargins(0, 0, 0, 0);
    ligne->setSpacing(8);

    // Les entrées défilent de côté quand la fenêtre est trop étroite.
    auto *defilement = new QScrollArea(colonne);
    m_defilementEntrees = defilement;
    defilement->setObjectName(QStringLiteral("defilementEntrees"));
    defilement->setFrameShape(QFrame::NoFrame);
    defilement->setWidgetResizable(true);
    defilement->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    defilement->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto *entrees = new QWidget;
    entrees->setObjectName(QStringLiteral("entreesNavigation"));
    auto *rangee = new QHBoxLayout(entrees);
    rangee->setContentsMargins(0, 0, 0, 0);
    rangee->setSpacing(2);
    for (const EntreeNavigation &entree : entreesNavigation()) {
        auto *bouton = new QPushButton(entree.label, entrees);
        bouton->setObjectName(QStringLiteral("entreeNavigation"));
        bouton->setProperty("variante", "navigation");
        bouton->setProperty("actif", false);
        bouton->setProperty("chemin", entree.to);
        bouton->setCursor(Qt::PointingHandCursor);
        // A fixed size keeps labels whole: in a narrow window the row overflows and scrolls
        // instead of squeezing its buttons.
        bouton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        const QString chemin = entree.to;
        connect(bouton, &QPushButton::clicked, this, [this, chemin] { m_services.routeur.naviguer(chemin); });
        bouton->installEventFilter(this); // Entrée ouvre l'entrée focalisée, comme Espace
        rangee->addWidget(bouton);
        m_entrees.append(bouton);
    }
    rangee->addStretch(1);
    defilement->setWidget(entrees);
    // La molette au-dessus des entrées les fait défiler de côté, sans faire défiler la page.
    defilement->viewport()->installEventFilter(this);
    // Une rangée qui déborde le montre : une flèche de chaque côté, active tant qu'il reste
    // des entrées cachées de ce côté.
    m_flecheGauche = creerFleche(QStringLiteral("‹"), "flecheEntreesGauche", -1, colonne);
    m_flecheDroite = creerFleche(QStringLiteral("›"), "flecheEntreesDroite", 1, colonne);
    ligne->addWidget(m_flecheGauche);
    ligne->addWidget(defilement, 1);
    ligne->addWidget(m_flecheDroite);
    QScrollBar *cote = defilement->horizontalScrollBar();
    connect(cote, &QScrollBar::rangeChanged, this, &CadreApplication::rafraichirFleches);
    connect(cote, &QScrollBar::valueChanged, this, &CadreApplication::rafraichirFleches);
    rafraichirFleches();

    auto *deconnexion = new QPushButton(QStringLiteral("Déconnexion"), colonne);
    deconnexion->setObjectName(QStringLiteral("boutonDeconnexion"));
    deconnexion->setProperty("variante", "deconnexion");
    deconnexion->setCursor(Qt::PointingHandCursor);
    // Sans confirmation ; l'aiguillage retire alors le cadre.
    connect(deconnexion, &QPushButton::clicked, this, [this] { m_services.session.logout(); });
    ligne->addWidget(deconnexion);
    return barre;
}

void CadreApplication::afficher(const RouteResolue &route)
{
    for (QPushButton *bouton : std::as_const(m_entrees)) {
        // m_entrees was filled in the order of entreesNavigation(), so the same index gives a
        // button's entry; adding or sorting buttons elsewhere would break that match.
        const EntreeNavigation &entree = entreesNavigation().at(m_entrees.indexOf(bouton));
        const bool actif = entreeActive(entree, route.chemin);
        if (bouton->property("actif").toBool() != actif) {
            bouton->setProperty("actif", actif);
            repolir(bouton);
        }
    }
    // Same pattern and parameter: the page stays with its state and is not told of the new route,
    // only m_route is updated. m_routeMontee keeps the very first call from matching the initial
    // m_route.
    if (m_routeMontee && route.motif == m_route.motif && route.parametre == m_route.parametre) {
        m_route = route;
        return;
    }
    m_route = route;
    m_routeMontee = true;
    montrerEntreeActive();
    // Et une fois la rangée disposée (premier affichage, changement de largeur en cours).
    QMetaObject::invokeMethod(this, &CadreApplication::montrerEntreeActive, Qt::QueuedConnection);
    if (m_page) {
        m_colonnePage->removeWidget(m_page);
        m_page->hide();
        // Différé : la page peut être l'émettrice du signal de navigation en cours.
        m_page->deleteLater();
        // Ses modèles relâchés, le tas rend au système ce qu'elle occupait.
        connect(m_page, &QObject::destroyed, [] { planifierRenduMemoire(); });
    }
    // Reset before the factory runs: a copy reported while the new page is being built belongs to
    // it, and a later reset would erase it.
    m_plusAncienne.clear();
    m_ageDonnees->hide();
    const FabriquePage fabrique = m_registre.fabrique(route.motif);
    // With no factory for the pattern, m_page is null and the column stays empty.
    m_page = fabrique ? fabrique(m_services, route, m_colonnePage->parentWidget()) : nullptr;
    if (m_page) {
        if (m_page->parentWidget() != m_colonnePage->parentWidget())
            m_page->setParent(m_colonnePage->parentWidget());
        m_colonnePage->addWidget(m_page);
        m_page->show();
    }
    // The scroll area outlives the pages; the new one would otherwise open at the former one's
    // offset.
    m_defilement->verticalScrollBar()->setValue(0);
}

QStringList CadreApplication::entreesActives() const
{
    QStringList libelles;
    for (QPushButton *bouton : m_entrees) {
        if (bouton->property("actif").toBool())
            libelles.append(bouton->text());
    }
    return libelles;
}

// Watches two sorts of objects: the viewport of the entries and the navigation buttons. A resize
// is acted on but not consumed, so the viewport still handles it; a wheel move is consumed when
// defilerEntrees() used it.
bool CadreApplication::eventFilter(QObject *objet, QEvent *evenement)
{
    const auto type = evenement->type();
    if (objet == m_defilementEntrees->viewport()) {
        if (type == QEvent::Wheel)
            return defilerEntrees(static_cast<QWheelEvent *>(evenement));
        if (type == QEvent::Resize)
            montrerEntreeActive();
    }
    if (type == QEvent::KeyPress) {
        auto *touche = static_cast<QKeyEvent *>(evenement);
        auto *bouton = qobject_cast<QPushButton *>(objet);
        // The Enter key of the numeric pad carries KeypadModifier, so that one is masked out;
        // Ctrl+Return keeps its modifier and goes on to the default handling.
        if (bouton && m_entrees.contains(bouton) && (touche->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier
            && (touche->key() == Qt::Key_Return || touche->key() == Qt::Key_Enter)) {
            bouton->click();
            return true;
        }
    }
    return QWidget::eventFilter(objet, evenement);
}

QPushButton *CadreApplication::creerFleche(const QString &texte, const char *nom, int sens, QWidget *parent)
{
    auto *fleche = new QPushButton(texte, parent);
    fleche->setObjectName(QString::fromLatin1(nom));
    fleche->setProperty("variante", "flecheNavigation");
    fleche->setCursor(Qt::PointingHandCursor);
    // La souris seulement : Tab passe déjà d'une entrée à l'autre.
    fleche->setFocusPolicy(Qt::NoFocus);
    fleche->setToolTip(sens > 0 ? QStringLiteral("Entrées suivantes") : QStringLiteral("Entrées précédentes"));
    fleche->setAccessibleName(fleche->toolTip());
    connect(fleche, &QPushButton::clicked, this, [this, sens] {
        QScrollBar *cote = m_defilementEntrees->horizontalScrollBar();
        // Two thirds of the visible width, so some entries remain as a landmark: 600 px gives 400.
        // Under 60 px the floor of 40 applies: 45 px gives 40, not 30.
        const int pas = std::max(40, m_defilementEntrees->viewport()->width() * 2 / 3);
        cote->setValue(cote->value() + sens * pas);
    });
    return fleche;
}

// Both arrows appear or vanish together, according to overflow; at an end, the one pointing there
// is disabled rather than hidden, which keeps the row from shifting.
void CadreApplication::rafraichirFleches()
{
    const QScrollBar *cote = m_defilementEntrees->horizontalScrollBar();
    const bool deborde = cote->maximum() > 0;
    m_flecheGauche->setVisible(deborde);
    m_flecheDroite->setVisible(deborde);
    m_flecheGauche->setEnabled(cote->value() > cote->minimum());
    m_flecheDroite->setEnabled(cote->value() < cote->maximum());
}

bool CadreApplication::defilerEntrees(QWheelEvent *molette)
{
    QScrollBar *barre = m_defilementEntrees->horizontalScrollBar();
    if (barre->maximum() <= 0)
        return false; // tout tient : la molette reste à la page
    // Molette verticale ou horizontale (pavé tactile) : la rangée suit la plus forte.
    const QPoint pixels = molette->pixelDelta();
    // Pixel deltas, when present, are used as they are. Otherwise the angle is halved: a usual
    // notch of 120 gives 60 px. When both axes are equal, the vertical one is taken.
    const QPoint angle = molette->angleDelta();
    int delta = 0;
    if (!pixels.isNull())
        delta = std::abs(pixels.x()) > std::abs(pixels.y()) ? pixels.x() : pixels.y();
    else
        delta = (std::abs(angle.x()) > std::abs(angle.y()) ? angle.x() : angle.y()) / 2;
    // A negative delta moves the row towards its last entries: from 100, a delta of -60 leads to
    // 160, clamped to the range by the scroll bar.
    barre->setValue(barre->value() - delta);
    // Accepted even at the end of the row, so that the page does not start scrolling under the
    // pointer.
    molette->accept();
    return true;
}

// Scrolls just enough to show the first active entry with 16 px beside it, and does nothing when
// none is active. It reads the actif flags, so afficher() must set them first.
void CadreApplication::montrerEntreeActive()
{
    for (QPushButton *bouton : std::as_const(m_entrees)) {
        if (bouton->property("actif").toBool()) {
            m_defilementEntrees->ensureWidgetVisible(bouton, 16, 0);
            return;
        }
    }
}

} // namespace cerulia
