// La boîte modale : voile, « × » et Échap qui ferment, clavier gardé dans la boîte (Tab et
// Maj+Tab tournent dedans, rien sous le voile), focus rendu ; largeurs et défilement ;
// les boîtes du système ouvertes sans boucle imbriquée (message, confirmation, question).
#include "ui/widgets/boites_dialogue.h"
#include "ui/widgets/modale.h"
#include "ui/widgets/theme.h"
#include "support/capture.h"
#include "support/reponses_boites.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

using namespace cerulia;

namespace {

// Une fenêtre, une page dessous et une boîte que onClose ferme, comme le font les appelants.
struct Banc
{
    QWidget fenetre;
    QLineEdit *page = nullptr;
    Modale *modale = nullptr;
    int fermetures = 0;

    explicit Banc(QSize taille = QSize(900, 700))
    {
        fenetre.resize(taille);
        page = new QLineEdit(&fenetre);
        modale = new Modale(page);
        modale->setTitre(QStringLiteral("Nouveau client"));
        modale->onClose = [this] {
            ++fermetures;
            modale->setOpen(false);
        };
        fenetre.show();
        QApplication::setActiveWindow(&fenetre);
    }

    QWidget *contenu(int lignes)
    {
        auto *w = new QWidget;
        auto *l = new QVBoxLayout(w);
        l->addWidget(new QLineEdit(w));
        for (int i = 0; i < lignes; ++i)
            l->addWidget(new QLabel(QStringLiteral("Ligne %1").arg(i), w));
        return w;
    }
};

} // namespace

class TestModale : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { appliquerTheme(*qApp); }

    void fermeeNeMontreRien()
    {
        Banc b;
        QVERIFY(QTest::qWaitForWindowExposed(&b.fenetre));
        QVERIFY(!b.modale->isVisible());
        b.modale->setContenu(b.contenu(1));
        b.modale->setOpen(true);
        QVERIFY(b.modale->isVisible());
        // Le voile couvre toute la fenêtre, au-dessus de la page.
        QCOMPARE(b.modale->geometry(), b.fenetre.rect());
        QCOMPARE(b.fenetre.childAt(b.page->geometry().center()), b.modale);
        b.modale->setOpen(false);
        QVERIFY(!b.modale->isVisible());
    }

    void voileEtCroixFerment()
    {
        Banc b;
        b.modale->setContenu(b.contenu(2));
        b.modale->setOpen(true);

        // Un clic dans le panneau (il remonte au voile) ne ferme pas.
        QTest::mouseClick(b.modale->panneau(), Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(b.fermetures, 0);
        QVERIFY(b.modale->isOpen());

        // Appui dans le panneau, relâché sur le voile (une sélection qui déborde) : rien.
        const QPoint dansPanneau = b.modale->panneau()->geometry().center();
        QTest::mousePress(b.modale, Qt::LeftButton, {}, dansPanneau);
        QTest::mouseRelease(b.modale, Qt::LeftButton, {}, QPoint(4, 4));
        QCOMPARE(b.fermetures, 0);

        QTest::mouseClick(b.modale, Qt::LeftButton, {}, QPoint(4, 4));
        QCOMPARE(b.fermetures, 1);
        QVERIFY(!b.modale->isVisible());

        b.modale->setOpen(true);
        QPushButton *croix = b.modale->boutonFermer();
        QCOMPARE(croix->text(), QStringLiteral("×"));
        QCOMPARE(croix->accessibleName(), QStringLiteral("Fermer"));
        QTest::mouseClick(croix, Qt::LeftButton);
        QCOMPARE(b.fermetures, 2);
        QVERIFY(!b.modale->isVisible());
    }

    // Échap ferme comme « × », et le clavier revient où il était avant l'ouverture.
    void echapFermeEtRendLeFocus()
    {
        Banc b;
        QVERIFY(QTest::qWaitForWindowActive(&b.fenetre));
        b.page->setFocus();
        QTRY_VERIFY(b.page->hasFocus());
        b.modale->setContenu(b.contenu(1));
        b.modale->setOpen(true);
        auto *champ = b.modale->contenu()->findChild<QLineEdit *>();
        QTRY_COMPARE(QApplication::focusWidget(), champ); // le clavier est passé dans la boîte
        QTest::keyClick(champ, Qt::Key_Escape);
        QCOMPARE(b.fermetures, 1);
        QVERIFY(!b.modale->isVisible());
        QTRY_COMPARE(QApplication::focusWidget(), b.page);
    }

    // Tab et Maj+Tab tournent dans la boîte ouverte : ni le champ ni le bouton de la page
    // dessous (« Encaisser ») ne sont atteints, même quand la page reprend le focus d'elle-même.
    void tabNeQuittePasLaBoite()
    {
        Banc b;
        auto *encaisser = new QPushButton(QStringLiteral("Encaisser"), &b.fenetre);
        encaisser->move(0, 60);
        encaisser->show();
        QVERIFY(QTest::qWaitForWindowActive(&b.fenetre));
        encaisser->setFocus();
        auto *contenu = new QWidget;
        auto *l = new QVBoxLayout(contenu);
        auto *nom = new QLineEdit(contenu);
        auto *telephone = new QLineEdit(contenu);
        auto *inactif = new QPushButton(QStringLiteral("Inactif"), contenu);
        inactif->setEnabled(false);
        auto *enregistrer = new QPushButton(QStringLiteral("Enregistrer"), contenu);
        for (QWidget *w : {static_cast<QWidget *>(nom), static_cast<QWidget *>(telephone), static_cast<QWidget *>(inactif),
                           static_cast<QWidget *>(enregistrer)})
            l->addWidget(w);
        b.modale->setContenu(contenu);
        b.modale->setOpen(true);
        QTRY_COMPARE(QApplication::focusWidget(), nom);

        const QList<QWidget *> cycle{telephone, enregistrer, b.modale->boutonFermer(), nom};
        for (int tour = 0; tour < 2; ++tour)
            for (QWidget *attendu : cycle) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                QCOMPARE(QApplication::focusWidget(), attendu);
            }
        QTest::keyClick(nom, Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), b.modale->boutonFermer());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), enregistrer);

        // La page sous le voile se donne le focus (une relecture) : il revient dans la boîte,
        // si bien qu'une douchette ne tape jamais dans un champ caché.
        b.page->setFocus();
        QCOMPARE(QApplication::focusWidget(), enregistrer);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("3400930000014"));
        QCOMPARE(b.page->text(), QString());

        // Un clic sur le voile au-dessus du bouton de la page ne l'atteint pas.
        int clics = 0;
        QObject::connect(encaisser, &QPushButton::clicked, [&] { ++clics; });
        b.modale->onClose = [] {};
        QTest::mouseClick(b.modale, Qt::LeftButton, {}, encaisser->geometry().center());
        QCOMPARE(clics, 0);

        b.modale->setOpen(false);
        QTRY_COMPARE(QApplication::focusWidget(), encaisser); // rendu où il était
    }

    void dimensions_data()
    {
        QTest::addColumn<QSize>("fenetre");
        QTest::addColumn<bool>("large");
        QTest::addColumn<int>("largeur");
        QTest::newRow("normale") << QSize(1280, 820) << false << 448;
        QTest::newRow("large") << QSize(1280, 820) << true << 672;
        QTest::newRow("fenêtre étroite") << QSize(500, 600) << true << 468;
    }

    void dimensions()
    {
        QFETCH(QSize, fenetre);
        QFETCH(bool, large);
        QFETCH(int, largeur);
        Banc b(fenetre);
        b.modale->setLarge(large);
        b.modale->setContenu(b.contenu(3));
        b.modale->setOpen(true);
        const QRect panneau = b.modale->panneau()->geometry();
        QCOMPARE(panneau.width(), largeur);
        QCOMPARE(panneau.center().x(), b.fenetre.rect().center().x());
        QVERIFY(panneau.height() < fenetre.height() / 2); // court contenu : panneau court
    }

    void longContenuDefileSousLaTete()
    {
        Banc b(QSize(900, 600));
        b.modale->setContenu(b.contenu(80));
        b.modale->setOpen(true);
        QApplication::processEvents();
        const QRect panneau = b.modale->panneau()->geometry();
        QVERIFY(panneau.height() <= 540);
        QVERIFY(panneau.height() >= 530);
        QScrollBar *barre = b.modale->zoneCorps()->verticalScrollBar();
        QVERIFY(barre->maximum() > 0);

        auto *titre = b.modale->findChild<QLabel *>(QStringLiteral("modaleTitre"));
        const QPoint avant = titre->mapTo(&b.fenetre, QPoint(0, 0));
        barre->setValue(barre->maximum());
        QCOMPARE(titre->mapTo(&b.fenetre, QPoint(0, 0)), avant);
        // Le corps démarre sous la tête, à 20 px des bords du panneau.
        barre->setValue(0);
        QCOMPARE(b.modale->contenu()->mapTo(b.modale->panneau(), QPoint(0, 0)).x(), 20);
        QCOMPARE(b.modale->contenu()->width(), b.modale->zoneCorps()->viewport()->width() - 40);

        QVERIFY(!tests::enregistrerCapture(&b.fenetre, QStringLiteral("modale-longue")).isEmpty());
        // La fenêtre rétrécit : le panneau suit (90 % de la hauteur).
        b.fenetre.resize(900, 400);
        QVERIFY(b.modale->panneau()->height() <= 360);
        QCOMPARE(b.modale->geometry(), b.fenetre.rect());
    }

    void titreEnTexteBrut()
    {
        Banc b;
        b.modale->setTitre(QStringLiteral("<img src=x> Client"));
        auto *titre = b.modale->findChild<QLabel *>(QStringLiteral("modaleTitre"));
        QCOMPARE(titre->textFormat(), Qt::PlainText);
        QCOMPARE(titre->text(), QStringLiteral("<img src=x> Client"));
        QVERIFY(titre->font().bold() || titre->fontInfo().weight() >= QFont::DemiBold);
    }

    void contenuRemplaceDepuisSonPropreBouton()
    {
        // Un bouton du contenu qui remplace le contenu ne doit pas se détruire sous lui-même.
        Banc b;
        auto *premier = new QPushButton(QStringLiteral("Suivant"));
        b.modale->setContenu(premier);
        b.modale->setOpen(true);
        QObject::connect(premier, &QPushButton::clicked, b.modale,
                         [&] { b.modale->setContenu(new QLabel(QStringLiteral("Deuxième"))); });
        QTest::mouseClick(premier, Qt::LeftButton);
        QVERIFY(qobject_cast<QLabel *>(b.modale->contenu()));
        QPointer<QPushButton> garde(premier);
        QTRY_VERIFY(!garde);
    }

    // Les boîtes rendent la main aussitôt ; la suite reçoit la réponse à la fermeture.
    void boitesSansBoucleImbriquee()
    {
        Banc b;
        std::optional<std::optional<QString>> reponse;
        demanderTexte(&b.fenetre, QStringLiteral("Quantité pour « <b>x</b> » :"), QStringLiteral("25000"),
                      [&](std::optional<QString> r) { reponse = r; });
        QVERIFY(!reponse); // pas encore répondu : l'appel n'a pas attendu
        QDialog *invite = test::boiteOuverte(QStringLiteral("boiteInvite"));
        QVERIFY(invite);
        QCOMPARE(invite->findChild<QLineEdit *>(QStringLiteral("champInvite"))->text(), QStringLiteral("25000"));
        auto *question = invite->findChild<QLabel *>();
        QCOMPARE(question->textFormat(), Qt::PlainText);
        QCOMPARE(test::texteBoite(invite), QStringLiteral("Quantité pour « <b>x</b> » :"));
        QVERIFY(test::repondreInvite(QStringLiteral(" 10 000 ")));
        QVERIFY(reponse && *reponse == QStringLiteral(" 10 000 "));

        reponse.reset();
        demanderTexte(&b.fenetre, QStringLiteral("?"), QString(), [&](std::optional<QString> r) { reponse = r; });
        QVERIFY(test::repondreInvite(std::nullopt));
        QVERIFY(reponse && !*reponse);

        std::optional<bool> confirme;
        demanderConfirmation(&b.fenetre, QStringLiteral("<i>Installer ?</i>"), [&](bool ok) { confirme = ok; });
        auto *boite = qobject_cast<QMessageBox *>(test::boiteOuverte(QStringLiteral("boiteConfirmation")));
        QVERIFY(boite);
        QCOMPARE(boite->textFormat(), Qt::PlainText);
        QCOMPARE(boite->defaultButton(), boite->button(QMessageBox::Cancel));
        QTest::keyClick(boite, Qt::Key_Return); // Entrée (douchette) : le défaut, « Annuler »
        QTRY_VERIFY(confirme.has_value());
        QCOMPARE(*confirme, false);
        confirme.reset();
        demanderConfirmation(&b.fenetre, QStringLiteral("Installer ?"), [&](bool ok) { confirme = ok; });
        QVERIFY(test::repondreBoite(QStringLiteral("boiteConfirmation"), true));
        QCOMPARE(confirme, std::optional<bool>(true));

        bool vu = false;
        afficherMessage(&b.fenetre, QStringLiteral("Cerulia est à jour."), [&] { vu = true; });
        QCOMPARE(test::texteBoite(test::boiteOuverte(QStringLiteral("boiteMessage"))), QStringLiteral("Cerulia est à jour."));
        QVERIFY(test::repondreBoite(QStringLiteral("boiteMessage"), true));
        QVERIFY(vu);
    }

    // Parent détruit pendant que la boîte est ouverte : la suite n'est jamais appelée.
    void boiteDetruiteAvecSonParent()
    {
        bool appelee = false;
        {
            Banc b;
            demanderTexte(&b.fenetre, QStringLiteral("?"), QString(), [&](std::optional<QString>) { appelee = true; });
            QVERIFY(test::boiteOuverte(QStringLiteral("boiteInvite")));
        }
        QCoreApplication::processEvents();
        QVERIFY(!appelee);
        QVERIFY(!test::boiteOuverte(QStringLiteral("boiteInvite"), 0));
    }
};

QTEST_MAIN(TestModale)
#include "test_modale.moc"
