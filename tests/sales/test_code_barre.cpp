// Lecture des codes-barres : décodage des quatre symbologies et lecture à la caméra.
#include "sales/images_codes.h"
#include "sales/source_factice.h"
#include "ui/sales/decodage_code_barre.h"
#include "ui/sales/lecteur_camera.h"
#include "ui/sales/source_camera.h"

#include <QCameraDevice>
#include <QMediaDevices>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace cerulia;
using namespace cerulia::tests;
using namespace std::chrono_literals;

// Checks that barcode pictures decode to the right text, and that a camera reading ends properly
// on success, refusal, stream loss or timeout. The decoding tests draw a code, degrade it in half
// of the rows and hand it to the decoder. Most reading tests give the reader ownership of a fake
// source but keep a raw pointer to it, which stays usable only as long as the reader lives, to
// push images and inspect its counters. Signal spies must be attached before the reading starts,
// because a refusal is expected before the start call returns.
class TestCodeBarre : public QObject
{
    Q_OBJECT

    static QImage imageVide() { QImage i(320, 240, QImage::Format_Grayscale8); i.fill(235); return i; }

private Q_SLOTS:
    void decodage_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("texte");
        QTest::addColumn<QSize>("taille");
        QTest::addColumn<bool>("abimee");
        // The last digit of both EAN texts is a valid check digit: for 6111234567895 the weighted
        // sum is 27 + 3 × 26 = 105, so 5 completes it to 110. The QR text carries non-ASCII
        // characters, so a wrong text encoding would show up in the comparison.
        const struct { ZXing::BarcodeFormat f; const char *nom; QString texte; QSize taille; } cas[] = {
            {ZXing::BarcodeFormat::EAN13, "EAN-13", QStringLiteral("6111234567895"), {300, 120}},
            {ZXing::BarcodeFormat::EAN8, "EAN-8", QStringLiteral("96385074"), {240, 100}},
            {ZXing::BarcodeFormat::Code128, "Code 128", QStringLiteral("PARA-500/mg 20"), {520, 110}},
            {ZXing::BarcodeFormat::QRCode, "QR", QStringLiteral("Amoxicilline 1 g — lot Ä-42"), {220, 220}},
        };
        for (const auto &c : cas) {
            // The format travels as an int to match its column; the test casts it back.
            QTest::addRow("%s net", c.nom) << int(c.f) << c.texte << c.taille << false;
            QTest::addRow("%s abîmé", c.nom) << int(c.f) << c.texte << c.taille << true;
        }
    }

    void decodage()
    {
        QFETCH(int, format);
        QFETCH(QString, texte);
        QFETCH(QSize, taille);
        QFETCH(bool, abimee);
        QImage image = imageCode(ZXing::BarcodeFormat(format), texte, taille.width(), taille.height());
        if (abimee)
            image = imageCodeAbimee(image);
        const std::optional<QString> lu = decoderCodeBarre(image);
        // Leaves the test when nothing was decoded, so the dereference below never touches an
        // empty optional.
        QVERIFY(lu.has_value());
        QCOMPARE(*lu, texte);
    }

    void sansCode_data()
    {
        QTest::addColumn<QImage>("image");
        QTest::newRow("image nulle") << QImage();
        QTest::newRow("fond uni") << imageVide();
        // Same degradation as for the real codes, but with no code underneath: noise alone must
        // not produce a text.
        QTest::newRow("bruit") << imageCodeAbimee(imageVide(), 3);
    }

    void sansCode()
    {
        QFETCH(QImage, image);
        QVERIFY(!decoderCodeBarre(image).has_value());
    }

    // Refus avant l'ouverture : un message, la fin, et la caméra jamais sollicitée quand
    // le décodage manque.
    void lectureImpossible_data()
    {
        QTest::addColumn<bool>("decodage");
        QTest::addColumn<bool>("ouvrable");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("ouvertures");
        // The source could be opened here, so the 0 openings expected prove that missing decoding
        // is checked first.
        QTest::newRow("sans décodage") << false << true
            << QStringLiteral("Scan caméra non supporté par ce navigateur. Utilisez une douchette USB ou saisissez le code.") << 0;
        QTest::newRow("caméra refusée") << true << false << QStringLiteral("Accès caméra refusé.") << 1;
    }

    void lectureImpossible()
    {
        QFETCH(bool, decodage);
        QFETCH(bool, ouvrable);
        QFETCH(QString, message);
        QFETCH(int, ouvertures);
        auto source = std::make_unique<SourceFactice>(ouvrable);
        // Must be taken before the move, which leaves the unique_ptr empty.
        SourceFactice *s = source.get();
        LecteurCamera lecteur(std::move(source), decodage, 50ms);
        QSignalSpy erreurs(&lecteur, &LecteurCamera::erreur);
        QSignalSpy fins(&lecteur, &LecteurCamera::termine);
        lecteur.demarrer();
        // No event loop runs between the start and this check, so the error has to be emitted
        // synchronously.
        QCOMPARE(erreurs.count(), 1);
        QCOMPARE(erreurs.at(0).at(0).toString(), message);
        QCOMPARE(fins.count(), 1);
        QCOMPARE(s->ouvertures, ouvertures);
        QVERIFY(!s->ouverte);
        QVERIFY(!lecteur.enCours());
    }

    // Ce poste n'a pas de caméra : la vraie source refuse, le message est celui de l'accès.
    void sansCamera()
    {
        if (!QMediaDevices::videoInputs().isEmpty())
            QSKIP("une caméra est branchée sur ce poste");
        LecteurCamera lecteur(std::make_unique<SourceCamera>(), true, 50ms);
        QSignalSpy erreurs(&lecteur, &LecteurCamera::erreur);
        lecteur.demarrer();
        QCOMPARE(erreurs.count(), 1);
        QCOMPARE(erreurs.at(0).at(0).toString(), QStringLiteral("Accès caméra refusé."));
    }

    // Des images sans code, puis une avec : le code passe une fois, la caméra est libérée.
    void imagesSansPuisAvecCode()
    {
        auto source = std::make_unique<SourceFactice>();
        SourceFactice *s = source.get();
        // Ten seconds is far beyond what the test needs, so the end observed below comes from the
        // code read and not from the time limit.
        LecteurCamera lecteur(std::move(source), true, 10s);
        QSignalSpy codes(&lecteur, &LecteurCamera::codeLu);
        QSignalSpy fins(&lecteur, &LecteurCamera::termine);
        QSignalSpy erreurs(&lecteur, &LecteurCamera::erreur);
        lecteur.demarrer();
        QVERIFY(s->ouverte);

        const QImage vide = imageVide();
        const QImage code = imageCodeAbimee(imageCode(ZXing::BarcodeFormat::EAN13, QStringLiteral("6111234567895"), 300, 120));
        int images = 0;
        QTimer flux; // une image toutes les 5 ms, comme une caméra
        // The counter rises before the comparison: images 1 to 20 are blank and the 21st is the
        // first with a code.
        connect(&flux, &QTimer::timeout, s, [&] { s->fournir(++images > 20 ? code : vide); });
        flux.start(5);
        // Waiting here runs the event loop, without which the timer would deliver no image.
        QTRY_COMPARE(codes.count(), 1);
        flux.stop();
        QCOMPARE(codes.at(0).at(0).toString(), QStringLiteral("6111234567895"));
        QVERIFY(s->lectures >= 2); // des détections sans code ont précédé
        QVERIFY(!s->ouverte);
        QCOMPARE(fins.count(), 1);
        QCOMPARE(erreurs.count(), 0);
        QVERIFY(!lecteur.enCours());
        // Plus rien après la fin, même si des images arrivent encore : aucune détection ne
        // part (l'image n'est même pas lue), donc aucun code ne peut suivre.
        const int lues = s->lectures;
        s->fournir(code);
        QCOMPARE(s->lectures, lues);
        QCOMPARE(codes.count(), 1);
    }

    // Une seule détection à la fois : les images arrivées pendant une détection sont ignorées.
    void uneDetectionALaFois()
    {
        auto source = std::make_unique<SourceFactice>();
        SourceFactice *s = source.get();
        LecteurCamera lecteur(std::move(source), true, 10s);
        lecteur.demarrer();
        const QImage vide = imageVide();
        // The loop never gives control back to the event loop, so the 30 images arrive in one
        // burst and only the first is read.
        for (int i = 0; i < 30; ++i)
            s->fournir(vide);
        QCOMPARE(s->lectures, 1);
    }

    void delaiEcouleSansCode()
    {
        auto source = std::make_unique<SourceFactice>();
        SourceFactice *s = source.get();
        // Blank images keep coming every 5 ms, so only the 80 ms limit can end this reading.
        LecteurCamera lecteur(std::move(source), true, 80ms);
        QSignalSpy codes(&lecteur, &LecteurCamera::codeLu);
        QSignalSpy fins(&lecteur, &LecteurCamera::termine);
        QSignalSpy erreurs(&lecteur, &LecteurCamera::erreur);
        lecteur.demarrer();
        QTimer flux;
        const QImage vide = imageVide();
        connect(&flux, &QTimer::timeout, s, [&] { s->fournir(vide); });
        flux.start(5);
        QTRY_COMPARE(fins.count(), 1);
        QVERIFY(!s->ouverte);
        QCOMPARE(codes.count(), 0);
        QCOMPARE(erreurs.count(), 0); // silencieux
    }

    void fluxPerduApresOuverture()
    {
        auto source = std::make_unique<SourceFactice>();
        SourceFactice *s = source.get();
        LecteurCamera lecteur(std::move(source), true, 10s);
        QSignalSpy erreurs(&lecteur, &LecteurCamera::erreur);
        QSignalSpy fins(&lecteur, &LecteurCamera::termine);
        lecteur.demarrer();
        // The opening succeeded, so this failure comes mid-reading; it must still give one error,
        // one end and a closed source.
        s->echouer();
        QCOMPARE(erreurs.count(), 1);
        QCOMPARE(erreurs.at(0).at(0).toString(), QStringLiteral("Accès caméra refusé."));
        QCOMPARE(fins.count(), 1);
        QVERIFY(!s->ouverte);
    }
};

// Creates the application object that the timers and waiting macros depend on. The moc include
// that follows is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestCodeBarre)
#include "test_code_barre.moc"
