#include "ui/frame/cadre_application.h"

#include "core/session/auth_provider.h"
#include "ui/frame/bandeau_marque.h"
#include "ui/frame/barre_connectivite.h"
#include "ui/frame/disposition_centree.h"
#include "ui/frame/registre_routes.h"
#include "ui/frame/routeur.h"
#include "ui/frame/services_pages.h"
#include "ui/frame/repolir.h"

#include <QEvent>
#include <QHBoxLayout>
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
    auto *racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);

    m_defilement = new QScrollArea(this);
    m_defilement->setObjectName(QStringLiteral("defilementCadre"));
    m_defilement->setFrameShape(QFrame::NoFrame);
    m_defilement->setWidgetResizable(true);
    m_defilement->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    racine->addWidget(m_defilement);

    m_contenu = new QWidget;
    m_contenu->setObjectName(QStringLiteral("contenuCadre"));
    auto *flux = new QVBoxLayout(m_contenu);
    flux->setContentsMargins(0, 0, 0, 0);
    flux->setSpacing(0);

    m_barre = new BarreConnectivite(m_services.synchro, m_services.outbox, m_contenu);
    flux->addWidget(m_barre);
    m_bandeau = new BandeauMarque(m_services.api, m_services.reseau, m_contenu);
    flux->addWidget(m_bandeau);
    m_placeNavigation = new QWidget(m_contenu);
    m_placeNavigation->setObjectName(QStringLiteral("placeNavigation"));
    m_placeNavigation->setFixedHeight(hauteurNavigation);
    flux->addWidget(m_placeNavigation);

    // Zone de la page : colonne centrée d'au plus 1280 px, 16 px sur les côtés, 24 px dessus et dessous.
    auto *zone = new QWidget(m_contenu);
    zone->setObjectName(QStringLiteral("zonePage"));
    auto *ligneZone = new DispositionCentree(zone, largeurColonneCadre - 32);
    ligneZone->setContentsMargins(16, 24, 16, 24);
    auto *colonne = new QWidget(zone);
    colonne->setObjectName(QStringLiteral("colonnePage"));
    ligneZone->addWidget(colonne);
    m_colonnePage = new QVBoxLayout(colonne);
    m_colonnePage->setContentsMargins(0, 0, 0, 0);
    flux->addWidget(zone, 1);
    m_defilement->setWidget(m_contenu);

    m_navigation = creerNavigation();
    m_navigation->setParent(m_defilement->viewport());
    m_placeNavigation->installEventFilter(this);
    m_defilement->viewport()->installEventFilter(this);
    connect(m_defilement->verticalScrollBar(), &QScrollBar::valueChanged, this, &CadreApplication::epinglerNavigation);
    for (const FabriqueAccompagnateur &fabrique : m_registre.accompagnateurs())
        if (QObject *accompagnateur = fabrique(m_services, this))
            accompagnateur->setParent(this);
    epinglerNavigation();
}

CadreApplication::~CadreApplication() = default;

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
        bouton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        const QString chemin = entree.to;
        connect(bouton, &QPushButton::clicked, this, [this, chemin] { m_services.routeur.naviguer(chemin); });
        rangee->addWidget(bouton);
        m_entrees.append(bouton);
    }
    rangee->addStretch(1);
    defilement->setWidget(entrees);
    // La molette au-dessus des entrées les fait défiler de côté, sans faire défiler la page.
    defilement->viewport()->installEventFilter(this);
    ligne->addWidget(defilement, 1);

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
        const EntreeNavigation &entree = entreesNavigation().at(m_entrees.indexOf(bouton));
        const bool actif = entreeActive(entree, route.chemin);
        if (bouton->property("actif").toBool() != actif) {
            bouton->setProperty("actif", actif);
            repolir(bouton);
        }
    }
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
    }
    const FabriquePage fabrique = m_registre.fabrique(route.motif);
    m_page = fabrique ? fabrique(m_services, route) : nullptr;
    if (m_page) {
        m_page->setParent(m_colonnePage->parentWidget());
        m_colonnePage->addWidget(m_page);
        m_page->show();
    }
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

bool CadreApplication::eventFilter(QObject *objet, QEvent *evenement)
{
    const auto type = evenement->type();
    if (objet == m_defilementEntrees->viewport()) {
        if (type == QEvent::Wheel)
            return defilerEntrees(static_cast<QWheelEvent *>(evenement));
        if (type == QEvent::Resize)
            montrerEntreeActive();
    }
    if ((objet == m_placeNavigation && (type == QEvent::Move || type == QEvent::Resize))
        || (objet == m_defilement->viewport() && type == QEvent::Resize))
        epinglerNavigation();
    return QWidget::eventFilter(objet, evenement);
}

bool CadreApplication::defilerEntrees(QWheelEvent *molette)
{
    QScrollBar *barre = m_defilementEntrees->horizontalScrollBar();
    if (barre->maximum() <= 0)
        return false; // tout tient : la molette reste à la page
    // Molette verticale ou horizontale (pavé tactile) : la rangée suit la plus forte.
    const QPoint pixels = molette->pixelDelta();
    const QPoint angle = molette->angleDelta();
    int delta = 0;
    if (!pixels.isNull())
        delta = std::abs(pixels.x()) > std::abs(pixels.y()) ? pixels.x() : pixels.y();
    else
        delta = (std::abs(angle.x()) > std::abs(angle.y()) ? angle.x() : angle.y()) / 2;
    barre->setValue(barre->value() - delta);
    molette->accept();
    return true;
}

void CadreApplication::montrerEntreeActive()
{
    for (QPushButton *bouton : std::as_const(m_entrees)) {
        if (bouton->property("actif").toBool()) {
            m_defilementEntrees->ensureWidgetVisible(bouton, 16, 0);
            return;
        }
    }
}

void CadreApplication::epinglerNavigation()
{
    // La barre suit le flux sous le bandeau, puis reste collée en haut de la vue.
    const int dansLeFlux = m_placeNavigation->mapTo(m_defilement->viewport(), QPoint(0, 0)).y();
    m_navigation->setGeometry(0, std::max(0, dansLeFlux), m_defilement->viewport()->width(), hauteurNavigation);
    m_navigation->raise();
    m_navigation->show();
}

} // namespace cerulia
