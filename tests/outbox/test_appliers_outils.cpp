// Lecture des nombres, forme décimale courte, numéro de facture hors ligne, table des
// applicateurs et correctifs des pages-listes.

#include "monde_hors_ligne.h"

#include <QRegularExpression>
#include <QTest>

#include <ctime>

using namespace cerulia;
using namespace cerulia::tests;

// Checks the helpers behind the appliers: reading numbers, writing decimals, numbering invoices,
// matching routes and patching cached lists. Number helpers are called directly; invoice numbers
// and the route table are also checked through appliquer, so that helper and write must agree. Qt
// Test feeds each test from the method of the same name ending in _data, one run per row. The time
// zone is shared by the whole process: numeroFactureLocal sets it for each row and cleanupTestCase
// removes it.
class TestAppliersOutils : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this once, after the last test. Removing TZ is not enough by itself: tzset
    // makes the C library read the variable again.
    void cleanupTestCase()
    {
        qunsetenv("TZ");
        tzset();
    }

    void lectureNombre_data()
    {
        // A value that cannot be read gives 0 and no error, so callers can add up fields without
        // checking them first.
        QTest::addColumn<QJsonValue>("valeur");
        QTest::addColumn<double>("attendu");
        QTest::newRow("nombre") << QJsonValue(12.5) << 12.5;
        QTest::newRow("texte décimal") << QJsonValue(QStringLiteral("1500.25")) << 1500.25;
        QTest::newRow("texte entier blanc autour") << QJsonValue(QStringLiteral(" 42 ")) << 42.0;
        QTest::newRow("texte négatif") << QJsonValue(QStringLiteral("-3")) << -3.0;
        QTest::newRow("texte vide") << QJsonValue(QString()) << 0.0;
        // The comma is not taken as a decimal sign, and the readable start is not kept either: the
        // result is 0, not 12.5 or 12.
        QTest::newRow("virgule française") << QJsonValue(QStringLiteral("12,5")) << 0.0;
        QTest::newRow("texte quelconque") << QJsonValue(QStringLiteral("abc")) << 0.0;
        // Qt's own text conversion accepts "nan" and "inf" as numbers, so they have to be turned
        // away separately. One NaN in a sum would make the whole total NaN.
        QTest::newRow("nan n'est pas un montant") << QJsonValue(QStringLiteral("nan")) << 0.0;
        QTest::newRow("inf n'est pas un montant") << QJsonValue(QStringLiteral("inf")) << 0.0;
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << 0.0;
        // Undefined is what a QJsonObject gives for a missing key, so an absent field counts as 0.
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << 0.0;
        QTest::newRow("objet") << QJsonValue(QJsonObject{}) << 0.0;
        // A boolean is converted rather than refused: true counts as 1, unlike objects and null.
        QTest::newRow("vrai") << QJsonValue(true) << 1.0;
    }
    void lectureNombre()
    {
        QFETCH(QJsonValue, valeur);
        QFETCH(double, attendu);
        // QCOMPARE allows a tiny relative difference between doubles, but none against 0, so the
        // rows expecting 0.0 are exact.
        QCOMPARE(enNombre(valeur), attendu);
    }

    void formeDecimale_data()
    {
        QTest::addColumn<double>("nombre");
        QTest::addColumn<QString>("attendu");
        QTest::newRow("entier") << 1500.0 << "1500";
        QTest::newRow("zéro") << 0.0 << "0";
        // Minus zero equals zero when compared but keeps its sign when printed, so it needs its
        // own row to rule out "-0".
        QTest::newRow("moins zéro") << -0.0 << "0";
        QTest::newRow("décimales sans zéro final") << 12.50 << "12.5";
        // Qt's default format keeps six significant digits and would give 1.23457e+11 here.
        QTest::newRow("grand entier sans exposant ni séparateur") << 123456789012.0 << "123456789012";
        QTest::newRow("négatif") << -250.75 << "-250.75";
        QTest::newRow("petit") << 0.001 << "0.001";
    }
    void formeDecimale()
    {
        QFETCH(double, nombre);
        QFETCH(QString, attendu);
        QCOMPARE(texteDecimal(nombre), attendu);
    }

    // L'heure du numéro est l'heure locale du poste ; createdAt reste en UTC.
    void numeroFactureLocal_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<QString>("attendu");
        // 23:00:05 UTC is late enough for a zone to the east to be on the next day. Lagos, one
        // hour ahead, reads 00:00:05 on 10 March; Tokyo, nine hours ahead, reads 08:00:05; Conakry
        // stays on 9 March.
        const QDateTime veilleUtc(QDate(2024, 3, 9), QTime(23, 0, 5), Qt::UTC);
        QTest::newRow("Conakry, UTC+0") << QByteArray("Africa/Conakry") << veilleUtc << "HL-20240309-230005";
        QTest::newRow("Lagos, juste après minuit local") << QByteArray("Africa/Lagos") << veilleUtc
                                                         << "HL-20240310-000005";
        QTest::newRow("Tokyo, lendemain") << QByteArray("Asia/Tokyo") << veilleUtc << "HL-20240310-080005";
        // Midnight on 1 January checks that month, day and time keep their leading zeros.
        QTest::newRow("Conakry, minuit") << QByteArray("Africa/Conakry")
                                         << QDateTime(QDate(2024, 1, 1), QTime(0, 0, 0), Qt::UTC)
                                         << "HL-20240101-000000";
    }
    void numeroFactureLocal()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDateTime, moment);
        QFETCH(QString, attendu);
        // The zone must be in place before any local time is computed. All rows run in one
        // process, so each sets its own and tzset makes it take effect.
        qputenv("TZ", zone);
        tzset();
        QCOMPARE(numeroFactureHorsLigne(moment), attendu);

        // Même chose à travers la vente : numéro local, createdAt UTC.
        MondeHorsLigne monde;
        // The world's clock gets the same moment, so the number made by the sale can be compared
        // with the one from the direct call.
        monde.moment = moment;
        const auto vente = monde.appliquer("POST", "/officine/ventes", "{'lignes':[],'modePaiement':'ESPECES'}");
        QVERIFY(vente);
        QCOMPARE(vente->reponse[QLatin1String("numeroFacture")].toString(), attendu);
        const QJsonObject detail = monde.page("/officine/ventes/" + *vente->localId).toObject();
        // For Tokyo the number says 10 March at 08:00:05 while createdAt stays on 9 March at
        // 23:00:05 UTC.
        QCOMPARE(detail[QLatin1String("createdAt")].toString(), horodatageIso(moment));
        // The expected value above comes from a helper, so the final Z, which marks UTC, is
        // checked by itself.
        QVERIFY(detail[QLatin1String("createdAt")].toString().endsWith(QLatin1Char('Z')));
    }

    // Méthode et chemin entier (sans requête) ; seules les créations rendent leur id local.
    void tableDesApplicateurs_data()
    {
        // cree only counts when applique is true: the test returns early for a route without an
        // applier.
        QTest::addColumn<QString>("methode");
        QTest::addColumn<QString>("chemin");
        QTest::addColumn<bool>("applique");
        QTest::addColumn<bool>("cree");
        QTest::newRow("vente") << "POST" << "/officine/ventes" << true << true;
        QTest::newRow("vente, requête ôtée") << "POST" << "/officine/ventes?x=1" << true << true;
        QTest::newRow("règlement") << "POST" << "/officine/ventes/v1/reglement" << true << false;
        // A sale made offline can be settled before it is sent, so its local id must fit the
        // variable segment like a server id.
        QTest::newRow("règlement d'une vente locale")
            << "POST" << "/officine/ventes/off-0f8fad5b-d9cb-469f-a165-70867728950e/reglement" << true << false;
        // An empty segment is not an id, so the variable part needs at least one character.
        QTest::newRow("règlement sans id") << "POST" << "/officine/ventes//reglement" << false << false;
        QTest::newRow("nouveau client") << "POST" << "/pharmacies/me/clients" << true << true;
        QTest::newRow("client modifié") << "PATCH" << "/pharmacies/me/clients/c1" << true << false;
        // The variable part covers a single segment and does not run over the next slash.
        QTest::newRow("client, deux segments") << "PATCH" << "/pharmacies/me/clients/c1/x" << false << false;
        QTest::newRow("nouveau produit") << "POST" << "/pharmacies/me/catalogue" << true << true;
        QTest::newRow("produit modifié") << "PATCH" << "/pharmacies/me/catalogue/p1" << true << false;
        QTest::newRow("photo de produit") << "POST" << "/pharmacies/me/catalogue/p1/photo" << false << false;
        QTest::newRow("réception") << "POST" << "/officine/stock/reception" << true << true;
        QTest::newRow("ajustement") << "POST" << "/officine/stock/ajustement" << true << true;
        QTest::newRow("ouverture de caisse") << "POST" << "/officine/caisse/ouvrir" << true << true;
        // Opening the till gives a new local id, closing it does not.
        QTest::newRow("fermeture de caisse") << "POST" << "/officine/caisse/fermer" << true << false;
        QTest::newRow("nouveau fournisseur") << "POST" << "/officine/fournisseurs" << true << true;
        QTest::newRow("profil") << "PATCH" << "/pharmacies/me" << true << false;
        // The same path has an applier under PATCH, so the method is part of the match.
        QTest::newRow("profil en POST") << "POST" << "/pharmacies/me" << false << false;
        QTest::newRow("vente en PATCH") << "PATCH" << "/officine/ventes" << false << false;
        QTest::newRow("barre finale") << "POST" << "/officine/ventes/" << false << false;
        QTest::newRow("statut de commande") << "PATCH" << "/commandes/k1/statut" << false << false;
        QTest::newRow("logo") << "POST" << "/pharmacies/me/logo" << false << false;
    }
    void tableDesApplicateurs()
    {
        QFETCH(QString, methode);
        QFETCH(QString, chemin);
        QFETCH(bool, applique);
        QFETCH(bool, cree);
        MondeHorsLigne monde;
        // The direct question and the real attempt below must give the same answer for each route.
        QCOMPARE(aApplicateurHorsLigne(methode, chemin), applique);
        // The body is empty and no page is cached, so each applier must still return a result
        // without any field or list to work from.
        const auto resultat = monde.appliquer(methode, chemin, "{}");
        QCOMPARE(resultat.has_value(), applique);
        if (!resultat)
            return;
        QCOMPARE(resultat->localId.has_value(), cree);
        if (cree) {
            // static keeps one compiled pattern for all rows. After the off- prefix comes a
            // version 4 UUID, hence the fixed 4 and the [89ab].
            static const QRegularExpression idLocal(
                QStringLiteral("^off-[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
            QVERIFY2(idLocal.match(*resultat->localId).hasMatch(), qPrintable(*resultat->localId));
        }
    }

    // Le segment variable est passé à l'applicateur, sans la requête.
    void parametreDuChemin()
    {
        MondeHorsLigne monde;
        // c42 is in no cached page, so the id in the response can only come from the path. If the
        // query were left on, it would read "c42?vue=1".
        const auto resultat = monde.appliquer("PATCH", "/pharmacies/me/clients/c42?vue=1", "{'nom':'Awa'}");
        QVERIFY(resultat);
        QCOMPARE(resultat->reponse[QLatin1String("id")].toString(), QStringLiteral("c42"));
    }

    void patcherListesLaisseLeReste()
    {
        MondeHorsLigne monde;
        // The first two pages share one path, with and without a query. creditsResume merely
        // begins with the same letters, so a plain prefix test would wrongly pick it up.
        monde.mettre("/officine/credits", "[{'id':'a'}]");
        monde.mettre("/officine/credits?clientId=c1", "[]");
        monde.mettre("/officine/creditsResume", "{'total':3}");
        monde.mettre("/officine/ventes", "[{'id':'v'}]");
        // Même chemin pour un autre compte : jamais touché.
        monde.parametres.ecrire(QString::fromLatin1(cles::proprietaire), QStringLiteral("u2"));
        monde.mettre("/officine/credits", "[{'id':'autre'}]");
        monde.parametres.ecrire(QString::fromLatin1(cles::proprietaire), QStringLiteral("u1"));

        QStringList vus;
        // The callback gets the list and its full path, and the list it returns becomes the page.
        // The added 'x' marks the pages it went through.
        const int n = patcherListes(monde.cache, "/officine/credits", [&](QJsonArray liste, const QString &chemin) {
            vus << chemin;
            liste.append(QStringLiteral("x"));
            return liste;
        });
        // The result counts the patched pages, not the entries in them.
        QCOMPARE(n, 2);
        // Sorted because the order in which pages are visited is not part of what is checked.
        vus.sort();
        QCOMPARE(vus, (QStringList{"/officine/credits", "/officine/credits?clientId=c1"}));
        QCOMPARE(monde.page("/officine/credits"), j("[{'id':'a'},'x']"));
        QCOMPARE(monde.page("/officine/creditsResume"), j("{'total':3}"));
        QCOMPARE(monde.page("/officine/ventes"), j("[{'id':'v'}]"));
        // page reads for the current account, so u2's list can only be checked after switching to
        // it.
        monde.parametres.ecrire(QString::fromLatin1(cles::proprietaire), QStringLiteral("u2"));
        QCOMPARE(monde.page("/officine/credits"), j("[{'id':'autre'}]"));
    }
};

QTEST_GUILESS_MAIN(TestAppliersOutils)
#include "test_appliers_outils.moc"
