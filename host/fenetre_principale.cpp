#include "host/fenetre_principale.h"

#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QStackedWidget>
#include <QStatusBar>

namespace cerulia {

FenetrePrincipale::FenetrePrincipale(QWidget *parent)
    : QMainWindow(parent)
    , m_zonePages(new QStackedWidget(this))
{
    setObjectName(QStringLiteral("main"));
    setWindowTitle(QStringLiteral("Cerulia — Gestion de pharmacie"));
    setWindowIcon(QApplication::windowIcon());
    m_zonePages->setObjectName(QStringLiteral("zonePages"));
    setCentralWidget(m_zonePages);
    // Taille intérieure d'ouverture ; position laissée au système, aucune taille maximale.
    resize(1280, 820);
    setMinimumSize(900, 600);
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

} // namespace cerulia
