// Les logiques du profil et des paramètres, sans widget, et la source commune du logo de
// l'officine : ce qui part au serveur, ce qui est refusé avant, ce que devient l'état quand
// le magasin des réglages ou le serveur refuse.
#include "core/storage/parametres.h"
#include "support/monde_test.h"
#include "ui/admin/logique_parametres.h"
#include "ui/admin/logique_profil.h"
#include "ui/widgets/attente_page.h"
#include "ui/widgets/logo_officine.h"

#include <QBuffer>
#include <QImage>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTest>

using namespace cerulia;
using namespace cerulia::tests;

namespace {

// QBuffer writes straight into png, so no temporary file is needed. The format is given by name
// because a buffer has no file extension from which QImage::save could work it out.
QByteArray enPng(const QImage &image)
{
    QByteArray png;
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    image.save(&b, "PNG");
    return png;
}

// The image is one flat colour, so its encoded size stays small even at 2000 x 1000, and a pixel
// read after scaling still has a known colour.
QByteArray imagePng(int largeur, int hauteur)
{
    QImage image(largeur, hauteur, QImage::Format_ARGB32);
    image.fill(QColor(2, 128, 144));
    return enPng(image);
}

// Un logo de deux couleurs tel qu'un outil de dessin l'enregistre : PNG 1 bit à palette.
QByteArray pngAPalette()
{
    // Format_Mono holds one bit per pixel, and each bit is an index into the colour table: 0 gives
    // the teal set first in the table, 1 gives white.
    QImage image(300, 300, QImage::Format_Mono);
    image.setColorTable({QColor(2, 128, 144).rgb(), qRgb(255, 255, 255)});
    image.fill(0);
    // Draws a white band of 200 x 50 pixels (x 50 to 249, y 125 to 174) in the middle of the 300 x
    // 300 square. On an indexed image the last argument of setPixel is a table index, not a
    // colour.
    for (int y = 125; y < 175; ++y)
        for (int x = 50; x < 250; ++x)
            image.setPixel(x, y, 1);
    return enPng(image);
}

// Fills in the id, the name and the email and nothing else. The tests count on the rest keeping
// its default: profilCorpsEnvoye expects an empty address and no position from this record.
Pharmacie officine()
{
    Pharmacie p;
    p.id = QStringLiteral("ph-1");
    p.nom = QStringLiteral("Pharmacie du Port");
    p.email = QStringLiteral("ancien@pharmacie.gn");
    return p;
}

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data supplies the rows for
// the slot of the same name, which reads them with QFETCH and runs once per row.
class TestLogiquesAdministration : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Takes one LogiqueProfil through three saves: the first succeeds, the second fails, the third
    // is merely started. Each step checks what the one before must have left or cleared, so their
    // order matters.
    void profilCorpsEnvoye()
    {
        LogiqueProfil l;
        l.recevoir(officine());
        // Absents : textes vides, pas de position.
        QCOMPARE(l.formulaire().adresse, QString());
        QVERIFY(!l.formulaire().latitude);
        // The record came with an email. Clearing it here lets the test tell a field sent empty
        // from a field left out of the body.
        l.formulaire().email.clear();
        l.formulaire().nom = QStringLiteral(" Pharmacie du Port ");
        // The call does two things: it returns the JSON body to send and marks the logic as busy.
        // An empty optional means that nothing may be sent, which is what the second call gets
        // until the first one is reported as finished.
        std::optional<QJsonObject> corps = l.commencerEnregistrement();
        QVERIFY(corps);
        QVERIFY(l.occupe());
        QVERIFY(!l.commencerEnregistrement()); // un seul enregistrement à la fois
        // Comparing QJsonValue objects rather than strings is deliberate: an absent key gives an
        // undefined value, which differs from an empty string, whereas toString() would return an
        // empty text for both.
        QCOMPARE(corps->value(QStringLiteral("email")), QJsonValue(QString())); // vidé, envoyé vide
        QCOMPARE(corps->value(QStringLiteral("nom")).toString(), QStringLiteral(" Pharmacie du Port "));
        QVERIFY(!corps->contains(QStringLiteral("latitude")) && !corps->contains(QStringLiteral("longitude")));
        // Le serveur répond autre chose : la pharmacie suit, le formulaire reste tel que tapé.
        Pharmacie reponse = officine();
        reponse.nom = QStringLiteral("Pharmacie du Port");
        // The reply has the name without the outer spaces while the form still has them. That
        // difference shows which of the two copies the reply replaces.
        l.enregistrementReussi(reponse);
        QVERIFY(l.enregistre() && !l.occupe());
        QCOMPARE(l.formulaire().nom, QStringLiteral(" Pharmacie du Port "));
        QCOMPARE(l.pharmacie()->nom, QStringLiteral("Pharmacie du Port"));
        // Position posée : elle part ; le vert s'efface au début de l'enregistrement suivant.
        l.placer(9.5, -13.7);
        corps = l.commencerEnregistrement();
        QVERIFY(!l.enregistre());
        // The two coordinates differ in size and sign, so a latitude and longitude swapped on the
        // way to the body would fail here.
        QCOMPARE(corps->value(QStringLiteral("latitude")).toDouble(), 9.5);
        QCOMPARE(corps->value(QStringLiteral("longitude")).toDouble(), -13.7);
        l.enregistrementEchoue(QStringLiteral("nom trop long"));
        QCOMPARE(l.message(), QStringLiteral("nom trop long"));
        QVERIFY(!l.occupe() && !l.enregistre());
        // A failed save must leave the form ready for another try without reloading it. Starting
        // that try also clears the error, so an old refusal is not shown during the new request.
        QVERIFY(l.commencerEnregistrement());
        QVERIFY(l.message().isEmpty());
    }

    // The rows set the threshold at two characters once the outer spaces are left out: " P " is
    // three characters long and is refused, "Pa" has two and is accepted.
    void profilNomControle_data()
    {
        QTest::addColumn<QString>("nom");
        QTest::addColumn<bool>("permis");
        QTest::newRow("une lettre") << "P" << false;
        QTest::newRow("une lettre entourée d'espaces") << " P " << false;
        QTest::newRow("espaces seuls") << "    " << false;
        QTest::newRow("deux lettres") << "Pa" << true;
    }
    void profilNomControle()
    {
        QFETCH(QString, nom);
        QFETCH(bool, permis);
        LogiqueProfil l;
        l.recevoir(officine());
        l.formulaire().nom = nom;
        // peutEnregistrer and commencerEnregistrement must give the same verdict. If they drifted
        // apart, a button driven by the first could be active while the second returns no body.
        QCOMPARE(l.peutEnregistrer(), permis);
        QCOMPARE(l.commencerEnregistrement().has_value(), permis);
    }

    // ligneAttente gives the loading text from construction on, before any read is reported. A
    // failed read replaces it with the error and leaves pharmacie() empty, so a caller can tell
    // that there is nothing to edit.
    void profilLectureImpossible()
    {
        LogiqueProfil l;
        QCOMPARE(l.ligneAttente(), QStringLiteral("Chargement…"));
        l.lectureEchouee(QStringLiteral("Panne du serveur."));
        QCOMPARE(l.ligneAttente(), QStringLiteral("Panne du serveur."));
        QVERIFY(!l.pharmacie());
    }

    void profilControleDuLogo_data()
    {
        QTest::addColumn<QByteArray>("contenu"); // vide : aucun fichier
        QTest::addColumn<QString>("message"); // vide : accepté
        QTest::newRow("image PNG") << imagePng(64, 64) << QString();
        QTest::newRow("pas une image") << QByteArray("%PDF-1.4 pas une image")
                                       << QStringLiteral("Ce fichier n’est pas une image (PNG ou JPG).");
        // One byte over the limit is the smallest file to refuse. Its content is not an image
        // either, so the expected message also fixes the order of the checks: weight comes before
        // format.
        QTest::newRow("trop lourd") << QByteArray(poidsMaxLogo + 1, 'x') << QStringLiteral("Image trop lourde : 5 Mo au plus.");
        QTest::newRow("fichier absent") << QByteArray() << QStringLiteral("Fichier illisible.");
    }
    void profilControleDuLogo()
    {
        QFETCH(QByteArray, contenu);
        QFETCH(QString, message);
        QTemporaryDir dossier;
        // Every row uses the same .png name, including the one that holds PDF text. The verdict
        // therefore has to come from the bytes and not from the extension.
        const QString chemin = dossier.filePath(QStringLiteral("logo.png"));
        if (!contenu.isEmpty()) {
            // The file lives in this inner block so that its destructor flushes and closes it
            // before controlerLogo opens the same path.
            QFile f(chemin);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(contenu);
        }
        LogiqueProfil l;
        l.recevoir(officine());
        const std::optional<FichierEnvoye> fichier = l.controlerLogo(chemin);
        QCOMPARE(l.messageLogo(), message);
        // A file is returned exactly when there is no message, so a caller may test either one.
        QCOMPARE(fichier.has_value(), message.isEmpty());
        if (fichier) {
            QCOMPARE(fichier->nom, QStringLiteral("logo.png"));
            QCOMPARE(fichier->typeMedia, QStringLiteral("image/png")); // d'après le contenu
            QCOMPARE(fichier->donnees, contenu);
            // Pendant un envoi, un autre fichier n'est même pas lu.
            l.commencerEnvoiLogo();
            // The same path was accepted a moment ago, so the refusal can come only from the
            // upload in progress.
            QVERIFY(!l.controlerLogo(chemin));
        }
        QVERIFY(!l.enregistre());
    }

    // The version is a counter put in the query of the logo address. Each accepted upload changes
    // the address, so an image kept under the old address is not taken for the new one.
    void profilVersionDuLogo()
    {
        LogiqueProfil l;
        l.recevoir(officine());
        const QString url = QStringLiteral("http://h/api/pharmacies/ph-1/logo");
        QCOMPARE(l.adresseLogo(url), url + QStringLiteral("?v=0"));
        l.commencerEnvoiLogo();
        // The profile form and the logo share one busy state: while the logo is being sent,
        // neither another logo nor a save of the form may start.
        QVERIFY(l.occupe() && !l.peutChangerLogo() && !l.peutEnregistrer());
        l.logoEnvoye();
        QCOMPARE(l.adresseLogo(url), url + QStringLiteral("?v=1"));
        QVERIFY(l.enregistre() && !l.occupe());
        // Un échec n'avance pas la version et retire le vert d'avant.
        l.commencerEnvoiLogo();
        l.envoiLogoEchoue(QStringLiteral("L'envoi d'une photo nécessite une connexion à Internet."));
        QCOMPARE(l.versionLogo(), 1);
        QVERIFY(!l.enregistre() && !l.occupe());
        QVERIFY(l.message().isEmpty()); // dit à côté du bouton du logo, pas en bas
        QVERIFY(!l.messageLogo().isEmpty());
        l.commencerEnvoiLogo();
        QVERIFY(l.messageLogo().isEmpty());
        l.logoEnvoye();
        // Three uploads were started and two succeeded, so the count goes 0, 1, 1, 2. The failed
        // one leaves no gap.
        QCOMPARE(l.adresseLogo(url), url + QStringLiteral("?v=2"));
    }

    // Breaks the store, tries a format and then a logo, and repairs it. The rule checked
    // throughout is that the state in memory does not run ahead of the store: a value that could
    // not be written is not kept.
    void parametresMagasinEnPanne()
    {
        ParametresMemoire magasin;
        LogiqueParametres l(magasin);
        QCOMPARE(l.format(), QStringLiteral("80mm"));
        QCOMPARE(l.options().pied, QStringLiteral("Merci de votre visite !"));
        magasin.definirEnPanne(true);
        // Taken before the refused choice, to show first that a failure leaves the preview alone,
        // and at the end that successful writes do refresh it.
        const int version = l.versionApercu();
        // Format refusé : rien ne change, l'aperçu reste.
        QVERIFY(!l.choisirFormat(QStringLiteral("58mm")));
        QCOMPARE(l.format(), QStringLiteral("80mm"));
        QCOMPARE(l.versionApercu(), version);
        QVERIFY(!l.message().isEmpty());
        // Logo reçu mais non enregistré : les options restent celles d'avant.
        l.commencerRecuperationLogo();
        QVERIFY(l.message().isEmpty() && l.recuperationLogo());
        // The result says whether the logo was stored, not whether it was received. The retrieval
        // is over in both cases, so recuperationLogo() must fall back to false even when the write
        // fails.
        QVERIFY(!l.logoRecupere(QStringLiteral("data:image/png;base64,AAAA")));
        QVERIFY(!l.recuperationLogo());
        QVERIFY(!l.options().logoSurTicket && !l.options().logoDataUrl);
        QVERIFY(!l.message().isEmpty());
        // Le magasin revient : le message part au premier enregistrement réussi.
        magasin.definirEnPanne(false);
        l.modifierTextes(QStringLiteral("  Votre santé "), QStringLiteral("Merci !"));
        QVERIFY(l.message().isEmpty());
        // Reads the store again instead of asking l, which proves that the text was written, with
        // its outer spaces.
        QCOMPARE(lireOptionsTicket(magasin).entete, QStringLiteral("  Votre santé "));
        QVERIFY(l.choisirFormat(QStringLiteral("A4")));
        QCOMPARE(lireFormatFacture(magasin), QStringLiteral("A4"));
        QVERIFY(l.versionApercu() > version);
    }

    void parametresLogoRetireGardeSaCopie()
    {
        ParametresMemoire magasin;
        LogiqueParametres l(magasin);
        l.commencerRecuperationLogo();
        QCOMPARE(l.noteLogo(), QStringLiteral("Récupération du logo…"));
        QVERIFY(l.logoRecupere(QStringLiteral("data:image/png;base64,AAAA")));
        QCOMPARE(l.noteLogo(), QStringLiteral("Utilise le logo de l'onglet Profil, en haut du ticket."));
        l.retirerLogo();
        // Removing the logo switches off the flag and leaves the image in place. Both are read
        // back from the store, so the test covers what a later start would find.
        const OptionsTicket stockees = lireOptionsTicket(magasin);
        QVERIFY(!stockees.logoSurTicket);
        QCOMPARE(stockees.logoDataUrl, std::optional<QString>(QStringLiteral("data:image/png;base64,AAAA")));
        // Un échec de récupération laisse la case décochée, avec son message.
        l.commencerRecuperationLogo();
        l.recuperationLogoEchouee(texteLogoIntrouvable);
        QVERIFY(!l.recuperationLogo() && !l.options().logoSurTicket);
        QCOMPARE(l.message(), texteLogoIntrouvable);
    }

    // An empty message stands for a successful read, and the size is compared for those rows
    // alone. Refused rows therefore carry an empty QSize.
    void sourceDuLogo_data()
    {
        QTest::addColumn<QByteArray>("logo"); // vide : 404
        QTest::addColumn<QString>("message"); // vide : lu
        QTest::addColumn<QSize>("taille");
        QTest::newRow("pas de logo") << QByteArray() << texteLogoIntrouvable << QSize();
        QTest::newRow("pas une image") << QByteArray("<html>pas une image</html>") << texteLogoIntrouvable << QSize();
        QTest::newRow("plus lourd qu'un envoi accepté") << QByteArray(plafondLogoOfficine + 1, 'x') << texteLogoTropLourd
                                                        << QSize();
        QTest::newRow("petite image, telle quelle") << imagePng(64, 32) << QString() << QSize(64, 32);
        QTest::newRow("PNG à palette de deux couleurs") << pngAPalette() << QString() << QSize(300, 300);
        // Une grande image n'est jamais tenue entière : décodée réduite, proportions gardées.
        QTest::newRow("grande image, réduite") << imagePng(2000, 1000) << QString() << QSize(512, 256);
    }
    // Reads the logo over HTTP from the test server. Images of 64 x 32 and 300 x 300 keep their
    // size, while 2000 x 1000 becomes 512 x 256: 512 / 2000 = 0.256, and 1000 x 0.256 = 256.
    void sourceDuLogo()
    {
        QFETCH(QByteArray, logo);
        QFETCH(QString, message);
        QFETCH(QSize, taille);
        MondeTest monde;
        monde.logo = logo;
        QNetworkAccessManager reseau;
        QObject garde;
        std::optional<Issue<QImage>> lu;
        // The lambda captures nothing on purpose. The closure is a temporary that is gone once
        // this statement ends, while the suspended coroutine goes on; its parameters are kept in
        // the coroutine frame. The address is passed by value because its argument is a temporary
        // too.
        [](auto &lu, QObject &garde, QNetworkAccessManager &reseau, QString adresse) -> QCoro::Task<void> {
            lu = co_await dans(&garde, lireLogoOfficine(reseau, adresse));
        }(lu, garde, reseau, monde.adresse() + QStringLiteral("/pharmacies/ph-1/logo"));
        // The coroutine needs the event loop to receive its reply, and this macro runs the loop
        // while it waits. An empty lu means no answer yet, which is distinct from an answer that
        // reports a failure.
        QTRY_VERIFY(lu.has_value());
        QCOMPARE(lu->reussie(), message.isEmpty());
        if (lu->reussie())
            QCOMPARE((*lu)->size(), taille);
        else
            QCOMPARE(lu->message(), message);
        // Une image à palette (un logo de deux couleurs) garde ses couleurs dans le carré.
        if (lu->reussie()) {
            // On an 80-pixel square, pixel (20, 20) corresponds to about (75, 75) in the 300-pixel
            // palette image. That is above the white band, which starts at y 125, so the teal must
            // come out unchanged.
            const QImage carre = carreArrondi(**lu, 80, 12, Qt::white, 1.0).toImage();
            QCOMPARE(carre.pixelColor(20, 20), QColor(2, 128, 144));
        }
        // Une simple image : sans jeton.
        QVERIFY(!monde.serveur.requetes().isEmpty());
        QVERIFY(!monde.serveur.requetes().last().aEntete("Authorization"));
    }
};

// QTEST_MAIN provides main() and the application object. The .moc include after it is needed
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestLogiquesAdministration)
#include "test_logiques_administration.moc"
