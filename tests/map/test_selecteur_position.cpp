// Le sélecteur d'emplacement : mise en page, recentrage, recherche d'adresse, position de l'appareil.
#include "core/agent.h"
#include "source_position_factice.h"
#include "support/capture.h"
#include "tuiles_factices.h"
#include "ui/map/carte_tuiles.h"
#include "ui/map/selecteur_position.h"
#include "ui/widgets/theme.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QGeoPositionInfo>
#include <QGeoPositionInfoSource>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace cerulia;
using tests::FauxServeur;
using tests::ReponseScriptee;

namespace {

// Puts a location picker through clicks, typing, searches and device position requests, then
// checks what it shows, sends and reports. Apart from the test of the system position source, the
// tests build a Banc: a dialog holding the picker, a local scripted server that plays both tile
// and geocoding service, and a fake position source. A point the picker reports goes into rapports
// and comes back through setPosition, and that return is what moves the pin, the map and the
// position line. The tile cache on disk is emptied before each test, so that no test sees tiles
// left by another.
const QString introuvable = QStringLiteral("Adresse introuvable. Placez l’épingle manuellement.");
// Expected for every failed search except a well-formed empty list: HTTP error, body that is not a
// JSON list, unreadable or impossible coordinates, closed connection.
const QString indisponible = QStringLiteral("Recherche indisponible. Placez l’épingle manuellement.");
// Expected when the position source answers without a position.
const QString refusee = QStringLiteral("Localisation refusée. Placez l’épingle manuellement.");

// Un appelant comme la page de profil : il garde la position rapportée et la repasse.
struct Banc
{
    // Declared before the dialog, so it is destroyed after it: the widgets that talk to the server
    // go first.
    FauxServeur serveur;
    QDialog fenetre;
    QPushButton *defaut = nullptr;
    // Child of fenetre, which deletes it, unless a test deletes it earlier.
    SelecteurPosition *selecteur = nullptr;
    // Borrowed pointer: the picker receives the ownership, so this must not be used once the
    // picker is gone.
    tests::SourcePositionFactice *source = nullptr;
    QList<QPair<double, double>> rapports;
    bool repasser = true;

    // Without coordinates the picker starts with no position. With montrer at false the test can
    // still adjust the picker, then shows the window itself.
    explicit Banc(std::optional<double> lat = std::nullopt, std::optional<double> lon = std::nullopt,
                  bool montrer = true)
    {
        // The server must be running, with its tiles ready, before its address is read and before
        // the map appears.
        serveur.demarrer();
        tests::servirTuiles(serveur);
        auto src = std::make_unique<tests::SourcePositionFactice>();
        // Taken before the move below, which leaves src empty.
        source = src.get();
        fenetre.resize(720, 520);
        auto *l = new QVBoxLayout(&fenetre);
        // Both services get the same address, so tile and search requests end up in one list on
        // the server.
        selecteur = new SelecteurPosition(&fenetre, ServicesCarte{serveur.adresse(), serveur.adresse()}, std::move(src));
        // Set before onChange exists, so rapports can hold nothing from this starting position.
        selecteur->setPosition(lat, lon);
        selecteur->onChange = [this](double la, double lo) {
            rapports.append({la, lo});
            if (repasser)
                selecteur->setPosition(la, lo);
        };
        // In a QDialog, an Enter key that a line edit lets through presses the default button.
        // This button is there to reveal such a leak: tests count its clicks and expect 0.
        defaut = new QPushButton(QStringLiteral("Enregistrer les modifications"), &fenetre);
        defaut->setDefault(true);
        l->addWidget(selecteur);
        l->addStretch();
        l->addWidget(defaut);
        if (montrer) {
            fenetre.show();
            // Keyboard focus needs an active window; the tests type into the fields.
            QApplication::setActiveWindow(&fenetre);
        }
    }

    // Finds a label by its object name, so the names used in the tests must stay equal to those
    // set in the picker.
    QLabel *etiquette(const char *nom) const { return selecteur->findChild<QLabel *>(QString::fromLatin1(nom)); }
    QString lignePosition() const
    {
        // A hidden label counts as no text, even if it still holds an old position. The result is
        // also empty as long as the window itself is not shown.
        QLabel *l = etiquette("positionTexte");
        return l->isVisible() ? l->text() : QString();
    }
    QList<tests::RequeteRecue> recherches() const
    {
        QList<tests::RequeteRecue> r;
        // Tile requests are in the same list; the path prefix separates the searches from them and
        // the order of arrival is kept.
        for (const tests::RequeteRecue &q : serveur.requetes())
            if (q.chemin.startsWith(QLatin1String("/search")))
                r << q;
        return r;
    }
    // Types the text key by key as a user would, then starts the search with Enter or with the
    // button. Clearing first lets a test search twice with the same Banc.
    void chercher(const QString &texte, bool parEntree = true)
    {
        selecteur->champRecherche()->setFocus();
        selecteur->champRecherche()->clear();
        QTest::keyClicks(selecteur->champRecherche(), texte);
        if (parEntree)
            QTest::keyClick(selecteur->champRecherche(), Qt::Key_Return);
        else
            QTest::mouseClick(selecteur->boutonChercher(), Qt::LeftButton);
    }
};

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data fills the table for the test of
// the same name, which then runs once per row. initTestCase runs once at the start, init before
// every test and every row.
class TestSelecteurPosition : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { appliquerTheme(*qApp); }
    // Tiles kept on disk would let a map fill itself without the server, which would spoil the
    // offline test.
    void init() { QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)).removeRecursively(); }

    void miseEnPageSansPosition()
    {
        Banc b;
        // Sizes are final only after the window has been laid out and exposed, and this test
        // compares heights and widths.
        QVERIFY(QTest::qWaitForWindowExposed(&b.fenetre));
        QCOMPARE(b.selecteur->champRecherche()->placeholderText(), QStringLiteral("Rechercher un quartier / une adresse…"));
        QCOMPARE(b.selecteur->boutonChercher()->text(), QStringLiteral("Chercher"));
        QCOMPARE(b.selecteur->boutonChercher()->property("variante").toString(), QStringLiteral("secondaire"));
        QCOMPARE(b.selecteur->boutonMaPosition()->text(), QStringLiteral("📍 Ma position"));
        QCOMPARE(b.etiquette("aideCarte")->text(),
                 QStringLiteral("Cliquez sur la carte ou déplacez l’épingle pour ajuster précisément l’emplacement."));
        QCOMPARE(b.lignePosition(), QString());
        QVERIFY(b.selecteur->message().isEmpty());

        CarteTuiles *carte = b.selecteur->carte();
        QVERIFY(carte);
        // With no position the map still opens on a default point, at the wide zoom 12, with the
        // pin on it. The empty position line checked above is what tells this default from a real
        // choice.
        QCOMPARE(carte->centre(), QGeoCoordinate(9.6412, -13.5784));
        QCOMPARE(carte->epingle(), carte->centre());
        QCOMPARE(carte->zoom(), 12);
        QCOMPARE(carte->height(), 300);
        QCOMPARE(carte->width(), b.selecteur->width());
    }

    void avecPosition_data()
    {
        QTest::addColumn<int>("hauteur");
        // 0 means that setHauteur is not called, so the default height of 300 is expected.
        QTest::newRow("profil, 300 px") << 0;
        QTest::newRow("inscription, 240 px") << 240;
    }

    void avecPosition()
    {
        QFETCH(int, hauteur);
        // Left hidden so that the height is set before the map is first shown.
        Banc b(9.5, -13.7, false);
        if (hauteur)
            b.selecteur->setHauteur(hauteur);
        b.fenetre.show();
        QVERIFY(QTest::qWaitForWindowExposed(&b.fenetre));
        CarteTuiles *carte = b.selecteur->carte();
        QCOMPARE(carte->height(), hauteur ? hauteur : 300);
        QCOMPARE(carte->centre(), QGeoCoordinate(9.5, -13.7));
        QCOMPARE(carte->zoom(), 15);
        QCOMPARE(b.lignePosition(), QStringLiteral("Position : 9.500000, -13.700000"));

        // Un clic rapporte le point, l'appelant le repasse : épingle et carte s'y placent, au zoom 15.
        carte->centrerSur(carte->centre(), 13);
        // Computed before the click: the click recentres the map, and pixel (80, 60) would then
        // stand for another place. Zoom 13 was set just above so that the return to 15 can be
        // seen.
        const QGeoCoordinate vise = carte->coordonnee(QPointF(80, 60));
        QTest::mouseClick(carte, Qt::LeftButton, {}, QPoint(80, 60));
        QCOMPARE(b.rapports.size(), 1);
        QVERIFY(std::fabs(b.rapports[0].first - vise.latitude()) < 1e-9);
        QVERIFY(std::fabs(b.rapports[0].second - vise.longitude()) < 1e-9);
        QCOMPARE(carte->centre(), vise);
        QCOMPARE(carte->zoom(), 15);
        QCOMPARE(b.lignePosition(), QStringLiteral("Position : %1, %2")
                                        .arg(QString::number(vise.latitude(), 'f', 6),
                                             QString::number(vise.longitude(), 'f', 6)));
    }

    void recentrageSeulementQuandLaPositionChange()
    {
        Banc b(9.5, -13.7);
        CarteTuiles *carte = b.selecteur->carte();
        carte->centrerSur(QGeoCoordinate(9.6, -13.6), 11); // l'utilisateur a déplacé la vue
        // The same pair as at the start must leave the view alone. A caller may hand back a
        // position it already gave, and recentring then would undo the user's move: the zoom would
        // jump from 11 to 15.
        b.selecteur->setPosition(9.5, -13.7);
        QCOMPARE(carte->zoom(), 11);
        b.selecteur->setPosition(9.55, -13.65);
        QCOMPARE(carte->centre(), QGeoCoordinate(9.55, -13.65));
        QCOMPARE(carte->epingle(), QGeoCoordinate(9.55, -13.65));
        QCOMPARE(carte->zoom(), 15);
        // Une seule coordonnée : pas de recentrage, plus de ligne « Position : ».
        b.selecteur->setPosition(9.1, std::nullopt);
        QCOMPARE(carte->centre(), QGeoCoordinate(9.55, -13.65));
        QCOMPARE(b.lignePosition(), QString());
    }

    void carteRecreeeAChaqueAffichage()
    {
        Banc b;
        // QPointer turns null when the map is deleted, which is how the test sees that hiding the
        // picker destroys it. The check is repeated because the deletion may come a little later.
        QPointer<CarteTuiles> premiere = b.selecteur->carte();
        b.selecteur->hide();
        QTRY_VERIFY(!premiere);
        // Given while there is no map: the picker must remember the position and apply it to the
        // map it creates on the next show.
        b.selecteur->setPosition(10.0, -12.0);
        b.selecteur->show();
        QVERIFY(b.selecteur->carte());
        QCOMPARE(b.selecteur->carte()->centre(), QGeoCoordinate(10.0, -12.0));
        QCOMPARE(b.selecteur->carte()->zoom(), 15);
    }

    void rechercheTropCourte_data()
    {
        QTest::addColumn<QString>("texte");
        QTest::addColumn<bool>("parEntree");
        QTest::newRow("ab, Entrée") << "ab" << true;
        QTest::newRow("ab, bouton") << "ab" << false;
        // Six characters typed, but two once trimmed: the length is judged without the surrounding
        // spaces.
        QTest::newRow("espaces autour") << "  ab  " << true;
    }

    void rechercheTropCourte()
    {
        QFETCH(QString, texte);
        QFETCH(bool, parEntree);
        Banc b;
        QSignalSpy valide(b.defaut, &QPushButton::clicked);
        b.chercher(texte, parEntree);
        QVERIFY(!b.selecteur->occupe()); // une recherche partie le serait dès l'envoi
        QVERIFY(b.recherches().isEmpty());
        QCOMPARE(valide.count(), 0); // Entrée ne valide pas le formulaire autour
    }

    void requeteDuGeocodeur_data()
    {
        QTest::addColumn<QString>("texte");
        QTest::addColumn<QString>("chemin");
        QTest::newRow("quartier") << "Kaloum" << "/search?format=json&limit=1&q=Kaloum%2C%20Guin%C3%A9e";
        // Trimming serves the length check alone. The text is sent as typed, so each outer space
        // becomes %20, and the suffix ", Guinée" is added before encoding.
        QTest::newRow("tel que saisi") << " Ratoma " << "/search?format=json&limit=1&q=%20Ratoma%20%2C%20Guin%C3%A9e";
        // & and / must be encoded, as a bare & would end the q parameter. The characters '()*!~
        // stay as they are.
        QTest::newRow("caractères réservés")
            << "Dixinn & Cie/'(x)*!~" << "/search?format=json&limit=1&q=Dixinn%20%26%20Cie%2F'(x)*!~%2C%20Guin%C3%A9e";
        // A bare # would cut the URL there, and a bare + is often read as a space, so they become
        // %23 and %2B.
        QTest::newRow("requête dans la requête") << "Matam?q=1#a+b"
                                                 << "/search?format=json&limit=1&q=Matam%3Fq%3D1%23a%2Bb%2C%20Guin%C3%A9e";
    }

    void requeteDuGeocodeur()
    {
        QFETCH(QString, texte);
        QFETCH(QString, chemin);
        Banc b;
        b.serveur.programmerToujours("GET", QStringLiteral("/search"), ReponseScriptee::json(200, "[]"));
        b.chercher(texte);
        QTRY_COMPARE(b.recherches().size(), 1);
        const tests::RequeteRecue r = b.recherches().first();
        QCOMPARE(r.chemin, chemin);
        // The geocoder must see the application's user agent, but no Authorization header and no
        // header whose name starts with x-.
        QCOMPARE(QString::fromUtf8(r.entete("User-Agent")), userAgentCerulia());
        QVERIFY(!r.aEntete("Authorization"));
        for (auto it = r.entetes.cbegin(); it != r.entetes.cend(); ++it)
            QVERIFY2(!it.key().startsWith("x-"), it.key().constData());
    }

    void rechercheTrouvee()
    {
        Banc b;
        ReponseScriptee lieu = ReponseScriptee::json(
            200, R"([{"place_id":1,"lat":"9.5095270","lon":"-13.7122690","display_name":"Kaloum, Conakry"}])");
        // The delay keeps the reply away long enough for the busy state to be checked below.
        lieu.delaiMs = 200;
        b.serveur.programmer("GET", QStringLiteral("/search"), lieu);
        b.chercher(QStringLiteral("Kaloum"));
        // Occupé : les deux boutons sont éteints le temps de la recherche.
        QVERIFY(b.selecteur->occupe());
        QVERIFY(!b.selecteur->boutonChercher()->isEnabled());
        QVERIFY(!b.selecteur->boutonMaPosition()->isEnabled());
        QTRY_COMPARE(b.rapports.size(), 1);
        // The service sends coordinates as strings: "9.5095270" must be read as the number
        // 9.509527.
        QCOMPARE(b.rapports[0], qMakePair(9.509527, -13.712269));
        QVERIFY(!b.selecteur->occupe());
        QVERIFY(b.selecteur->boutonChercher()->isEnabled());
        QVERIFY(b.selecteur->message().isEmpty());
        CarteTuiles *carte = b.selecteur->carte();
        QCOMPARE(carte->epingle(), QGeoCoordinate(9.509527, -13.712269));
        QCOMPARE(carte->centre(), QGeoCoordinate(9.509527, -13.712269));
        QCOMPARE(carte->zoom(), 15);
        QCOMPARE(b.lignePosition(), QStringLiteral("Position : 9.509527, -13.712269"));
    }

    void echecsDeLaRecherche_data()
    {
        QTest::addColumn<int>("statut");
        QTest::addColumn<QByteArray>("corps");
        QTest::addColumn<bool>("fermer");
        QTest::addColumn<QString>("message");
        // The one row where the service worked properly and simply found nothing, hence a
        // different message from the others.
        QTest::newRow("liste vide") << 200 << QByteArray("[]") << false << introuvable;
        QTest::newRow("erreur du service") << 503 << QByteArray("[]") << false << indisponible;
        QTest::newRow("trop de demandes") << 429 << QByteArray("{}") << false << indisponible;
        QTest::newRow("pas une liste") << 200 << QByteArray(R"({"lat":"9"})") << false << indisponible;
        QTest::newRow("pas du JSON") << 200 << QByteArray("<html>") << false << indisponible;
        QTest::newRow("coordonnées illisibles") << 200 << QByteArray(R"([{"lat":"nord","lon":"-13.7"}])") << false
                                                << indisponible;
        // 95 reads well as a number but exceeds the 90 degree limit for a latitude, so parsing
        // alone is not enough to accept a result.
        QTest::newRow("coordonnées hors de la Terre") << 200 << QByteArray(R"([{"lat":"95","lon":"-13.7"}])")
                                                      << false << indisponible;
        // Status and body are ignored in this row: fermer makes the server close the connection
        // instead of replying.
        QTest::newRow("sans réponse") << 0 << QByteArray() << true << indisponible;
    }

    void echecsDeLaRecherche()
    {
        QFETCH(int, statut);
        QFETCH(QByteArray, corps);
        QFETCH(bool, fermer);
        QFETCH(QString, message);
        Banc b;
        b.serveur.programmerToujours("GET", QStringLiteral("/search"),
                                     fermer ? ReponseScriptee::fermeture() : ReponseScriptee::json(statut, corps));
        b.chercher(QStringLiteral("Nulle part"), false);
        QTRY_VERIFY(!b.selecteur->occupe());
        QCOMPARE(b.selecteur->message(), message);
        QCOMPARE(b.etiquette("messageCarte")->property("role").toString(), QStringLiteral("avertissement"));
        QVERIFY(b.rapports.isEmpty());
        QVERIFY(b.selecteur->boutonChercher()->isEnabled());

        // La recherche suivante efface le message dès son départ.
        ReponseScriptee lente = ReponseScriptee::json(200, "[]");
        // An empty list brings a message back when it arrives. The delay leaves time to see the
        // message cleared while the search is still running.
        lente.delaiMs = 200;
        b.serveur.effacerScripts();
        b.serveur.programmer("GET", QStringLiteral("/search"), lente);
        b.chercher(QStringLiteral("Encore"));
        QVERIFY(b.selecteur->message().isEmpty());
        QTRY_VERIFY(!b.selecteur->occupe());
    }

    void maPosition()
    {
        Banc b;
        b.source->reponse = QGeoCoordinate(9.62, -13.58);
        QTest::mouseClick(b.selecteur->boutonMaPosition(), Qt::LeftButton);
        // No wait after the click: the fake source's answer, the report and the return to idle
        // must all be complete by now. The picker therefore has to cope with an answer that comes
        // at once.
        QCOMPARE(b.source->demandes, 1);
        QCOMPARE(b.rapports, (QList<QPair<double, double>>{{9.62, -13.58}}));
        QVERIFY(!b.selecteur->occupe());
        QVERIFY(b.selecteur->message().isEmpty());
        QCOMPARE(b.selecteur->carte()->centre(), QGeoCoordinate(9.62, -13.58));
    }

    void maPositionRefusee()
    {
        Banc b;
        // reponse stays unset, so repondre() later delivers an answer without a position. Until
        // then the picker must stay busy, with both buttons off.
        b.source->attendre = true; // pas de position, et pas tout de suite
        QTest::mouseClick(b.selecteur->boutonMaPosition(), Qt::LeftButton);
        QVERIFY(b.selecteur->occupe());
        QVERIFY(!b.selecteur->boutonChercher()->isEnabled());
        QVERIFY(!b.selecteur->boutonMaPosition()->isEnabled());
        b.source->repondre();
        QCOMPARE(b.selecteur->message(), refusee);
        QVERIFY(!b.selecteur->occupe());
        QVERIFY(b.rapports.isEmpty());
    }

    void sourceSystemeRepondToujours()
    {
        // Ici aucun service ne donne de position : la demande doit finir quand même, une fois.
        std::unique_ptr<SourcePosition> source = sourcePositionSysteme(300);
        int reponses = 0;
        source->demander([&](std::optional<QGeoCoordinate>) { ++reponses; });
        QTRY_COMPARE_WITH_TIMEOUT(reponses, 1, 10000);
        // Un greffon tardif répond encore (joué ici, au lieu d'attendre la garde) : le rappel
        // est déjà servi, personne n'est rappelé une seconde fois. La garde passe par le même
        // chemin.
        auto *objet = dynamic_cast<QObject *>(source.get());
        QVERIFY(objet);
        // A machine may have no positioning plugin. The late signals are then skipped and the
        // count must still be 1.
        if (auto *greffon = objet->findChild<QGeoPositionInfoSource *>()) {
            Q_EMIT greffon->errorOccurred(QGeoPositionInfoSource::UpdateTimeoutError);
            Q_EMIT greffon->positionUpdated(QGeoPositionInfo(QGeoCoordinate(9.5, -13.7), QDateTime::currentDateTimeUtc()));
        }
        // Lets queued calls run before the final count, otherwise a second answer could go
        // unnoticed.
        QCoreApplication::processEvents();
        QCOMPARE(reponses, 1);
    }

    void detruitPendantLaRecherche()
    {
        auto b = std::make_unique<Banc>();
        ReponseScriptee lente = ReponseScriptee::json(200, R"([{"lat":"9.5","lon":"-13.7"}])");
        lente.delaiMs = 150;
        b->serveur.programmer("GET", QStringLiteral("/search"), lente);
        b->chercher(QStringLiteral("Kaloum"));
        // The request must have reached the server before the picker is deleted, so that its reply
        // is really pending.
        QTRY_COMPARE(b->recherches().size(), 1);
        const int demandees = int(b->serveur.requetes().size()); // recherche et tuiles
        // The dialog and the server live on. The fake source goes with the picker, and the pending
        // replies must no longer reach onChange.
        delete b->selecteur;
        // Le tour de chaque réponse est venu, sur un sélecteur disparu.
        QTRY_VERIFY(b->serveur.reponsesTraitees() >= demandees);
        // Gives the client side a turn as well: a reply sent by the server has yet to be handled
        // here.
        QCoreApplication::processEvents();
        QVERIFY(b->rapports.isEmpty());
    }

    // La position se tape aussi : lue, vérifiée, rapportée ; une mauvaise saisie reste là
    // avec un message, rien n'est rapporté.
    void coordonneesTapees_data()
    {
        QTest::addColumn<QString>("latitude");
        QTest::addColumn<QString>("longitude");
        QTest::addColumn<bool>("parEntree");
        QTest::addColumn<bool>("acceptee");
        QTest::addColumn<QString>("message"); // début du message attendu
        QTest::newRow("point décimal, bouton") << "9.5" << "-13.7" << false << true << "";
        QTest::newRow("virgule décimale, Entrée") << " 9,5 " << "-13,7" << true << true << "";
        // The minus here is the typographic sign U+2212, not the keyboard hyphen; it must be read
        // as a minus too.
        QTest::newRow("signe moins typographique") << "9.5" << "−13.7" << false << true << "";
        QTest::newRow("illisible") << "nord" << "-13.7" << false << false << "Coordonnées illisibles";
        QTest::newRow("vide") << "" << "" << true << false << "Coordonnées illisibles";
        QTest::newRow("latitude hors limites") << "95" << "-13.7" << false << false << "Coordonnées hors limites";
        // -190 lies beyond the -180 limit for a longitude, while the latitude is valid: each field
        // is checked.
        QTest::newRow("longitude hors limites") << "9.5" << "-190" << true << false << "Coordonnées hors limites";
    }

    void coordonneesTapees()
    {
        QFETCH(QString, latitude);
        QFETCH(QString, longitude);
        QFETCH(bool, parEntree);
        QFETCH(bool, acceptee);
        QFETCH(QString, message);
        Banc b;
        QSignalSpy validation(b.defaut, &QPushButton::clicked);
        b.selecteur->champLatitude()->setText(latitude);
        b.selecteur->champLongitude()->setText(longitude);
        if (parEntree) {
            b.selecteur->champLongitude()->setFocus();
            QTest::keyClick(b.selecteur->champLongitude(), Qt::Key_Return);
        } else {
            QTest::mouseClick(b.selecteur->boutonPlacer(), Qt::LeftButton);
        }
        QCOMPARE(validation.count(), 0); // Entrée ne valide pas le formulaire autour
        if (acceptee) {
            // All accepted rows are spellings of the same point, so one expected pair serves for
            // them all.
            QCOMPARE(b.rapports, (QList<QPair<double, double>>{{9.5, -13.7}}));
            QCOMPARE(b.selecteur->carte()->epingle(), QGeoCoordinate(9.5, -13.7));
            QCOMPARE(b.selecteur->message(), QString());
            // The field is rewritten with six decimals once the position is accepted: " 9,5 "
            // becomes 9.500000.
            QCOMPARE(b.selecteur->champLatitude()->text(), QStringLiteral("9.500000"));
        } else {
            QVERIFY(b.rapports.isEmpty());
            QVERIFY2(b.selecteur->message().startsWith(message), qPrintable(b.selecteur->message()));
            QCOMPARE(b.selecteur->champLatitude()->text(), latitude); // rien de perdu
        }
    }

    // Sans connexion et sans tuile en cache : la carte le dit (au lieu d'un carré gris), et
    // l'épingle comme la saisie marchent. Avec des tuiles de la zone vues avant (un autre
    // zoom), elles s'affichent agrandies.
    void carteSansConnexion()
    {
        {
            // This block has its own Banc, destroyed before the second one starts. The cache is
            // empty and the server stops at once, so the map has nothing to draw.
            Banc b(9.5, -13.7);
            b.serveur.arreter();
            b.selecteur->carte()->centrerSur(QGeoCoordinate(9.5, -13.7), 15);
            // Failed requests come back through the event loop, so the state is polled.
            QTRY_VERIFY(b.selecteur->carte()->sansTuiles());
            b.selecteur->champLatitude()->setText(QStringLiteral("9.6412"));
            b.selecteur->champLongitude()->setText(QStringLiteral("-13.5784"));
            QTest::mouseClick(b.selecteur->boutonPlacer(), Qt::LeftButton);
            QCOMPARE(b.lignePosition(), QStringLiteral("Position : 9.641200, -13.578400"));
            // A short pause for the window to repaint before the capture.
            QTest::qWait(50);
            tests::enregistrerCapture(&b.fenetre, QStringLiteral("carte-sans-connexion-coordonnees"));
        }
        // En ligne au zoom 12 : ses tuiles vont au cache du disque.
        Banc b;
        QPointer<CarteTuiles> avant = b.selecteur->carte();
        // Both conditions matter: zero tiles in progress is also true before loading has begun.
        QTRY_VERIFY(avant->tuilesEnCours() == 0 && avant->tuilesChargees() > 0);
        // Hors ligne, la carte recréée au zoom 15 sur la même zone : les tuiles du zoom 12,
        // relues du disque, tiennent lieu de carte.
        b.serveur.arreter();
        b.selecteur->hide();
        QTRY_VERIFY(!avant);
        // Same point as the default view, but now a real position, so the new map opens at zoom
        // 15. Each zoom level doubles the scale: one tile of zoom 12 covers 8 by 8 tiles of zoom
        // 15 and can stand in for them, enlarged.
        b.selecteur->setPosition(SelecteurPosition::latitudeDefaut, SelecteurPosition::longitudeDefaut);
        b.selecteur->show();
        CarteTuiles *carte = b.selecteur->carte();
        QCOMPARE(carte->zoom(), 15);
        QTRY_COMPARE(carte->tuilesEnCours(), 0);
        // The two counts differ on purpose: tuilesChargees ignores enlarged parent tiles, while
        // sansTuiles takes them into account.
        QVERIFY(!carte->sansTuiles());
        QCOMPARE(carte->tuilesChargees(), 0); // aucune du zoom 15 : ce sont les parentes
        tests::enregistrerCapture(&b.fenetre, QStringLiteral("carte-hors-ligne-tuiles-en-cache"));
    }

    // À la largeur de l'inscription, le texte d'aide de la recherche tient entier.
    void aideDeRechercheEntiere()
    {
        Banc b;
        b.fenetre.resize(420, 520);
        QLineEdit *champ = b.selecteur->champRecherche();
        // The 8 extra pixels leave room around the text inside the field. The check is repeated
        // because the layout follows the resize with a delay.
        QTRY_VERIFY(champ->width() >= champ->fontMetrics().horizontalAdvance(champ->placeholderText()) + 8);
        b.fenetre.resize(760, 520);
        // Nearly equal tops mean field and button share a row; 4 pixels allow for their different
        // heights.
        QTRY_VERIFY(qAbs(b.selecteur->boutonChercher()->y() - champ->y()) <= 4); // large : une seule rangée
    }

    void capture()
    {
        Banc b(9.5380, -13.6773);
        b.fenetre.resize(720, 470);
        b.selecteur->champRecherche()->setText(QStringLiteral("Kaloum"));
        // An empty result is scripted before the click so that the picture includes the warning
        // message.
        b.serveur.programmer("GET", QStringLiteral("/search"), ReponseScriptee::json(200, "[]"));
        QTest::mouseClick(b.selecteur->boutonChercher(), Qt::LeftButton);
        QTRY_COMPARE(b.selecteur->message(), introuvable);
        // Waits for the tiles, otherwise the picture could show an unfinished map.
        QTRY_VERIFY(b.selecteur->carte()->tuilesEnCours() == 0 && b.selecteur->carte()->tuilesChargees() > 0);
        QVERIFY(!tests::enregistrerCapture(&b.fenetre, QStringLiteral("selecteur-position")).isEmpty());
    }
};

QTEST_MAIN(TestSelecteurPosition)
#include "test_selecteur_position.moc"
