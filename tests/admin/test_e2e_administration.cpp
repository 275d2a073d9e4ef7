// De bout en bout devant le serveur de démonstration : le profil modifié avec une position
// et un logo, relu par une page neuve ; puis le logo mis sur le ticket et la facture d'essai
// imprimée en PDF, qui contient l'image.
#include "receipt/imprimante_pdf.h"
#include "support/attente.h"
#include "support/serveur_demo_e2e.h"
#include "support/socle_coeur.h"

#include "core/api/api.h"
#include "core/session/coeur.h"
#include "ui/admin/page_parametres.h"
#include "ui/admin/page_profil.h"
#include "ui/widgets/theme.h"
#include "ui/map/carte_tuiles.h"
#include "ui/map/selecteur_position.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QTest>

using namespace cerulia;
using namespace cerulia::tests;

namespace {

const QString telephoneDemo = QStringLiteral("+224620000078");
const QString motDePasseDemo = QStringLiteral("e2e-admin-78");

} // namespace

// A single scenario whose steps build on each other: the logo sent from the profile page is the
// one the receipt needs at the end.
class TestE2eAdministration : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the scenario, so the pages are built with the theme already applied.
    void initTestCase() { appliquerTheme(*qApp); }

    void profilPuisLogoSurLeTicket()
    {
        MondeDemo demo(telephoneDemo, motDePasseDemo);
        QVERIFY2(demo.lancer(), demo.raison());
        PosteDemo poste;
        QVERIFY2(demo.connecter(poste), demo.raison());
        auto &coeur = poste.coeur;
        // Declared before the pages that receive it, so that it is destroyed after them.
        QNetworkAccessManager reseau;

        // The logo is drawn here and saved as PNG, so the test needs no image file of its own.
        QImage dessin(200, 200, QImage::Format_ARGB32);
        dessin.fill(QColor(2, 128, 144));
        const QString fichierLogo = demo.fichier(QStringLiteral("logo.png"));
        QVERIFY(dessin.save(fichierLogo, "PNG"));

        // Each call builds a new page with the same dependencies, so a second page shares no
        // widget state with the first. The file chooser is replaced by a function that immediately
        // hands over the logo path, and the map addresses point to the demo server.
        auto ouvrirProfil = [&] {
            auto page = std::make_unique<PageProfil>(DependancesProfil{
                .api = coeur->api(),
                .reseau = reseau,
                .carte = ServicesCarte{demo.adresseApi() + QStringLiteral("/tuiles"), demo.adresseApi()},
                .choisirFichier = [&](QWidget *, std::function<void(QString)> suite) { suite(fichierLogo); }});
            page->resize(1100, 900);
            page->show();
            return page;
        };

        {
            auto page = ouvrirProfil();
            // Loading is asynchronous; the fields are edited only once the pharmacy has arrived.
            QTRY_VERIFY_WITH_TIMEOUT(page->pharmacie().has_value(), 10000);
            page->findChild<QLineEdit *>(QStringLiteral("champHoraires"))->setText(QStringLiteral("Lun-Dim 7h-23h"));
            // Emptying the field checks that a removed value is saved as well; the second page
            // must show it empty.
            page->findChild<QLineEdit *>(QStringLiteral("champEmail"))->clear();
            // Calls the selector's callback directly, in place of a gesture on the map.
            page->findChild<SelecteurPosition *>(QStringLiteral("selecteurProfil"))->onChange(9.55, -13.65);
            QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("boutonEnregistrerProfil")), Qt::LeftButton);
            // Waits for the save confirmation before touching the logo, so the two changes do not
            // overlap.
            QTRY_VERIFY_WITH_TIMEOUT(page->findChild<QLabel *>(QStringLiteral("profilEnregistre"))->isVisible(), 10000);
            QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("boutonChangerLogo")), Qt::LeftButton);
            // The version must be exactly 1 after this single change; the visible label then shows
            // that the image reached the page.
            QTRY_COMPARE_WITH_TIMEOUT(page->versionLogo(), 1, 10000);
            QTRY_VERIFY_WITH_TIMEOUT(page->findChild<QLabel *>(QStringLiteral("logoProfil"))->isVisible(), 10000);
        }
        {
            // Page rouverte : tout revient du serveur.
            auto page = ouvrirProfil();
            QTRY_VERIFY_WITH_TIMEOUT(page->pharmacie().has_value(), 10000);
            QCOMPARE(page->findChild<QLineEdit *>(QStringLiteral("champHoraires"))->text(), QStringLiteral("Lun-Dim 7h-23h"));
            QCOMPARE(page->findChild<QLineEdit *>(QStringLiteral("champEmail"))->text(), QString());
            auto *selecteur = page->findChild<SelecteurPosition *>(QStringLiteral("selecteurProfil"));
            // Both values are tested before being dereferenced below, so a lost position fails
            // cleanly instead of reading an empty optional.
            QVERIFY(selecteur->latitude() && selecteur->longitude());
            // QCOMPARE compares doubles with a small relative tolerance, so a round trip through
            // text does not fail on the last digits.
            QCOMPARE(*selecteur->latitude(), 9.55);
            QCOMPARE(*selecteur->longitude(), -13.65);
        }

        // Prints to a file in place of a real printer and records the titles. It is declared
        // before the settings page, which keeps a pointer to it.
        ImprimantePdf imprimante(demo.fichier(QStringLiteral("essai.pdf")));
        PageParametres reglages(DependancesParametres{.api = coeur->api(),
                                                      .parametres = poste.parametres,
                                                      .adresse = coeur->adresse(),
                                                      .reseau = reseau,
                                                      .redemarrerInterface = [] {},
                                                      .misesAJour = nullptr,
                                                      .imprimante = &imprimante});
        reglages.resize(1280, 820);
        reglages.show();
        auto *caseLogo = reglages.findChild<QCheckBox *>(QStringLiteral("caseLogo"));
        // QCheckBox reacts only over its box and label, and the centre of a wide widget may lie
        // outside them; x = 8 at mid-height aims at the box.
        QTest::mouseClick(caseLogo, Qt::LeftButton, {}, QPoint(8, caseLogo->height() / 2));
        // The test print starts only once the box is shown as checked, since the ticket must carry
        // the logo.
        QTRY_VERIFY_WITH_TIMEOUT(caseLogo->isChecked(), 10000);
        QTest::mouseClick(reglages.findChild<QPushButton *>(QStringLiteral("boutonTesterImpression")), Qt::LeftButton);
        // Comparing the whole list also proves that a single document was printed.
        QTRY_COMPARE(imprimante.titres, QStringList{QStringLiteral("Facture FACT-000123")});
        QFile pdf(imprimante.chemin());
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        // Searches the raw bytes for the dictionary entry of an embedded image, without decoding
        // the page. It shows that an image is present, not which one.
        QVERIFY2(pdf.readAll().contains("/Subtype /Image"), "pas d'image dans le PDF");
    }
};

// With Qt Widgets, this macro creates the QApplication that qApp refers to in initTestCase.
QTEST_MAIN(TestE2eAdministration)
#include "test_e2e_administration.moc"
