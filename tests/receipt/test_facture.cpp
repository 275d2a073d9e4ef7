// Factures : formats et options enregistrés, contenu d'une vente, vue à l'écran.
#include "receipt/ventes_exemple.h"
#include "sales/monde_vente.h"
#include "support/attente.h"
#include "ui/receipt/lecture_facture.h"
#include "core/storage/cles_parametres.h"
#include "core/storage/parametres.h"
#include "ui/widgets/formats.h"
#include "ui/widgets/theme.h"
#include "core/api/enregistrements_officine.h"
#include "ui/receipt/contenu_facture.h"
#include "ui/receipt/formats_facture.h"
#include "ui/receipt/vue_facture.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QTest>

using namespace cerulia;
using namespace cerulia::tests;

// Checks the path from stored settings and a sale to the invoice the user sees. Format and ticket
// options are first read back from an in-memory settings store, including malformed values and a
// failing store. Sales are then turned into a ContenuFacture whose text fields are compared one by
// one, with dosages filled in from a catalogue where needed. Finally a VueFacture is given sales
// and its labels are inspected for text, order and refresh. The metatype declared here lets
// OptionsTicket travel through the QTest data columns.
Q_DECLARE_METATYPE(cerulia::OptionsTicket)

namespace {

// Marks "nothing stored" and "optional field absent". It has to stay distinct from the empty
// string, which is a real value in several rows.
const QString aucun = QStringLiteral("<aucun>");

// Expected amounts are typed with ordinary spaces, and each one becomes U+202F, the narrow
// no-break space. Comparisons are exact, so "2 500" typed directly into a row would not match the
// displayed amount.
QString gnf(const char *chiffres)
{
    return QString::fromUtf8(chiffres).replace(QLatin1Char(' '), QChar(0x202F)) + QStringLiteral(" GNF");
}

// Lets a data row name the field it checks as text, so one test function serves the whole table.
// Lines are flattened to "label|unit price|quantity|total".
QString champ(const ContenuFacture &c, const QString &nom)
{
    // An absent optional becomes the marker, while an optional holding "" stays "". A row can
    // therefore tell a line that is not printed from one that is printed empty.
    auto ou = [](const std::optional<QString> &t) { return t ? *t : aucun; };
    if (nom == u"nomPharmacie") return c.nomPharmacie;
    if (nom == u"ligneAdresse") return c.ligneAdresse;
    if (nom == u"ligneAutorisation") return ou(c.ligneAutorisation);
    if (nom == u"numero") return c.numero;
    if (nom == u"dateHeure") return c.dateHeure;
    if (nom == u"ligneClient") return c.ligneClient;
    if (nom == u"total") return c.total;
    if (nom == u"paye") return ou(c.paye);
    if (nom == u"reste") return ou(c.reste);
    if (nom == u"ligneMode") return c.ligneMode;
    if (nom == u"recu") return ou(c.recu);
    if (nom == u"monnaie") return ou(c.monnaie);
    if (nom == u"ligne1") {
        // value(0) gives a blank line when the sale has none, so the result is "|||" rather than
        // an out-of-range read.
        const auto &l = c.lignes.value(0);
        return QStringList{l.libelle, l.prixUnitaire, l.quantite, l.total}.join(u'|');
    }
    if (nom == u"nombreLignes") return QString::number(c.lignes.size());
    // A misspelt field name in a row produces this text, so the comparison fails with a readable
    // cause.
    return QStringLiteral("champ inconnu");
}

} // namespace

// QTest pairs each slot with its _data slot and runs it once per row. The class has no fields:
// every test builds its own settings store and view, so rows and tests do not depend on one
// another.
class TestFacture : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the first test, so the views created later are all laid out under the
    // application's theme.
    void initTestCase() { appliquerTheme(*qApp); }

    void formatsDansLOrdre()
    {
        QStringList codes, libelles;
        for (const FormatFacture &f : formatsFacture()) {
            codes << f.code;
            libelles << f.libelle + QStringLiteral(" — ") + f.description;
        }
        // Comparing whole lists fixes both the set of codes and their order. QCOMPARE leaves the
        // function on a mismatch, so first() and last() below are not reached with an empty list.
        QCOMPARE(codes, (QStringList{"80mm", "58mm", "A4", "A5"}));
        QCOMPARE(libelles.first(), QStringLiteral("Ticket 80 mm — Imprimante thermique de caisse (par défaut)"));
        QCOMPARE(libelles.last(), QStringLiteral("Facture A5 — Demi-page bureautique"));
    }

    // Only the four exact codes are accepted. Anything else, including nothing at all, reads as
    // 80mm.
    void lireFormat_data()
    {
        QTest::addColumn<QString>("enregistre"); // <aucun> : rien d'enregistré
        QTest::addColumn<bool>("enPanne");
        QTest::addColumn<QString>("attendu");
        QTest::newRow("rien") << aucun << false << "80mm";
        QTest::newRow("58mm") << "58mm" << false << "58mm";
        QTest::newRow("A4") << "A4" << false << "A4";
        QTest::newRow("A5") << "A5" << false << "A5";
        QTest::newRow("A3") << "A3" << false << "80mm";
        // Matching is case-sensitive and nothing is trimmed: "a4" and " 58mm" both fall back to
        // the default.
        QTest::newRow("casse différente") << "a4" << false << "80mm";
        QTest::newRow("espace en tête") << " 58mm" << false << "80mm";
        QTest::newRow("vide") << "" << false << "80mm";
        // The stored value is a valid one here, so getting 80mm shows that the failed read itself
        // leads to the default.
        QTest::newRow("magasin en panne") << "A4" << true << "80mm";
    }

    void lireFormat()
    {
        QFETCH(QString, enregistre);
        QFETCH(bool, enPanne);
        QFETCH(QString, attendu);
        ParametresMemoire p;
        if (enregistre != aucun)
            enregistrerFormatFacture(p, enregistre);
        // Saving does not validate: "A3" is kept in the store as written, and the fallback to 80mm
        // happens only on reading. When nothing was saved, both sides are the marker.
        QCOMPARE(p.lire(QString::fromLatin1(cles::factureFormat)).value_or(aucun), enregistre); // tel quel
        // Must come after the save and the raw read, since a store in failure refuses writes with
        // an exception.
        p.definirEnPanne(enPanne);
        QCOMPARE(lireFormatFacture(p), attendu);
    }

    void lireOptions_data()
    {
        QTest::addColumn<QString>("enregistre");
        QTest::addColumn<OptionsTicket>("attendu");
        // A default-constructed value is the reference for every row where the stored text is
        // unusable. The other expected values start from the same defaults and change only what
        // the JSON sets.
        const OptionsTicket defaut;
        OptionsTicket entete;
        entete.entete = QStringLiteral("Votre santé d’abord");
        OptionsTicket complet;
        complet.entete = QStringLiteral("Slogan");
        complet.pied = QStringLiteral("Ligne 1\nLigne 2");
        complet.logoSurTicket = true;
        complet.logoDataUrl = QStringLiteral("data:image/png;base64,AAAA");
        // A footer stored as null means an empty footer, whereas a missing footer key means the
        // default one. This value covers the first case and the header-only row covers the second.
        OptionsTicket piedNul;
        piedNul.pied.clear();

        QTest::newRow("rien") << aucun << defaut;
        QTest::newRow("pas du JSON") << "{entete:" << defaut;
        // Valid JSON that is not an object is treated like unreadable text: all the defaults
        // apply.
        QTest::newRow("tableau") << "[1,2]" << defaut;
        QTest::newRow("objet vide") << "{}" << defaut;
        QTest::newRow("entête seule : pied par défaut") << R"({"entete":"Votre santé d’abord"})" << entete;
        QTest::newRow("complet")
            << R"({"entete":"Slogan","pied":"Ligne 1\nLigne 2","logoSurTicket":true,"logoDataUrl":"data:image/png;base64,AAAA"})"
            << complet;
        QTest::newRow("pied null") << R"({"pied":null})" << piedNul;
        // Each field of the wrong type keeps its own default: the text "oui" is not taken as true,
        // and the number 12 does not become a header.
        QTest::newRow("types inattendus ignorés") << R"({"logoSurTicket":"oui","entete":12,"logoDataUrl":5})" << defaut;
    }

    void lireOptions()
    {
        QFETCH(QString, enregistre);
        QFETCH(OptionsTicket, attendu);
        ParametresMemoire p;
        // The raw text is written under the key directly, without enregistrerOptionsTicket,
        // because that function could not produce the malformed rows.
        if (enregistre != aucun)
            p.ecrire(QString::fromLatin1(cles::ticketOptions), enregistre);
        const OptionsTicket lu = lireOptionsTicket(p);
        // Compared field by field so that a failure points at the field concerned.
        QCOMPARE(lu.entete, attendu.entete);
        QCOMPARE(lu.pied, attendu.pied);
        QCOMPARE(lu.logoSurTicket, attendu.logoSurTicket);
        QCOMPARE(lu.logoDataUrl, attendu.logoDataUrl);
    }

    void optionsEnPanneOuEnregistrees()
    {
        ParametresMemoire p;
        OptionsTicket o;
        o.entete = QStringLiteral("« Chez nous »");
        o.pied.clear();
        enregistrerOptionsTicket(p, o);
        // Les quatre champs sont écrits, le logo absent comme null.
        const QJsonObject stocke =
            QJsonDocument::fromJson(p.lire(QString::fromLatin1(cles::ticketOptions))->toUtf8()).object();
        // QJsonObject returns its keys sorted, so this list is alphabetical and says nothing about
        // the order of writing.
        QCOMPARE(stocke.keys(), (QStringList{"entete", "logoDataUrl", "logoSurTicket", "pied"}));
        QVERIFY(stocke.value("logoDataUrl").isNull());
        QCOMPARE(stocke.value("pied").toString(), QString());
        // The cleared footer must survive the round trip: if it were left out of the JSON, reading
        // would bring the default footer back and this equality would fail.
        QVERIFY(lireOptionsTicket(p) == o);

        // The two directions differ on failure. Reading quietly returns the defaults so an invoice
        // can still be shown, while saving throws so the caller learns that nothing was kept.
        p.definirEnPanne(true);
        QVERIFY(lireOptionsTicket(p) == OptionsTicket());
        QVERIFY_THROWS_EXCEPTION(ErreurParametres, enregistrerOptionsTicket(p, o));
        QVERIFY_THROWS_EXCEPTION(ErreurParametres, enregistrerFormatFacture(p, "A4"));
    }

    // Le contenu d'une facture selon la vente (options par défaut).
    void contenu_data()
    {
        // Each row applies its changes to the same example sale, so an empty object means the sale
        // as it stands.
        QTest::addColumn<QJsonObject>("changements"); // null : champ retiré
        QTest::addColumn<QString>("champ");
        QTest::addColumn<QString>("attendu");
        const QJsonValue retire(QJsonValue::Null);

        QTest::newRow("numéro") << QJsonObject{} << "numero" << "FACT-000123";
        // With no invoice number, the first eight characters of the sale's id stand in for it.
        QTest::newRow("sans numéro : début de l'id") << QJsonObject{{"numeroFacture", retire}} << "numero" << "9f3c2a71";
        QTest::newRow("vente hors ligne") << QJsonObject{{"numeroFacture", "HL-20251218-080509"}} << "numero"
                                          << "HL-20251218-080509";
        // The expected text comes from the formatter rather than a literal, so the row does not
        // hard-code a time zone.
        QTest::newRow("date locale") << QJsonObject{} << "dateHeure" << formaterDateHeure("2025-12-18T08:05:09.000Z");
        QTest::newRow("pharmacie") << QJsonObject{} << "nomPharmacie" << "Pharmacie du Port";
        QTest::newRow("adresse et téléphone") << QJsonObject{} << "ligneAdresse"
                                              << "Avenue de la République, Kaloum · +224 621 00 00 00";
        QTest::newRow("autorisation") << QJsonObject{} << "ligneAutorisation" << "Autorisation : AUT-2024-117";
        QTest::newRow("adresse seule")
            << QJsonObject{{"pharmacie", QJsonObject{{"nom", "P"}, {"adresse", "Dixinn"}}}} << "ligneAdresse" << "Dixinn";
        // The separator comes with the telephone, so it remains even when no address precedes it.
        QTest::newRow("téléphone seul")
            << QJsonObject{{"pharmacie", QJsonObject{{"nom", "P"}, {"telephone", "+224 1"}}}} << "ligneAdresse"
            << " · +224 1";
        QTest::newRow("sans autorisation") << QJsonObject{{"pharmacie", QJsonObject{{"nom", "P"}}}}
                                           << "ligneAutorisation" << aucun;
        QTest::newRow("sans pharmacie : nom") << QJsonObject{{"pharmacie", retire}} << "nomPharmacie" << "Pharmacie";
        QTest::newRow("sans pharmacie : adresse") << QJsonObject{{"pharmacie", retire}} << "ligneAdresse" << "";
        QTest::newRow("sans pharmacie : autorisation") << QJsonObject{{"pharmacie", retire}} << "ligneAutorisation"
                                                       << aucun;
        // Both a linked client and a typed name are present here; the linked client wins, with its
        // telephone.
        QTest::newRow("client lié, son téléphone") << QJsonObject{{"clientNom", "Autre nom"}} << "ligneClient"
                                                   << "Client : Mariama Diallo · +224 622 11 22 33";
        QTest::newRow("client lié sans téléphone")
            << QJsonObject{{"client", QJsonObject{{"id", "c2"}, {"nom", "Alpha Camara"}}}} << "ligneClient"
            << "Client : Alpha Camara";
        QTest::newRow("nom saisi, son téléphone jamais") << QJsonObject{{"client", retire}, {"clientNom", "Ibrahima"}}
                                                         << "ligneClient" << "Client : Ibrahima";
        QTest::newRow("comptoir") << QJsonObject{{"client", retire}, {"clientNom", retire}} << "ligneClient"
                                  << "Client : Comptoir";
        QTest::newRow("ligne") << QJsonObject{} << "ligne1"
                               << "Paracétamol 500 mg|" + gnf("2 500") + "|3|" + gnf("7 500");
        QTest::newRow("lignes dans l'ordre") << QJsonObject{} << "nombreLignes" << "3";
        // The total is taken from montantTotal and is not recomputed from the lines. The amount
        // 99999.50 also shows the decimal comma and the dropped trailing zero.
        QTest::newRow("total de la vente, pas des lignes") << QJsonObject{{"montantTotal", "99999.50"}} << "total"
                                                           << QString::fromUtf8("99\u202F999,5 GNF");
        QTest::newRow("crédit : payé") << QJsonObject{{"statut", "CREDIT"}, {"montantTotal", "100000.00"},
                                                      {"montantPaye", "30000.00"}}
                                       << "paye" << gnf("30 000");
        // What remains is the total less the amount paid: 100,000 - 30,000 = 70,000.
        QTest::newRow("crédit : reste") << QJsonObject{{"statut", "CREDIT"}, {"montantTotal", "100000.00"},
                                                       {"montantPaye", "30000.00"}}
                                        << "reste" << gnf("70 000");
        // A credit sale without a deposit counts as 0 paid. The line is still shown, and the whole
        // 36,500 remains due in the next row.
        QTest::newRow("crédit sans acompte : payé") << QJsonObject{{"statut", "CREDIT"}, {"montantPaye", retire}}
                                                    << "paye" << "0 GNF";
        QTest::newRow("crédit sans acompte : reste") << QJsonObject{{"statut", "CREDIT"}, {"montantPaye", retire}}
                                                     << "reste" << gnf("36 500");
        // Outside a credit sale, an amount paid in the data does not bring up the paid or
        // remaining lines.
        QTest::newRow("payée : pas de payé") << QJsonObject{{"montantPaye", "1000"}} << "paye" << aucun;
        QTest::newRow("payée : pas de reste") << QJsonObject{{"montantPaye", "1000"}} << "reste" << aucun;
        QTest::newRow("annulée : pas de reste") << QJsonObject{{"statut", "ANNULEE"}} << "reste" << aucun;
        QTest::newRow("espèces : reçu") << QJsonObject{{"montantRecu", "40000"}} << "recu" << gnf("40 000");
        // Change is the amount received less the total: 40,000 - 36,500 = 3,500.
        QTest::newRow("espèces : monnaie") << QJsonObject{{"montantRecu", "40000"}} << "monnaie" << gnf("3 500");
        // Exact payment gives a change of zero, which is displayed; it is not the same as having
        // no change line.
        QTest::newRow("espèces : reçu juste") << QJsonObject{{"montantRecu", "36500"}} << "monnaie" << "0 GNF";
        QTest::newRow("espèces : reçu inconnu") << QJsonObject{} << "recu" << aucun;
        // Receiving 30,000 for 36,500 would give negative change, so the line is absent.
        QTest::newRow("reçu sous le total : rien") << QJsonObject{{"montantRecu", "30000"}} << "monnaie" << aucun;
        QTest::newRow("carte : pas de reçu") << QJsonObject{{"modePaiement", "CARTE"}, {"montantRecu", "40000"}}
                                            << "recu" << aucun;
        // The dosage is appended to the label. The line carries no total of its own, so 2,500 is
        // the unit price times a quantity of 1.
        QTest::newRow("dosage du serveur")
            << QJsonObject{{"lignes", QJsonArray{QJsonObject{{"libelle", "Paracétamol comprimé"}, {"dosage", "1 g"},
                                                             {"prixUnitaire", "2500"}, {"quantite", 1}}}}}
            << "ligne1" << "Paracétamol comprimé 1 g|" + gnf("2 500") + "|1|" + gnf("2 500");
        QTest::newRow("mode connu") << QJsonObject{{"modePaiement", "MOBILE_MONEY"}} << "ligneMode"
                                    << "Mode de paiement : Mobile Money";
        // A payment code without a known label is shown as received, so the line is not left
        // blank.
        QTest::newRow("mode inconnu") << QJsonObject{{"modePaiement", "CHEQUE"}} << "ligneMode"
                                      << "Mode de paiement : CHEQUE";
    }

    void contenu()
    {
        QFETCH(QJsonObject, changements);
        QFETCH(QString, champ);
        QFETCH(QString, attendu);
        // The leading :: is required: the fetched variable named champ hides the function of the
        // same name.
        QCOMPARE(::champ(construireContenuFacture(vente(changements), OptionsTicket()), champ), attendu);
    }

    // Le dosage d'une ligne que le serveur n'a pas donné est pris au catalogue par son
    // produit : 500 mg et 1 g du même libellé restent distincts ; sans produit, rien ne change.
    void dosagesDuCatalogue_data()
    {
        QTest::addColumn<QJsonArray>("lignes");
        QTest::addColumn<QStringList>("libelles");
        // Extra fields are inserted over the base ones, so a row can add medicamentId or dosage
        // and could also replace a base field.
        auto ligne = [](const char *libelle, const QJsonObject &autres = {}) {
            QJsonObject l{{"libelle", libelle}, {"prixUnitaire", "1000"}, {"quantite", 1}};
            for (auto it = autres.begin(); it != autres.end(); ++it)
                l.insert(it.key(), it.value());
            return l;
        };
        // Both lines have the same label, so only the product id can tell 1 g from 500 mg.
        QTest::newRow("par le produit")
            << QJsonArray{ligne("Paracétamol comprimé", {{"medicamentId", "m1"}}),
                          ligne("Paracétamol comprimé", {{"medicamentId", "m2"}})}
            << QStringList{"Paracétamol comprimé 1 g", "Paracétamol comprimé 500 mg"};
        // The catalogue says "1 g" for m1; keeping "1000 mg" shows that a dosage already on the
        // line is not overwritten.
        QTest::newRow("celui du serveur d'abord")
            << QJsonArray{ligne("Paracétamol comprimé", {{"medicamentId", "m1"}, {"dosage", "1000 mg"}})}
            << QStringList{"Paracétamol comprimé 1000 mg"};
        QTest::newRow("ni produit ni dosage") << QJsonArray{ligne("Paracétamol comprimé")}
                                              << QStringList{"Paracétamol comprimé"};
        QTest::newRow("produit hors du catalogue") << QJsonArray{ligne("Quinine", {{"medicamentId", "m9"}})}
                                                   << QStringList{"Quinine"};
        // The label already ends with the catalogue's dosage, which must not be printed twice.
        QTest::newRow("libellé qui porte déjà son dosage")
            << QJsonArray{ligne("Paracétamol 500 mg", {{"medicamentId", "m2"}})} << QStringList{"Paracétamol 500 mg"};
    }

    void dosagesDuCatalogue()
    {
        QFETCH(QJsonArray, lignes);
        QFETCH(QStringList, libelles);
        auto produit = [](const char *id, const char *dosage) {
            Medicament m;
            m.id = QString::fromUtf8(id);
            m.libelle = QStringLiteral("Paracétamol comprimé");
            m.dosage = QString::fromUtf8(dosage);
            return m;
        };
        Vente v = vente({{"lignes", lignes}});
        // completerDosages changes the sale in place, so it has to run before the content is
        // built. All three products share one label and m0 comes first: a search by label would
        // give 250 mg, and a match by position would mix up the dosages.
        completerDosages(v, {produit("m0", "250 mg"), produit("m2", "500 mg"), produit("m1", "1 g")});
        QStringList lus;
        for (const ContenuFacture::Ligne &l : construireContenuFacture(v, OptionsTicket()).lignes)
            lus << l.libelle;
        QCOMPARE(lus, libelles);
    }

    // Réimpression (journal) : la vente relue prend au catalogue le dosage de ses lignes
    // que la plateforme ne donne pas ; un catalogue illisible n'empêche pas la facture.
    void reimpressionAvecDosages_data()
    {
        QTest::addColumn<bool>("avecProduit");
        QTest::addColumn<bool>("catalogueLisible");
        QTest::addColumn<QString>("libelle");
        QTest::newRow("produit nommé") << true << true << "Doliprane 500 mg";
        QTest::newRow("sans produit") << false << true << "Doliprane";
        QTest::newRow("catalogue illisible") << true << false << "Doliprane";
    }

    void reimpressionAvecDosages()
    {
        QFETCH(bool, avecProduit);
        QFETCH(bool, catalogueLisible);
        QFETCH(QString, libelle);
        MondeVente monde;
        // The line has no dosage, so "500 mg" can only come from the catalogue.
        QJsonObject ligne{{"id", "l1"}, {"libelle", "Doliprane"}, {"prixUnitaire", "2500"}, {"quantite", 1}};
        if (avecProduit)
            ligne.insert(QStringLiteral("medicamentId"), QStringLiteral("p1"));
        monde.ventes.insert(QStringLiteral("v-9"), QJsonObject{{"id", "v-9"}, {"numeroFacture", "FACT-9"},
                                                               {"lignes", QJsonArray{ligne}}});
        // Only the catalogue request is answered with a 500, and only in the unreadable row; other
        // requests get nullopt. The lambda captures local variables by reference, so the reading
        // must finish before this function returns.
        monde.avant = [&](const RequeteRecue &r) -> std::optional<ReponseScriptee> {
            if (!catalogueLisible && r.chemin == QLatin1String("/api/pharmacies/me/catalogue"))
                return ReponseScriptee::json(500, R"({"message":"panne"})");
            return std::nullopt;
        };
        // In the unreadable row the sale must still come back despite the catalogue error, and its
        // label then stays "Doliprane".
        const Vente v = attendre(lireVentePourFacture(monde.api(), QStringLiteral("v-9")));
        QCOMPARE(construireContenuFacture(v, OptionsTicket()).lignes.value(0).libelle, libelle);
    }

    void contenuSelonOptions_data()
    {
        QTest::addColumn<QString>("options"); // JSON enregistré, <aucun> : rien
        QTest::addColumn<bool>("logo");
        QTest::addColumn<QString>("entete");
        QTest::addColumn<QString>("pied");
        // A genuinely decodable image, so the rows that expect no logo differ from the logo row by
        // the flag or the data and not by a bad sample.
        const QString png = dataUrlPng(QSize(40, 20));
        QTest::newRow("rien d'enregistré") << aucun << false << "" << "Merci de votre visite !";
        QTest::newRow("entête seule") << R"({"entete":"Bienvenue"})" << false << "Bienvenue" << "Merci de votre visite !";
        // A logo needs both the flag and a readable embedded image; either one alone gives none,
        // without an error.
        QTest::newRow("logo demandé sans image") << R"({"logoSurTicket":true})" << false << "" << "Merci de votre visite !";
        QTest::newRow("logo") << QStringLiteral(R"({"logoSurTicket":true,"logoDataUrl":"%1"})").arg(png) << true << ""
                              << "Merci de votre visite !";
        QTest::newRow("logo non demandé") << QStringLiteral(R"({"logoSurTicket":false,"logoDataUrl":"%1"})").arg(png)
                                          << false << "" << "Merci de votre visite !";
        // A path to a file is not followed: only image data embedded in the option can become a
        // logo.
        QTest::newRow("logo qui n'est pas une image embarquée")
            << R"({"logoSurTicket":true,"logoDataUrl":"file:///etc/passwd"})" << false << "" << "Merci de votre visite !";
        QTest::newRow("logo illisible")
            << R"({"logoSurTicket":true,"logoDataUrl":"data:image/png;base64,@@@"})" << false << "" << "Merci de votre visite !";
        // An empty footer stored on purpose stays empty; the default thanks appear only when the
        // key is missing.
        QTest::newRow("pied vide") << R"({"pied":""})" << false << "" << "";
    }

    void contenuSelonOptions()
    {
        QFETCH(QString, options);
        QFETCH(bool, logo);
        QFETCH(QString, entete);
        QFETCH(QString, pied);
        ParametresMemoire p;
        if (options != aucun)
            p.ecrire(QString::fromLatin1(cles::ticketOptions), options);
        // The options go through the stored JSON and its reader, so the rows cover parsing and
        // content together.
        const ContenuFacture c = construireContenuFacture(vente(), lireOptionsTicket(p));
        QCOMPARE(!c.logo.isNull(), logo);
        QCOMPARE(c.entete, entete);
        QCOMPARE(c.pied, pied);
    }

    // Les données s'affichent telles quelles, jamais comme du balisage.
    void vueEnTexteBrut()
    {
        ParametresMemoire p;
        VueFacture vue(p);
        vue.setVente(vente({{"lignes", QJsonArray{QJsonObject{{"libelle", "<b>x</b>"}, {"prixUnitaire", "10"},
                                                              {"quantite", 1}}}},
                            {"pharmacie", QJsonObject{{"nom", "<img src=x>"}}}}));
        const QList<QLabel *> etiquettes = vue.findChildren<QLabel *>();
        QVERIFY(!etiquettes.isEmpty());
        for (const QLabel *l : etiquettes) {
            // Labels that show an image are skipped, since their text format has no effect.
            if (!l->pixmap().isNull())
                continue;
            // QLabel's default format guesses, and would render "<b>x</b>" as bold. text() returns
            // the source string either way, so the text checks below would not reveal this on
            // their own.
            QCOMPARE(l->textFormat(), Qt::PlainText);
        }
        QCOMPARE(vue.findChild<QLabel *>("factureLibelle")->text(), QStringLiteral("<b>x</b>"));
        QCOMPARE(vue.findChild<QLabel *>("factureNomPharmacie")->text(), QStringLiteral("<img src=x>"));
    }

    // Les parties à l'écran, dans l'ordre ; la tête côte à côte.
    void vueDansLOrdre()
    {
        ParametresMemoire p;
        OptionsTicket o;
        o.entete = QStringLiteral("Votre santé, notre priorité");
        o.pied = QStringLiteral("Merci de votre visite !\nÀ bientôt");
        o.logoSurTicket = true;
        o.logoDataUrl = dataUrlPng(QSize(300, 150));
        enregistrerOptionsTicket(p, o);
        VueFacture vue(p);
        // A credit sale with a deposit is needed for the paid and remaining labels to exist.
        vue.setVente(vente({{"statut", "CREDIT"}, {"modePaiement", "CREDIT"}, {"montantPaye", "10000"}}));
        vue.resize(640, 600);
        vue.show();
        // Positions are read below, so the window must be on screen and laid out first.
        QVERIFY(QTest::qWaitForWindowExposed(&vue));

        // A missing label gives -1. As precedent also starts at -1 and the comparison is strict,
        // even a missing first label fails, and the message carries its name.
        auto haut = [&](const char *nom) {
            const QLabel *l = vue.findChild<QLabel *>(nom);
            return l ? l->mapTo(&vue, QPoint(0, 0)).y() : -1;
        };
        const char *ordre[] = {"factureLogo", "factureNomPharmacie", "factureEntete", "factureAdresse",
                               "factureAutorisation", "factureClient", "factureLibelle", "factureTotal",
                               "facturePaye", "factureReste", "factureMode", "facturePied"};
        int precedent = -1;
        for (const char *nom : ordre) {
            const int y = haut(nom);
            QVERIFY2(y > precedent, nom);
            precedent = y;
        }
        // The 300 × 150 logo is brought down to a height of 64 px.
        QCOMPARE(vue.findChild<QLabel *>("factureLogo")->pixmap().height(), 64);
        const QLabel *nom = vue.findChild<QLabel *>("factureNomPharmacie");
        const QLabel *titre = vue.findChild<QLabel *>("factureTitre");
        QCOMPARE(titre->text(), QStringLiteral("FACTURE"));
        // The right edge of the name less half its width is its middle, so the title must start
        // beyond it. With a name at x = 20 and 200 wide, the limit is 220 - 100 = 120.
        QVERIFY(titre->mapTo(&vue, QPoint(0, 0)).x() > nom->mapTo(&vue, QPoint(nom->width(), 0)).x() - nom->width() / 2);
        QVERIFY(qAbs(haut("factureTitre") - haut("factureNomPharmacie")) < 10);
        QCOMPARE(vue.findChild<QLabel *>("facturePied")->text(), o.pied);

        // The screenshot is saved only when this variable names a folder; otherwise the test
        // leaves no file.
        const QString dossier = qEnvironmentVariable("CERULIA_ARTEFACTS");
        if (!dossier.isEmpty()) {
            QDir().mkpath(dossier);
            QVERIFY(vue.grab().save(dossier + QStringLiteral("/vue-facture.png")));
        }
    }

    // Les options sont relues à chaque construction de la facture.
    void vueRelitLesOptions()
    {
        ParametresMemoire p;
        VueFacture vue(p);
        // Before the first setVente the view holds no content, so callers must test contenu()
        // before using it.
        QVERIFY(!vue.contenu());
        vue.setVente(vente());
        QCOMPARE(vue.findChild<QLabel *>("facturePied")->text(), QStringLiteral("Merci de votre visite !"));
        QVERIFY(!vue.findChild<QLabel *>("factureEntete"));
        OptionsTicket o;
        o.entete = QStringLiteral("Nouveau slogan");
        o.pied.clear();
        enregistrerOptionsTicket(p, o);
        // Saving the options does not refresh the view; giving it a sale again is what makes it
        // read them.
        vue.setVente(vente());
        QCOMPARE(vue.findChild<QLabel *>("factureEntete")->text(), QStringLiteral("Nouveau slogan"));
        // The old footer must really be gone: findChild would still find a label left among the
        // children while awaiting deletion.
        QVERIFY(!vue.findChild<QLabel *>("facturePied"));
        QCOMPARE(vue.contenu()->entete, QStringLiteral("Nouveau slogan"));
    }
};

QTEST_MAIN(TestFacture)
#include "test_facture.moc"
