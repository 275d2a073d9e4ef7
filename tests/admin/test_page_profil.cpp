// La page du profil : lecture dans le formulaire, corps de l'enregistrement (textes vidés
// envoyés vides, position seulement posée), logo et sa version, hors ligne, échecs.
#include "core/outbox/outbox.h"
#include "core/session/coeur.h"
#include "core/session/offline_provider.h"
#include "support/capture.h"
#include "support/monde_test.h"
#include "ui/admin/page_profil.h"
#include "ui/frame/bandeau_marque.h"
#include "ui/widgets/theme.h"
#include "ui/map/carte_tuiles.h"
#include "ui/map/selecteur_position.h"

#include <QBuffer>
#include <QCheckBox>
#include <QImage>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

using namespace cerulia;
using namespace cerulia::tests;

namespace {

// A flat square in PNG. The upload tests write it to disk, and the bench also serves one as the
// logo once an upload has been received.
QByteArray imagePng(int cote)
{
    QImage image(cote, cote, QImage::Format_ARGB32);
    image.fill(QColor(2, 128, 144));
    QByteArray png;
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    image.save(&b, "PNG");
    return png;
}

// Plays the server as well as the user. It does not open the page: each test calls ouvrir()
// itself, which leaves room to change the record or the server's replies beforehand.
struct BancProfil
{
    MondeTest monde;
    std::unique_ptr<Coeur> coeur;
    QNetworkAccessManager reseau;
    QTemporaryDir dossier;
    QString fichierChoisi; // ce que « choisit » l'utilisateur ; vide : il annule
    // Every profile body received by the scripted server, in order of arrival. Saves made offline
    // do not show up here, which horsLigne relies on.
    QList<QJsonObject> corpsEnregistres;
    std::unique_ptr<PageProfil> page;

    BancProfil()
    {
        appliquerTheme(*qApp);
        // Gives the record an email, so that clearing the field in a test is a real change and not
        // an empty field left empty.
        monde.pharmacie.insert(QStringLiteral("email"), QStringLiteral("ancien@pharmacie.gn"));
        monde.pharmacie.insert(QStringLiteral("horaires"), QStringLiteral("Lun-Sam 8h-20h"));
        // Called for each request before the usual answers of monde. Returning nullopt hands the
        // request back to them, so only the profile save and the logo upload are scripted here.
        // Tests that assign monde.avant replace this function whole, recording included.
        monde.avant = [this](const RequeteRecue &r) -> std::optional<ReponseScriptee> {
            if (r.methode == "PATCH" && r.chemin == QLatin1String("/api/pharmacies/me")) {
                const QJsonObject corps = QJsonDocument::fromJson(r.corps).object();
                corpsEnregistres.append(corps);
                // Merges the body into the record: keys that were sent overwrite, the others keep
                // their value. The reply is the full record, so a field sent empty comes back
                // empty while the position, when left out, is untouched.
                for (auto it = corps.begin(); it != corps.end(); ++it)
                    monde.pharmacie.insert(it.key(), it.value());
                return ReponseScriptee::json(200, QJsonDocument(monde.pharmacie).toJson(QJsonDocument::Compact));
            }
            if (r.methode == "POST" && r.chemin == QLatin1String("/api/pharmacies/me/logo")) {
                // The uploaded bytes are ignored and a fixed image takes their place. Until then
                // the logo address answers 404, so its image appears only after an upload.
                monde.logo = imagePng(64);
                return ReponseScriptee::json(201, R"({"ok":true})");
            }
            return std::nullopt;
        };
        monde.sessionMemorisee(QStringLiteral("admin"));
        coeur = monde.creerCoeur();
    }
    // The page uses the core's API, so it must be gone before the core is.
    ~BancProfil()
    {
        page.reset();
        coeur.reset();
    }
    // Returns true as soon as the first read has ended, well or badly: either the pharmacy is
    // known or the waiting line no longer shows the loading text. lectureImpossible needs the
    // second case; other tests still have to check the content.
    bool ouvrir(int largeur = 1100)
    {
        // The map gets addresses on the test server, and the file dialog is replaced by a function
        // that calls back at once with fichierChoisi. No dialog opens, and a click on the logo
        // button runs straight through to the check of the file.
        page = std::make_unique<PageProfil>(DependancesProfil{
            .api = coeur->api(),
            .reseau = reseau,
            .carte = ServicesCarte{monde.adresse() + QStringLiteral("/tuiles"), monde.adresse()},
            .choisirFichier = [this](QWidget *, std::function<void(QString)> suite) { suite(fichierChoisi); }});
        page->resize(largeur, 900);
        page->show();
        return QTest::qWaitFor([this] { return page->pharmacie().has_value() || attente()->text() != QStringLiteral("Chargement…"); }, 5000);
    }
    template <typename T>
    T *enfant(const QString &nom) const
    {
        return page->findChild<T *>(nom);
    }
    QLineEdit *champ(const QString &nom) const { return enfant<QLineEdit>(nom); }
    QLabel *attente() const { return enfant<QLabel>(QStringLiteral("attenteProfil")); }
    QPushButton *bouton() const { return enfant<QPushButton>(QStringLiteral("boutonEnregistrerProfil")); }
    QLabel *message() const { return enfant<QLabel>(QStringLiteral("messageProfil")); }
    QLabel *messageLogo() const { return enfant<QLabel>(QStringLiteral("messageLogo")); }
    QLabel *enregistre() const { return enfant<QLabel>(QStringLiteral("profilEnregistre")); }
    // The file is closed when f goes out of scope, before the path is returned, so its content is
    // complete when the page reads it. The temporary folder removes it with the bench.
    QString ecrire(const QString &nom, const QByteArray &contenu)
    {
        const QString chemin = dossier.filePath(nom);
        QFile f(chemin);
        f.open(QIODevice::WriteOnly);
        f.write(contenu);
        return chemin;
    }
};

} // namespace

// Each test has its own bench with its own server, so a record changed by one save is not seen by
// the next test.
class TestPageProfil : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void lectureRemplitLeFormulaire()
    {
        BancProfil b;
        QVERIFY(b.ouvrir());
        QCOMPARE(b.champ(QStringLiteral("champNom"))->text(), QStringLiteral("Pharmacie du Port"));
        QCOMPARE(b.champ(QStringLiteral("champAdresse"))->text(), QStringLiteral("Boulbinet, Kaloum, Conakry"));
        QCOMPARE(b.champ(QStringLiteral("champEmail"))->text(), QStringLiteral("ancien@pharmacie.gn"));
        // Champs absents : textes vides ; garde : faux ; pas de position.
        QCOMPARE(b.champ(QStringLiteral("champTelephone"))->text(), QString());
        QCOMPARE(b.champ(QStringLiteral("champAutorisation"))->text(), QString());
        QCOMPARE(b.enfant<QPlainTextEdit>(QStringLiteral("champDescription"))->toPlainText(), QString());
        QVERIFY(!b.enfant<QCheckBox>(QStringLiteral("caseGarde"))->isChecked());
        // latitude() must be unset, not zero: 0 is a real coordinate and would be sent with the
        // next save.
        QVERIFY(!b.enfant<SelecteurPosition>(QStringLiteral("selecteurProfil"))->latitude());
        // Pas de logo encore (404) : l'image est cachée.
        QVERIFY(!b.enfant<QLabel>(QStringLiteral("logoProfil"))->isVisible());
        QVERIFY(b.bouton()->isEnabled());
    }

    void lectureImpossible()
    {
        BancProfil b;
        // Replaced before ouvrir(), because the page reads the pharmacy as soon as it is opened.
        // The other requests keep their usual answers.
        b.monde.avant = [](const RequeteRecue &r) -> std::optional<ReponseScriptee> {
            if (r.chemin == QLatin1String("/api/pharmacies/me"))
                return ReponseScriptee::json(500, R"({"message":"Panne du serveur."})");
            return std::nullopt;
        };
        QVERIFY(b.ouvrir());
        QCOMPARE(b.attente()->text(), QStringLiteral("Panne du serveur."));
        QVERIFY(b.attente()->isVisible());
        QVERIFY(!b.page->pharmacie());
    }

    // Makes two saves on the same page. The first shows that an unset position is left out of the
    // body, the second that it is sent once chosen.
    void corpsEnregistre()
    {
        BancProfil b;
        QVERIFY(b.ouvrir());
        b.champ(QStringLiteral("champEmail"))->clear();
        b.champ(QStringLiteral("champNom"))->setText(QStringLiteral(" Pharmacie du Port "));
        b.enfant<QCheckBox>(QStringLiteral("caseGarde"))->setChecked(true);
        QTest::mouseClick(b.bouton(), Qt::LeftButton);
        QTRY_VERIFY(b.enregistre()->isVisible());
        // One click must give one request. The count is checked before first() is read, which
        // needs a list that is not empty.
        QCOMPARE(b.corpsEnregistres.size(), 1);
        const QJsonObject c = b.corpsEnregistres.first();
        QCOMPARE(c.value(QStringLiteral("email")), QJsonValue(QString())); // vidé, envoyé vide
        // The phone number was absent from the record and nobody typed one, yet it is sent, as an
        // empty text. The form does not distinguish an absent text from an empty one.
        QCOMPARE(c.value(QStringLiteral("telephone")), QJsonValue(QString()));
        QCOMPARE(c.value(QStringLiteral("nom")).toString(), QStringLiteral(" Pharmacie du Port ")); // non rogné
        QCOMPARE(c.value(QStringLiteral("gardePermanente")), QJsonValue(true));
        QVERIFY(!c.contains(QStringLiteral("latitude")) && !c.contains(QStringLiteral("longitude")));
        QCOMPARE(b.enregistre()->text(), QStringLiteral("Profil enregistré."));

        // Un clic sur la carte pose la position ; elle part à l'enregistrement suivant.
        auto *selecteur = b.enfant<SelecteurPosition>(QStringLiteral("selecteurProfil"));
        // Calls the selector's callback directly with exact coordinates, which a click on a pixel
        // of the map could not guarantee.
        selecteur->onChange(9.5, -13.7);
        QTest::mouseClick(b.bouton(), Qt::LeftButton);
        QTRY_COMPARE(b.corpsEnregistres.size(), 2);
        QCOMPARE(b.corpsEnregistres[1].value(QStringLiteral("latitude")).toDouble(), 9.5);
        QCOMPARE(b.corpsEnregistres[1].value(QStringLiteral("longitude")).toDouble(), -13.7);
    }

    // Au-delà de la lecture unique du bandeau : le nom et le logo enregistrés s'y voient aussitôt.
    void bandeauAJourAussitot()
    {
        QWidget fenetre; // avant le banc : la page, enfant de la fenêtre, part avec le banc
        BancProfil b;
        auto *bandeau = new BandeauMarque(b.coeur->api(), b.reseau, &fenetre);
        // The banner must have finished its own read before the page is opened. The new name seen
        // later can then come only from the save, not from a first read that happened to be late.
        QTRY_VERIFY(bandeau->pharmacie().has_value());
        QVERIFY(!bandeau->logoAffiche());
        QVERIFY(b.ouvrir());
        b.page->setParent(&fenetre);
        b.champ(QStringLiteral("champNom"))->setText(QStringLiteral("Pharmacie du Port II"));
        QTest::mouseClick(b.bouton(), Qt::LeftButton);
        QTRY_COMPARE(bandeau->pharmacie()->nom, QStringLiteral("Pharmacie du Port II"));
        b.fichierChoisi = b.ecrire(QStringLiteral("logo.png"), imagePng(120));
        QTest::mouseClick(b.enfant<QPushButton>(QStringLiteral("boutonChangerLogo")), Qt::LeftButton);
        // The banner showed no logo at first. It must show one after the upload without being
        // rebuilt.
        QTRY_VERIFY(bandeau->logoAffiche());
    }

    // Au clavier : le bouton, inactif le temps de l'envoi, retrouve le focus ensuite (il
    // n'atterrit pas sur un autre élément de la fenêtre, où Entrée ferait autre chose).
    void focusGardeAuClavier()
    {
        QWidget fenetre;
        // A second button that can take the focus, placed before the page. Without it, focus lost
        // by the save button would have nowhere wrong to go and the test would prove less.
        auto *avant = new QPushButton(QStringLiteral("Passer hors ligne"), &fenetre);
        auto *disposition = new QVBoxLayout(&fenetre);
        disposition->addWidget(avant);
        BancProfil b;
        QVERIFY(b.ouvrir());
        disposition->addWidget(b.page.get());
        fenetre.show();
        QVERIFY(QTest::qWaitForWindowActive(&fenetre));
        b.bouton()->setFocus();
        QTest::keyClick(b.bouton(), Qt::Key_Space);
        // The save has started and its reply is still to come, which is the moment when Qt would
        // pass the focus of a disabled button to another widget.
        QVERIFY(!b.bouton()->isEnabled());
        QVERIFY(!avant->hasFocus());
        QTRY_VERIFY(b.enregistre()->isVisible());
        // No wait here: the focus must already be back by the time the confirmation can be seen.
        QVERIFY(b.bouton()->hasFocus());
        b.page->setParent(nullptr); // la page reste au banc
    }

    // The button follows the text as it is typed, with the outer spaces left out of the count: " P
    // " counts as one character and disables it, "Pa" counts as two and enables it again.
    void nomTropCourt()
    {
        BancProfil b;
        QVERIFY(b.ouvrir());
        b.champ(QStringLiteral("champNom"))->setText(QStringLiteral(" P "));
        QVERIFY(!b.bouton()->isEnabled());
        b.champ(QStringLiteral("champNom"))->setText(QStringLiteral("Pa"));
        QVERIFY(b.bouton()->isEnabled());
    }

    void enregistrementRefuse()
    {
        BancProfil b;
        QVERIFY(b.ouvrir());
        // Set after the page has opened, so the read succeeds and the save alone is refused. The
        // server gives its message as a list, and the page must show the text inside it.
        b.monde.avant = [](const RequeteRecue &r) -> std::optional<ReponseScriptee> {
            if (r.methode == "PATCH")
                return ReponseScriptee::json(400, R"({"message":["nom trop long"]})");
            return std::nullopt;
        };
        QTest::mouseClick(b.bouton(), Qt::LeftButton);
        QTRY_VERIFY(b.message()->isVisible());
        QCOMPARE(b.message()->text(), QStringLiteral("nom trop long"));
        QVERIFY(!b.enregistre()->isVisible());
        QVERIFY(b.bouton()->isEnabled());
    }

    // Sends the same file twice. The version counts uploads and not different images, so the
    // second one still moves it from 1 to 2 and has the image fetched under a new address.
    void versionDuLogo()
    {
        BancProfil b;
        QVERIFY(b.ouvrir());
        b.fichierChoisi = b.ecrire(QStringLiteral("logo.png"), imagePng(300));
        auto *changer = b.enfant<QPushButton>(QStringLiteral("boutonChangerLogo"));
        QTest::mouseClick(changer, Qt::LeftButton);
        QTRY_COMPARE(b.page->versionLogo(), 1);
        QTRY_VERIFY(b.enfant<QLabel>(QStringLiteral("logoProfil"))->isVisible());
        // The image is displayed from the server's copy, requested under the new version, and not
        // from the file that was picked.
        QVERIFY(b.monde.requetesHorsSante().contains(QStringLiteral("GET /api/pharmacies/ph-1/logo?v=1")));
        QVERIFY(b.enregistre()->isVisible());
        QTest::mouseClick(changer, Qt::LeftButton);
        QTRY_COMPARE(b.page->versionLogo(), 2);
        QTRY_VERIFY(b.monde.requetesHorsSante().contains(QStringLiteral("GET /api/pharmacies/ph-1/logo?v=2")));
    }

    void logoRefuseAvantEnvoi_data()
    {
        QTest::addColumn<QByteArray>("contenu");
        QTest::addColumn<QString>("texte");
        QTest::newRow("pas une image") << QByteArray("%PDF-1.4 pas une image")
                                       << QStringLiteral("Ce fichier n’est pas une image (PNG ou JPG).");
        QTest::newRow("trop lourd") << QByteArray(poidsMaxLogo + 1, 'x') << QStringLiteral("Image trop lourde : 5 Mo au plus.");
    }
    void logoRefuseAvantEnvoi()
    {
        QFETCH(QByteArray, contenu);
        QFETCH(QString, texte);
        BancProfil b;
        QVERIFY(b.ouvrir());
        b.fichierChoisi = b.ecrire(QStringLiteral("logo.png"), contenu);
        QTest::mouseClick(b.enfant<QPushButton>(QStringLiteral("boutonChangerLogo")), Qt::LeftButton);
        // Compared without waiting: the file is refused during the click itself, before any
        // request could be made.
        QCOMPARE(b.messageLogo()->text(), texte);
        QVERIFY(b.messageLogo()->isVisible());
        QVERIFY(!b.message()->isVisible());
        // The absence of any POST proves that the refusal is local, and the version stays at 0
        // because no upload succeeded.
        QVERIFY(b.monde.requetesHorsSante().filter(QStringLiteral("POST")).isEmpty());
        QCOMPARE(b.page->versionLogo(), 0);
    }

    // Goes offline after a first read, saves the profile, tries to send a logo and opens the page
    // again. The two actions differ: the save is queued for later, while the logo is refused at
    // once.
    void horsLigne()
    {
        BancProfil b;
        QVERIFY(b.ouvrir()); // la pharmacie est en cache
        b.coeur->synchro().forcerHorsLigne(true);
        b.champ(QStringLiteral("champHoraires"))->setText(QStringLiteral("24h/24"));
        b.champ(QStringLiteral("champEmail"))->clear();
        QTest::mouseClick(b.bouton(), Qt::LeftButton);
        QTRY_VERIFY(b.enregistre()->isVisible());
        // The page announces a success although nothing reached the server. The change waits in
        // the outbox, where the next lines find it as a single PATCH.
        QVERIFY(b.corpsEnregistres.isEmpty());
        const QList<Operation> file = b.coeur->outbox().operationsEnAttente();
        QCOMPARE(file.size(), 1);
        QCOMPARE(file.first().methode, QStringLiteral("PATCH"));
        // L'envoi du logo est refusé hors ligne, avec le message du transport.
        b.fichierChoisi = b.ecrire(QStringLiteral("logo.png"), imagePng(50));
        QTest::mouseClick(b.enfant<QPushButton>(QStringLiteral("boutonChangerLogo")), Qt::LeftButton);
        // À côté de « Changer le logo », pas en bas de la page près d'un « Profil enregistré. » vert.
        QTRY_VERIFY(b.messageLogo()->isVisible());
        QCOMPARE(b.messageLogo()->text(), QStringLiteral("L'envoi d'une photo nécessite une connexion à Internet."));
        QVERIFY(!b.message()->isVisible());
        // The green confirmation came from the save just before. The refused upload must remove
        // it, or the page would show a success and a failure together.
        QVERIFY(!b.enregistre()->isVisible());
        auto *changer = b.enfant<QPushButton>(QStringLiteral("boutonChangerLogo"));
        // Both positions are taken in page coordinates, so the distance holds whatever containers
        // the two widgets sit in. Less than 120 pixels in height keeps the message next to its
        // button.
        QVERIFY(qAbs(b.messageLogo()->mapTo(b.page.get(), QPoint()).y() - changer->mapTo(b.page.get(), QPoint()).y()) < 120);
        QVERIFY(b.monde.requetesHorsSante().filter(QStringLiteral("POST")).isEmpty());
        QCOMPARE(b.page->versionLogo(), 0);
        // La page rouverte relit la copie hors ligne, modifiée.
        QVERIFY(b.ouvrir());
        // Still offline, so these values come from the local copy with the queued change applied:
        // the new opening hours, and an email that stays empty instead of going back to the former
        // one.
        QCOMPARE(b.champ(QStringLiteral("champHoraires"))->text(), QStringLiteral("24h/24"));
        QCOMPARE(b.champ(QStringLiteral("champEmail"))->text(), QString());
    }

    void captures()
    {
        BancProfil b;
        // Put in the record before opening, so that the page starts with a position already set.
        b.monde.pharmacie.insert(QStringLiteral("latitude"), 9.5);
        b.monde.pharmacie.insert(QStringLiteral("longitude"), -13.7);
        QVERIFY(b.ouvrir(1100));
        auto *grille = b.champ(QStringLiteral("champAutorisation"));
        // Equal heights mean that the two fields share a row, which is the wide layout. Waiting
        // for it ensures that the capture is taken once the layout has settled.
        QTRY_VERIFY(grille->mapTo(b.page.get(), QPoint()).y() == b.champ(QStringLiteral("champNom"))->mapTo(b.page.get(), QPoint()).y());
        enregistrerCapture(b.page.get(), QStringLiteral("profil-large"));
        b.page->resize(560, 900);
        // Étroit : une seule colonne, « Numéro d'autorisation » sous le nom.
        QTRY_VERIFY(grille->mapTo(b.page.get(), QPoint()).y() > b.champ(QStringLiteral("champNom"))->mapTo(b.page.get(), QPoint()).y());
        // Taken after the wait for the single column at 560 pixels, so the picture shows the
        // narrow layout and not the one before the resize.
        enregistrerCapture(b.page.get(), QStringLiteral("profil-etroit"));
    }
};

QTEST_MAIN(TestPageProfil)
#include "test_page_profil.moc"
