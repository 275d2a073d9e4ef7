#include "host/fenetre_principale.h"

#include "ui/widgets/boites_dialogue.h"

#include <QApplication>
#include <QCloseEvent>
#include <QIcon>
#include <QIconEngine>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>

namespace cerulia {

namespace {

// Au-delà, la fenêtre encore jamais peinte se dit prête quand même.
constexpr int delaiSansImage = 250;

// Icône sans image qui tient la place de celle du programme jusqu'à la première image : une
// icône nulle laisserait la fenêtre native prendre celle du programme, à décoder et envoyer
// au serveur d'affichage avant l'ouverture.
class IconeEnAttente : public QIconEngine
{
public:
    QIconEngine *clone() const override { return new IconeEnAttente; }
    void paint(QPainter *, const QRect &, QIcon::Mode, QIcon::State) override {}
    QPixmap pixmap(const QSize &, QIcon::Mode, QIcon::State) override { return {}; }
};

} // namespace

OuvertureFenetre ouvertureFenetre(const QSize &disponible)
{
    OuvertureFenetre o;
    if (!disponible.isValid() || disponible.isEmpty()) {
        // Écran inconnu : la taille voulue, le système la recadrera.
        o.taille = tailleOuvertureVoulue;
        o.minimum = tailleMinimaleVoulue;
        return o;
    }
    o.taille = tailleOuvertureVoulue.boundedTo(disponible);
    o.minimum = tailleMinimaleVoulue.boundedTo(disponible);
    o.agrandie = disponible.width() < tailleOuvertureVoulue.width()
        || disponible.height() < tailleOuvertureVoulue.height();
    return o;
}

FenetrePrincipale::FenetrePrincipale(QWidget *parent)
    : QMainWindow(parent)
    , m_zonePages(new QStackedWidget(this))
{
    setObjectName(QStringLiteral("main"));
    setWindowTitle(QStringLiteral("Cerulia — Gestion de pharmacie"));
    // L'icône du programme attend la première image ; la fenêtre native (QWindow) naît tout
    // de suite pour recevoir celle qui tient sa place.
    setAttribute(Qt::WA_NativeWindow);
    setWindowIcon(QIcon(new IconeEnAttente));
    m_zonePages->setObjectName(QStringLiteral("zonePages"));
    setCentralWidget(m_zonePages);
    // Taille intérieure d'ouverture ; position laissée au système, aucune taille maximale.
    resize(tailleOuvertureVoulue);
    setMinimumSize(tailleMinimaleVoulue);
}

void FenetrePrincipale::afficherAvis(const QString &texte)
{
    auto *avis = new QLabel(texte);
    avis->setObjectName(QStringLiteral("avisDiscret"));
    avis->setTextFormat(Qt::PlainText);
    avis->setProperty("role", "discret");
    statusBar()->setObjectName(QStringLiteral("piedFenetre"));
    statusBar()->setSizeGripEnabled(false);
    statusBar()->addWidget(avis, 1);
}

void FenetrePrincipale::montrer()
{
    QScreen *ecran = screen();
    const OuvertureFenetre o = ouvertureFenetre(ecran ? ecran->availableGeometry().size() : QSize());
    setMinimumSize(o.minimum);
    resize(o.taille);
    if (o.agrandie)
        showMaximized();
    else
        show();
    QTimer::singleShot(delaiSansImage, this, &FenetrePrincipale::signalerPremiereImage);
}

void FenetrePrincipale::paintEvent(QPaintEvent *evenement)
{
    QMainWindow::paintEvent(evenement);
    // Mise en file : l'image est d'abord envoyée à l'écran.
    if (!m_premiereImage)
        QMetaObject::invokeMethod(this, &FenetrePrincipale::signalerPremiereImage, Qt::QueuedConnection);
}

void FenetrePrincipale::signalerPremiereImage()
{
    if (m_premiereImage)
        return;
    m_premiereImage = true;
    // Ce qui suit la première image (le reste du programme) passe avant l'icône.
    Q_EMIT premiereImage();
    setWindowIcon(QApplication::windowIcon());
}

void FenetrePrincipale::closeEvent(QCloseEvent *evenement)
{
    const int bloquees = !m_fermetureConfirmee && operationsBloqueesALaFermeture ? operationsBloqueesALaFermeture() : 0;
    if (bloquees <= 0) {
        QMainWindow::closeEvent(evenement);
        return;
    }
    // Fermeture retenue : la boîte s'ouvre sans boucle imbriquée, « OK » ferme pour de bon.
    evenement->ignore();
    if (m_confirmationOuverte)
        return;
    m_confirmationOuverte = true;
    const QString texte = QStringLiteral(
        "%1 opération(s) faite(s) hors ligne n’ont pas encore été envoyées au serveur.\n\n"
        "Ce poste ne mémorise pas votre connexion (trousseau du système indisponible) : après la "
        "fermeture, elles resteront sur ce poste et ne partiront qu’une fois que vous vous serez "
        "reconnecté.\n\nQuitter quand même ? « Annuler » garde le logiciel ouvert.")
                              .arg(bloquees);
    QPointer<FenetrePrincipale> soi(this);
    demanderConfirmation(this, texte, [soi](bool quitter) {
        if (!soi)
            return;
        soi->m_confirmationOuverte = false;
        if (!quitter)
            return;
        soi->m_fermetureConfirmee = true;
        // Après le retour de la boîte : la fenêtre ne se ferme pas pendant son propre signal.
        QMetaObject::invokeMethod(
            soi.data(), [soi] { if (soi) soi->close(); }, Qt::QueuedConnection);
    });
}

} // namespace cerulia
