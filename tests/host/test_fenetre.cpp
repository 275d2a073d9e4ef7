// La fenêtre principale : identité, titre, tailles, nom d'objet et textes de Qt en français.
#include "host/application_hote.h"
#include "host/fenetre_principale.h"
#include "host/pages_routes.h"
#include "ui/frame/registre_routes.h"
#include "ui/frame/routes.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

using namespace cerulia;

// Qt Test runs the slots in declaration order on one shared application object, which
// initTestCase() configures once before the others. The checks on identity, French texts, icon and
// theme depend on that call.
class TestFenetre : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { configurerApplication(*qApp); }

    void identite()
    {
        QCOMPARE(QApplication::applicationName(), QStringLiteral("Cerulia"));
        QCOMPARE(QApplication::applicationVersion(), QStringLiteral("0.2.0"));
        QCOMPARE(QApplication::organizationName(), QStringLiteral("orvalis"));
        QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("com.orvalis.pharmacie"));
    }

    void fenetrePrincipale()
    {
        FenetrePrincipale f;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QCOMPARE(f.objectName(), QStringLiteral("main"));
        QCOMPARE(f.windowTitle(), QStringLiteral("Cerulia — Gestion de pharmacie"));
        QCOMPARE(f.size(), QSize(1280, 820));
        QCOMPARE(f.minimumSize(), QSize(900, 600));
        // QWIDGETSIZE_MAX is Qt's default maximum, meaning the window has no upper limit of its
        // own.
        QCOMPARE(f.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
        QVERIFY(f.windowFlags() & Qt::WindowMaximizeButtonHint);
        // Asks for less than the 900 by 600 minimum on both axes; Qt must hold the size at the
        // minimum.
        f.resize(500, 400);
        QVERIFY(f.width() >= 900 && f.height() >= 600);
        QVERIFY(f.zonePages() != nullptr);
    }

    void textesStandardEnFrancais()
    {
        QDialogButtonBox boite(QDialogButtonBox::Cancel | QDialogButtonBox::Yes);
        QCOMPARE(boite.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Annuler"));
        // The ampersand marks a keyboard mnemonic and its presence is not what is tested, so
        // "&Oui" and "Oui" both pass.
        QCOMPARE(boite.button(QDialogButtonBox::Yes)->text().remove(QLatin1Char('&')), QStringLiteral("Oui"));
    }

    void pagesMonteesParLaRacine()
    {
        RegistreRoutes registre;
        monterPages(registre);
        QVERIFY(registre.contient(QString::fromLatin1(motifs::vente)));
    }

    void manifesteWindowsALaVersionDuProjet()
    {
        // The path is a macro that must be defined at build time. The manifest uses a four-part
        // version, so project version 0.2.0 has to appear as 0.2.0.0.
        QFile f(QStringLiteral(CERULIA_MANIFESTE_GENERE));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray texte = f.readAll();
        QVERIFY(texte.contains("name=\"com.orvalis.pharmacie\" version=\"0.2.0.0\""));
        QVERIFY(texte.contains("Microsoft.Windows.Common-Controls"));
    }

    void iconeDesPngEmbarques()
    {
        // Les tailles dessinées, sans module d'image SVG au démarrage.
        const QIcon icone = iconeApplication();
        // A missing size is named in the failure message, since the loop alone would not tell
        // which one it was.
        for (int t : {16, 24, 32, 48, 64, 256})
            QVERIFY2(icone.availableSizes().contains(QSize(t, t)), qPrintable(QString::number(t)));
        QVERIFY(!QApplication::windowIcon().pixmap(32, 32).isNull());
        // Entre deux tailles dessinées, la plus grande réduite ; au-delà, la plus grande.
        QCOMPARE(icone.pixmap(20, 20).size(), QSize(20, 20));
        QCOMPARE(icone.pixmap(512, 512).size(), QSize(256, 256));
    }

    void iconeCompleteApresLaPremiereImage()
    {
        // Rien à décoder à l'ouverture ; toutes les tailles après la première image, signalée une fois.
        FenetrePrincipale f;
        // The spy is attached before the window is shown, otherwise an early signal would be
        // missed and wait() would time out.
        QSignalSpy premiere(&f, &FenetrePrincipale::premiereImage);
        QVERIFY(f.windowIcon().pixmap(16, 16).isNull());
        // La fenêtre native la tient déjà : en naissant, elle ne prend pas celle du programme.
        QVERIFY(f.windowHandle() && f.windowHandle()->icon().pixmap(16, 16).isNull());
        f.montrer();
        QVERIFY(premiere.wait());
        // Six is the number of sizes listed in iconeDesPngEmbarques(); adding or removing a drawn
        // size means changing both tests.
        QCOMPARE(f.windowIcon().availableSizes().size(), 6);
        QCOMPARE(f.windowHandle()->icon().availableSizes().size(), 6);
        // Forces another paint, then lets queued events run, so that a signal wrongly emitted on
        // every paint would raise the count to 2.
        f.repaint();
        QCoreApplication::processEvents();
        QCOMPARE(premiere.count(), 1);
    }

    // The match is textual: the same colour written with spaces or in hexadecimal would fail.
    void themeCharge() { QVERIFY(qApp->styleSheet().contains(QStringLiteral("rgb(2,128,144)"))); }
};

QTEST_MAIN(TestFenetre)
#include "test_fenetre.moc"
