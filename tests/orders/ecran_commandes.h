#pragma once

// Ce que les tests d'écrans des commandes partagent : une fenêtre active qui porte une page,
// l'attente d'une lecture ou d'une action, la recherche des widgets par leur nom.

#include "ui/orders/liste_devis.h"
#include "ui/orders/page_commande.h"

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace cerulia::tests {

// Une fenêtre qui porte une page.
struct Fenetre
{
    QWidget fenetre;
    explicit Fenetre(QWidget *page)
    {
        fenetre.resize(1100, 1000);
        auto *v = new QVBoxLayout(&fenetre);
        v->setContentsMargins(16, 16, 16, 16);
        v->addWidget(page);
        fenetre.show();
        // Fenêtre active : le clavier et le focus s'y appliquent comme pour l'utilisateur.
        QApplication::setActiveWindow(&fenetre);
        if (!QTest::qWaitForWindowActive(&fenetre, 2000))
            qWarning("fenêtre de test inactive");
    }
};

// La commande lue (ou son échec) est appliquée ; une lecture du cache peut finir avant
// même que le constructeur rende la main.
inline bool attendreCharge(PageCommande *page)
{
    const bool lue = QTest::qWaitFor(
        [page] { return !page->lectureEnCours() && (page->logique().commande() || !page->logique().message().isEmpty()); },
        5000);
    QCoreApplication::sendPostedEvents(); // les widgets ajoutés s'affichent
    return lue;
}

inline QPushButton *bouton(QWidget *page, const QString &nom)
{
    return page->findChild<QPushButton *>(nom);
}

// Clic de souris sur un bouton une fois qu'il est montré et disposé : un bouton tout juste
// ajouté à une liste défilante n'a pas encore de taille, et un clic sur lui se perdrait.
inline bool cliquer(QPushButton *b)
{
    if (!b || !QTest::qWaitFor([b] { return b->isVisible() && b->width() > 0 && b->height() > 0; }, 5000))
        return false;
    QTest::mouseClick(b, Qt::LeftButton);
    return true;
}

inline bool visible(QWidget *page, const QString &nom)
{
    QWidget *w = page->findChild<QWidget *>(nom);
    return w && w->isVisibleTo(page);
}

inline QString texte(QWidget *page, const QString &nom)
{
    auto *l = page->findChild<QLabel *>(nom);
    return l ? l->text() : QStringLiteral("<absent>");
}

inline QStringList actionsVisibles(PageCommande *page)
{
    QStringList l;
    for (QPushButton *b : page->findChildren<QPushButton *>())
        if (b->objectName().startsWith(QLatin1String("action_")) && b->isVisibleTo(page))
            l << b->text();
    return l;
}

// La boîte de refus ouverte, ou nullptr ; elle s'ouvre dans le clic même.
inline QDialog *boiteRefus()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible() && d->objectName() == QLatin1String("confirmationRefus"))
            return d;
    return nullptr;
}

// Répond à la boîte de refus : refuse (avec le motif, s'il y a un champ) ou garde.
inline bool repondreRefus(bool refuser, const QString &motif = QString())
{
    QDialog *d = boiteRefus();
    if (!d)
        return false;
    if (auto *champ = d->findChild<QLineEdit *>(QStringLiteral("motifRefus")))
        champ->setText(motif);
    d->findChild<QPushButton *>(refuser ? QStringLiteral("confirmerRefus") : QStringLiteral("garderCommande"))->click();
    return true;
}

// La liste des produits du devis, une fois ses rangées disposées.
inline ListeProduitsDevis *listeDevis(QWidget *page)
{
    auto *liste = page->findChild<ListeProduitsDevis *>();
    if (!liste || !QTest::qWaitFor([liste] { return liste->isVisible() && liste->viewport()->width() > 0; }, 5000))
        return nullptr;
    return liste;
}

inline QStringList produitsListes(QWidget *page)
{
    QStringList ids;
    if (auto *liste = page->findChild<ListeProduitsDevis *>())
        for (int r = 0; r < liste->model()->rowCount(); ++r)
            ids << liste->model()->index(r, 0).data(ModeleProduitsDevis::RoleId).toString();
    return ids;
}

// Clic de souris sur la rangée d'un produit du devis, attendue au plus 5 s.
inline bool ajouterAuDevis(QWidget *page, const QString &id)
{
    ListeProduitsDevis *liste = listeDevis(page);
    if (!liste || !QTest::qWaitFor([page, id] { return produitsListes(page).contains(id); }, 5000))
        return false;
    const QModelIndex index = liste->model()->index(int(produitsListes(page).indexOf(id)), 0);
    liste->scrollTo(index);
    QTest::mouseClick(liste->viewport(), Qt::LeftButton, {}, liste->visualRect(index).center());
    return true;
}

// Clique et attend que l'action soit finie (issue appliquée, commande relue). Un refus
// demandé en chemin est confirmé.
inline bool cliquerAction(PageCommande *page, QPushButton *b)
{
    if (!b || !b->isEnabled())
        return false;
    QSignalSpy fin(page, &PageCommande::actionFinie);
    QTest::mouseClick(b, Qt::LeftButton);
    repondreRefus(true);
    const bool finie = fin.count() > 0 || fin.wait(5000);
    QCoreApplication::sendPostedEvents();
    return finie;
}

// Part non blanche d'une image (les pixels clairement sombres comptent).
inline double partSombre(const QImage &image)
{
    if (image.isNull())
        return 0;
    qint64 sombres = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 80)
                ++sombres;
    return double(sombres) / double(image.width() * image.height());
}

} // namespace cerulia::tests
