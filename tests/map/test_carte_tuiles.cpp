// La carte de tuiles : projection, tuiles demandées, gestes, molette, cache disque, hors ligne.
#include "core/agent.h"
#include "tuiles_factices.h"
#include "ui/map/carte_tuiles.h"
#include "ui/map/projection_mercator.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QtMath>

#include <cmath>
#include <memory>

using namespace cerulia;
using tests::FauxServeur;

namespace {

// Checks the tile map against Mercator formulas written separately here and against a fake tile
// server. Fenetre places a map in a host widget, and the tests send it mouse and wheel events,
// then compare the resulting coordinates, centre and signals with the formulas. Tests of geometry
// use an address where nothing listens, while those on loading and caching count what the server
// received. The disk cache is emptied before each run, because tiles left by another test would
// falsify those counts. Most tests start centred on this point, with the pin placed on it.
const QGeoCoordinate conakry(9.6412, -13.5784);

// Formules de référence écrites ici, indépendamment de la carte.
double xMonde(double lon, int z) { return (lon + 180.0) / 360.0 * 256.0 * std::pow(2.0, z); }
// World pixels grow from north to south. At latitude 0 the logarithm is 0, which gives half of the
// world: 128 at zoom 0. The formula is only usable away from the poles, where the cosine reaches
// 0.
double yMonde(double lat, int z)
{
    const double r = lat * M_PI / 180.0;
    return (1.0 - std::log(std::tan(r) + 1.0 / std::cos(r)) / M_PI) / 2.0 * 256.0 * std::pow(2.0, z);
}
// Inverse of xMonde: at zoom 0, x = 0 gives -180 and x = 128 gives 0.
double lonDepuis(double x, int z) { return x / (256.0 * std::pow(2.0, z)) * 360.0 - 180.0; }
// Inverse of yMonde: at zoom 0, y = 128 gives latitude 0, and y = 0 gives about 85.05, the
// northern edge of the square map.
double latDepuis(double y, int z)
{
    return std::atan(std::sinh(M_PI * (1.0 - 2.0 * y / (256.0 * std::pow(2.0, z))))) * 180.0 / M_PI;
}

// Ce que la carte au point (px, py) du widget montre, d'après les formules ci-dessus.
QGeoCoordinate attendu(const QGeoCoordinate &centre, int z, QSize taille, QPointF point)
{
    // The centre of the widget shows the given centre, so the offset from the middle is added in
    // world pixels. In a width of 600, a point at x = 340 lies 40 pixels to the east. Screen and
    // world both count y downwards, so no sign changes.
    const double x = xMonde(centre.longitude(), z) + point.x() - taille.width() / 2.0;
    const double y = yMonde(centre.latitude(), z) + point.y() - taille.height() / 2.0;
    return QGeoCoordinate(latDepuis(y, z), lonDepuis(x, z));
}

// The tolerance of 1e-6 degrees is below one pixel even at zoom 19, where a pixel spans about
// 2.7e-6 degrees of longitude. A failed check leaves only this helper: the test is marked as
// failed, but its next lines still run.
void comparerPosition(double lat, double lon, const QGeoCoordinate &ref)
{
    QVERIFY2(std::fabs(lat - ref.latitude()) < 1e-6, qPrintable(QString::number(lat, 'f', 9)));
    QVERIFY2(std::fabs(lon - ref.longitude()) < 1e-6, qPrintable(QString::number(lon, 'f', 9)));
}

// A map inside a plain parent widget, as in a form. The parent owns the map and deletes it, so the
// raw pointer must not be deleted or used after the Fenetre is gone. With the default size of 600
// by 300 the centre lies at (300, 150), a value several tests rely on.
struct Fenetre
{
    QWidget hote;
    CarteTuiles *carte;
    explicit Fenetre(const QString &modele, QSize taille = QSize(600, 300))
    {
        carte = new CarteTuiles(modele, &hote);
        carte->resize(taille);
        hote.resize(taille);
    }
    // Centre and zoom are set before the window is shown, so that tiles are requested for this
    // view only. The test that compares the requested tiles exactly depends on it.
    void montrer(const QGeoCoordinate &centre, int zoom)
    {
        carte->centrerSur(centre, zoom);
        carte->placerEpingle(centre);
        hote.show();
    }
};

} // namespace

// QtTest calls the private slots in turn, with the _data slots supplying rows. Each test creates
// its own map, and server if needed, so the tests do not depend on their order.
class TestCarteTuiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest runs this before each test function and also before each data row, so every row of
    // the cache test starts without tiles from the previous one.
    void init()
    {
        // Chaque cas part d'un cache disque vide.
        QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)).removeRecursively();
    }

    // The origin at zoom 0 must fall on (128, 128). The other rows cover both signs of latitude
    // and longitude, and zoom 19 gives the largest pixel values.
    void projection_data()
    {
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::addColumn<int>("z");
        QTest::newRow("origine") << 0.0 << 0.0 << 0;
        QTest::newRow("Conakry z12") << 9.6412 << -13.5784 << 12;
        QTest::newRow("Conakry z19") << 9.6412 << -13.5784 << 19;
        QTest::newRow("sud-est") << -33.9 << 151.2 << 7;
    }

    // Compares the conversion to pixels with the formulas above, then converts back. The round
    // trip alone would not notice an error made the same way in both directions.
    void projection()
    {
        QFETCH(double, lat);
        QFETCH(double, lon);
        QFETCH(int, z);
        const QPointF p = mercator::versPixel(lat, lon, z);
        QVERIFY(std::fabs(p.x() - xMonde(lon, z)) < 1e-6);
        QVERIFY(std::fabs(p.y() - yMonde(lat, z)) < 1e-6);
        double la = 0, lo = 0;
        mercator::depuisPixel(p, z, la, lo);
        QVERIFY(std::fabs(la - lat) < 1e-9);
        QVERIFY(std::fabs(lo - lon) < 1e-9);
    }

    // With y fixed, three neighbouring columns take the subdomains a, b and c in turn, so the same
    // tile keeps the same address, which caching needs. The last row has no placeholder and ends
    // in a slash, which must not be doubled.
    void adresseTuile_data()
    {
        QTest::addColumn<QString>("modele");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<QString>("adresse");
        QTest::newRow("a") << "https://{s}.tile.openstreetmap.org" << 1893 << 1926
                           << "https://a.tile.openstreetmap.org/12/1893/1926.png";
        QTest::newRow("b") << "https://{s}.tile.openstreetmap.org" << 1894 << 1926
                           << "https://b.tile.openstreetmap.org/12/1894/1926.png";
        QTest::newRow("c") << "https://{s}.tile.openstreetmap.org" << 1895 << 1926
                           << "https://c.tile.openstreetmap.org/12/1895/1926.png";
        QTest::newRow("sans sous-domaine") << "http://127.0.0.1:8080/" << 1 << 2 << "http://127.0.0.1:8080/12/1/2.png";
    }

    void adresseTuile()
    {
        QFETCH(QString, modele);
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(QString, adresse);
        QCOMPARE(mercator::adresseTuile(modele, 12, x, y), adresse);
    }

    // Computes from the formulas which tiles cover the view and requires the map to request
    // exactly those, once each, with the application's user agent and without credentials or
    // custom headers.
    void tuilesDemandeesPourLaVue()
    {
        FauxServeur serveur;
        QVERIFY(serveur.demarrer());
        tests::servirTuiles(serveur);
        Fenetre f(serveur.adresse());
        f.montrer(conakry, 12);

        // Les tuiles qui couvrent 600 × 300 px autour du centre, au zoom 12.
        const double cx = xMonde(conakry.longitude(), 12), cy = yMonde(conakry.latitude(), 12);
        // At zoom 12 the centre lies at about tile 1893.51 by 1937.78. Half the view is 1.17 tiles
        // wide and 0.59 high, so columns 1892 to 1894 and rows 1937 to 1938 are expected: 6 tiles.
        QSet<QString> attendues;
        for (int x = int(std::floor((cx - 300) / 256)); x <= int(std::floor((cx + 300) / 256)); ++x)
            for (int y = int(std::floor((cy - 150) / 256)); y <= int(std::floor((cy + 150) / 256)); ++y)
                attendues.insert(QStringLiteral("/12/%1/%2.png").arg(x).arg(y));
        // Checks the expectation itself: the tile under the centre must belong to the set,
        // otherwise the comparison below would prove little.
        QVERIFY(attendues.contains(QStringLiteral("/12/%1/%2.png").arg(int(cx / 256)).arg(int(cy / 256))));

        QTRY_COMPARE(f.carte->tuilesChargees(), int(attendues.size()));
        QSet<QString> demandees;
        for (const tests::RequeteRecue &r : serveur.requetes()) {
            // Collected in a set, which hides duplicates; the separate comparison of sizes further
            // down catches a tile requested twice.
            demandees.insert(r.chemin);
            QCOMPARE(r.methode, QByteArray("GET"));
            QCOMPARE(QString::fromUtf8(r.entete("User-Agent")), userAgentCerulia());
            QVERIFY(!r.aEntete("Authorization"));
            for (auto it = r.entetes.cbegin(); it != r.entetes.cend(); ++it)
                QVERIFY2(!it.key().startsWith("x-"), it.key().constData());
        }
        QCOMPARE(demandees, attendues);
        QCOMPARE(serveur.requetes().size(), attendues.size()); // chaque tuile une fois
        QCOMPARE(f.carte->findChild<QLabel *>(QStringLiteral("carteAttribution"))->text(),
                 QStringLiteral("© OpenStreetMap"));
    }

    // The last point lies 20 pixels below the tip of the pin at (300, 150). It must count as a
    // click on the map and not as a grip on the pin.
    void clicPoseLEpingle_data()
    {
        QTest::addColumn<int>("zoom");
        QTest::addColumn<QPointF>("point");
        QTest::newRow("z12 à droite en haut") << 12 << QPointF(451, 37);
        QTest::newRow("z15 à gauche en bas") << 15 << QPointF(23, 288);
        QTest::newRow("z19 sous la pointe") << 19 << QPointF(300, 170);
    }

    // One click must emit one choice and move the pin to the same place. The expected position is
    // computed from the rounded point, since the mouse event carries whole pixels.
    void clicPoseLEpingle()
    {
        QFETCH(int, zoom);
        QFETCH(QPointF, point);
        Fenetre f(QStringLiteral("http://127.0.0.1:9")); // rien n'écoute : pas de tuiles
        f.montrer(conakry, zoom);
        QSignalSpy choix(f.carte, &CarteTuiles::positionChoisie);
        QTest::mouseClick(f.carte, Qt::LeftButton, {}, point.toPoint());
        QCOMPARE(choix.count(), 1);
        const QGeoCoordinate ref = attendu(conakry, zoom, f.carte->size(), point.toPoint());
        comparerPosition(choix.at(0).at(0).toDouble(), choix.at(0).at(1).toDouble(), ref);
        comparerPosition(f.carte->epingle().latitude(), f.carte->epingle().longitude(), ref);
        // La carte ne bouge pas d'elle-même : c'est l'appelant qui recentre.
        QCOMPARE(f.carte->centre(), conakry);
    }

    // A press followed by movement pans the map and must not count as a click. The pin keeps its
    // coordinates, so on screen it follows the map by the full (60, 30).
    void glisserDeplaceLaCarteSansChoisir()
    {
        Fenetre f(QStringLiteral("http://127.0.0.1:9"));
        f.montrer(conakry, 14);
        QSignalSpy choix(f.carte, &CarteTuiles::positionChoisie);
        const QPointF avant = f.carte->pointEcran(f.carte->epingle());
        QTest::mousePress(f.carte, Qt::LeftButton, {}, QPoint(100, 100));
        QTest::mouseMove(f.carte, QPoint(130, 115));
        QTest::mouseMove(f.carte, QPoint(160, 130));
        QTest::mouseRelease(f.carte, Qt::LeftButton, {}, QPoint(160, 130));
        QCOMPARE(choix.count(), 0);
        const QPointF apres = f.carte->pointEcran(f.carte->epingle());
        QVERIFY(std::fabs(apres.x() - avant.x() - 60) < 1e-6);
        QVERIFY(std::fabs(apres.y() - avant.y() - 30) < 1e-6);
        // The map moved by (60, 30), so the new centre is what used to be shown at (300 - 60, 150
        // - 30) = (240, 120).
        comparerPosition(f.carte->centre().latitude(), f.carte->centre().longitude(),
                         attendu(conakry, 14, f.carte->size(), QPointF(240, 120)));
    }

    // Grabs the pin by its head and drags it. The choice is reported once, on release, and refers
    // to the tip, not to the mouse.
    void glisserLEpingle()
    {
        Fenetre f(QStringLiteral("http://127.0.0.1:9"));
        f.montrer(conakry, 15);
        QSignalSpy choix(f.carte, &CarteTuiles::positionChoisie);
        // Pointe de l'épingle au centre ; on la saisit par sa tête.
        const QPointF pointe = f.carte->pointEcran(f.carte->epingle());
        QCOMPARE(pointe, QPointF(300, 150));
        // The grip is 18 pixels above the tip, at (300, 132). After moving by (40, 25) the mouse
        // is at (340, 157), but the tip must be at (340, 175): the distance between them is kept.
        // A pin that jumped to the mouse would land 18 pixels too high.
        const QPoint prise = (pointe - QPointF(0, 18)).toPoint();
        QTest::mousePress(f.carte, Qt::LeftButton, {}, prise);
        QTest::mouseMove(f.carte, prise + QPoint(20, 10));
        QCOMPARE(choix.count(), 0); // rien n'est rapporté pendant le glissé
        QTest::mouseMove(f.carte, prise + QPoint(40, 25));
        QTest::mouseRelease(f.carte, Qt::LeftButton, {}, prise + QPoint(40, 25));
        QCOMPARE(choix.count(), 1);
        comparerPosition(choix.at(0).at(0).toDouble(), choix.at(0).at(1).toDouble(),
                         attendu(conakry, 15, f.carte->size(), QPointF(340, 175)));
        QCOMPARE(f.carte->centre(), conakry); // la carte, elle, n'a pas bougé
    }

    // The place under the cursor must stay there when the zoom changes. The cursor is 120 pixels
    // right of the centre; at zoom 13 the same distance on the ground measures 240, so the map has
    // to shift its centre to compensate.
    void moletteZoomeAutourDuCurseur()
    {
        Fenetre f(QStringLiteral("http://127.0.0.1:9"));
        f.montrer(conakry, 12);
        QTest::mouseClick(f.carte, Qt::LeftButton, {}, QPoint(10, 10)); // arme la molette
        f.carte->centrerSur(conakry, 12);
        const QPointF curseur(420, 80);
        const QGeoCoordinate sous = f.carte->coordonnee(curseur);
        // An angle of 120 is one notch of an ordinary wheel, expected to change the zoom by one
        // level.
        QWheelEvent haut(curseur, f.carte->mapToGlobal(curseur), {}, QPoint(0, 120), Qt::NoButton, {},
                         Qt::NoScrollPhase, false);
        QApplication::sendEvent(f.carte, &haut);
        QCOMPARE(f.carte->zoom(), 13);
        const QGeoCoordinate apres = f.carte->coordonnee(curseur);
        comparerPosition(apres.latitude(), apres.longitude(), sous);

        // At the highest level another notch must leave the zoom unchanged instead of asking for
        // tiles beyond it.
        f.carte->centrerSur(conakry, 19);
        QApplication::sendEvent(f.carte, &haut);
        QCOMPARE(f.carte->zoom(), CarteTuiles::zoomMax);
        QCOMPARE(CarteTuiles::zoomMax, 19);
    }

    // Sans clic sur la carte, la molette est laissée au formulaire qui la porte (l'évènement
    // refusé remonte aux parents) ; Ctrl zoome toujours ; un clic arme la molette jusqu'à
    // ce que le pointeur quitte la carte.
    void moletteAuFormulaireTantQueLaCarteNEstPasCliquee()
    {
        Fenetre f(QStringLiteral("http://127.0.0.1:9"));
        f.montrer(conakry, 12);
        const QPointF curseur(300, 150);
        // Turns the wheel one notch back and returns whether the event was accepted. A refusal is
        // what lets a surrounding form scroll, so the return value matters as much as the zoom.
        auto tourner = [&](Qt::KeyboardModifiers touches) {
            QWheelEvent bas(curseur, f.carte->mapToGlobal(curseur), {}, QPoint(0, -120), Qt::NoButton, touches,
                            Qt::NoScrollPhase, false);
            QApplication::sendEvent(f.carte, &bas);
            return bas.isAccepted();
        };

        QVERIFY(!f.carte->moletteArmee());
        QVERIFY(!tourner(Qt::NoModifier));
        QCOMPARE(f.carte->zoom(), 12);

        // Ctrl works without a prior click: the zoom goes from 12 to 11.
        QVERIFY(tourner(Qt::ControlModifier));
        QCOMPARE(f.carte->zoom(), 11);

        QTest::mouseClick(f.carte, Qt::LeftButton, {}, curseur.toPoint());
        QVERIFY(f.carte->moletteArmee());
        QVERIFY(tourner(Qt::NoModifier));
        QCOMPARE(f.carte->zoom(), 10);

        // The Leave event is sent by hand because the test does not move a real pointer. It must
        // disarm the wheel, so the next notch is refused and the zoom stays at 10.
        QEvent sortie(QEvent::Leave);
        QApplication::sendEvent(f.carte, &sortie);
        QVERIFY(!f.carte->moletteArmee());
        QVERIFY(!tourner(Qt::NoModifier));
        QCOMPARE(f.carte->zoom(), 10);
    }

    // Without any tile the map must still accept a click, a drag of the pin and a drag of the map,
    // since positions come from the projection and not from the images.
    void horsLigneLaCarteResteUtilisable()
    {
        FauxServeur serveur;
        QVERIFY(serveur.demarrer());
        const QString adresse = serveur.adresse();
        // The server was started only to obtain an address; once it is stopped, connections to
        // that address fail.
        serveur.arreter();
        Fenetre f(adresse);
        f.montrer(conakry, 15);
        QTRY_COMPARE(f.carte->tuilesEnCours(), 0);
        QCOMPARE(f.carte->tuilesChargees(), 0);

        QSignalSpy choix(f.carte, &CarteTuiles::positionChoisie);
        QTest::mouseClick(f.carte, Qt::LeftButton, {}, QPoint(100, 200));
        QCOMPARE(choix.count(), 1);
        // The click has just moved the pin to (100, 200), so the grip is computed from its present
        // place and not from the centre.
        const QPoint prise = (f.carte->pointEcran(f.carte->epingle()) - QPointF(0, 14)).toPoint();
        QTest::mousePress(f.carte, Qt::LeftButton, {}, prise);
        QTest::mouseMove(f.carte, prise + QPoint(30, 0));
        QTest::mouseRelease(f.carte, Qt::LeftButton, {}, prise + QPoint(30, 0));
        QCOMPARE(choix.count(), 2);
        QTest::mousePress(f.carte, Qt::LeftButton, {}, QPoint(500, 50));
        QTest::mouseMove(f.carte, QPoint(450, 60));
        QTest::mouseRelease(f.carte, Qt::LeftButton, {}, QPoint(450, 60));
        // Dragging the map adds no choice: the two counted are the click and the release of the
        // pin.
        QCOMPARE(choix.count(), 2);
        QVERIFY(!(f.carte->centre() == conakry));
    }

    // The second column says whether a cached tile must be requested again while the server is up.
    // The third separates a server that answers with an error from one that does not answer, since
    // the two take different paths in the network code.
    void cacheDisqueHorsLigne_data()
    {
        QTest::addColumn<QByteArray>("cacheControl");
        QTest::addColumn<bool>("revalidee");
        QTest::addColumn<bool>("serveurEnPanne"); // répond 503 au lieu de se taire
        QTest::newRow("fraîche, hors ligne") << QByteArray("max-age=604800") << false << false;
        QTest::newRow("à revalider, hors ligne") << QByteArray("max-age=0, must-revalidate") << true << false;
        QTest::newRow("à revalider, serveur en panne") << QByteArray("max-age=0, must-revalidate") << true << true;
    }

    // Opens the same view several times, each time with a new map, so the tiles cannot come from
    // the memory of a previous widget. The first opening fills the disk cache, the second checks
    // freshness rules, and the last two run without usable replies.
    void cacheDisqueHorsLigne()
    {
        QFETCH(QByteArray, cacheControl);
        QFETCH(bool, revalidee);
        QFETCH(bool, serveurEnPanne);
        FauxServeur serveur;
        QVERIFY(serveur.demarrer());
        int servies = 0;
        tests::servirTuiles(serveur, cacheControl, &servies);
        const QString adresse = serveur.adresse();
        int attendues = 0;
        {
            Fenetre f(adresse);
            f.montrer(conakry, 16);
            // Both conditions are needed: before the first request nothing is in progress either,
            // and the count would be taken as 0.
            QTRY_VERIFY(f.carte->tuilesChargees() > 0 && f.carte->tuilesEnCours() == 0);
            attendues = f.carte->tuilesChargees();
        }
        QCOMPARE(servies, attendues);
        {
            // En ligne : une tuile fraîche vient du disque, une périmée est redemandée.
            Fenetre f(adresse);
            f.montrer(conakry, 16);
            QTRY_COMPARE(f.carte->tuilesEnCours(), 0);
            QCOMPARE(f.carte->tuilesChargees(), attendues);
            // If the view needs 6 tiles, the server has delivered 6 in all when they are fresh and
            // 12 when they must be revalidated.
            QCOMPARE(servies, revalidee ? 2 * attendues : attendues);
        }
        if (serveurEnPanne)
            serveur.definirGestionnaire([](const tests::RequeteRecue &) {
                // An error reply must neither be shown as a tile nor replace the copy on disk.
                return tests::ReponseScriptee::texte(503, "indisponible");
            });
        else
            serveur.arreter();
        // Sans tuile du serveur, deux fois de suite : elles reviennent du disque et y restent.
        for (int passe = 0; passe < 2; ++passe) {
            Fenetre f(adresse);
            f.montrer(conakry, 16);
            QTRY_COMPARE(f.carte->tuilesEnCours(), 0);
            QCOMPARE(f.carte->tuilesChargees(), attendues);
        }
    }

    // Destroys the map while replies are still on their way. Their late arrival must not reach the
    // deleted widget.
    void destructionPendantLeChargement()
    {
        FauxServeur serveur;
        QVERIFY(serveur.demarrer());
        serveur.definirGestionnaire([](const tests::RequeteRecue &) {
            tests::ReponseScriptee r = tests::ReponseScriptee::vide(200);
            // The delay leaves time to destroy the map after the requests have arrived but before
            // the replies do.
            r.delaiMs = 150;
            return r;
        });
        // Held by pointer so that the destruction happens at a chosen moment and not at the end of
        // the function.
        auto f = std::make_unique<Fenetre>(serveur.adresse());
        f->montrer(conakry, 12);
        QTRY_VERIFY(!serveur.requetes().isEmpty());
        // Counted before the destruction, so the wait below knows how many replies have to be
        // dealt with.
        const int demandees = int(serveur.requetes().size());
        f.reset();
        // Le tour de chaque réponse est venu (elles trouvent une carte disparue).
        QTRY_VERIFY(serveur.reponsesTraitees() >= demandees);
        // Gives events still queued on the client side a last turn while the test is running; an
        // access to the destroyed map would show here.
        QCoreApplication::processEvents();
    }
};

// Provides the QApplication needed by the widgets and the wheel events; the moc output follows
// because the test class is declared in this source file.
QTEST_MAIN(TestCarteTuiles)
#include "test_carte_tuiles.moc"
