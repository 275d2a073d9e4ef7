// De bout en bout : chaque genre d'écriture faite en ligne, puis « Passer hors ligne » : les
// pages qu'elle change, lues du cache, montrent ce que le serveur tient (ou le message
// « pas encore ouverte »), jamais l'état d'avant l'écriture.

#include "core/api/api.h"
#include "core/api/politique_requetes.h"
#include "core/outbox/outbox.h"
#include "core/session/coeur.h"
#include "core/storage/cache_lecture.h"
#include "core/transport/connectivite.h"
#include "core/transport/erreurs.h"
#include "support/attente.h"
#include "support/serveur_demo_e2e.h"
#include "support/socle_coeur.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <functional>
#include <memory>

using namespace cerulia;
using namespace cerulia::tests;

namespace {

// Runs one test body once per kind of write against a demonstration server. For a given genre,
// ecrire() reads the pages it needs in the cache, performs the write through Api and returns the
// affected paths, each paired with a function that extracts the fields to compare. The body then
// forces the offline state, projects the cached pages, goes back online and compares them with the
// same projections of the server's answers. Server and station are created once and shared, so a
// row sees the data left by the rows before it.
const QString telephoneDemo = QStringLiteral("+224620000043");
const QString motDePasseDemo = QStringLiteral("e2e-en-ligne-43");

// Ce qu'une page montre de l'écriture : la même vue est prise sur la copie du cache et sur
// la réponse du serveur. Undefined : la chose n'y est pas.
using Vue = std::function<QJsonValue(const QJsonValue &page)>;

// One path to read twice, offline then online, with the projection applied to both answers.
// Comparing projections rather than whole pages limits the check to the fields that the write is
// expected to change.
struct PageTouchee
{
    QString chemin;
    // Called after ecrire() has returned, so it must hold its captures by value.
    Vue vue;
};

// Accepts an amount sent either as text or as a JSON number: "12000.00" and 12000 both give 12000.
// Null, a missing value or text that is not a number gives 0.
double nombre(const QJsonValue &v)
{
    return v.isString() ? v.toString().toDouble() : v.toDouble();
}

// L'élément d'id donné d'une page-liste, ou Undefined.
QJsonObject element(const QJsonValue &liste, const QString &id)
{
    // Ids are compared as text and the first match wins. A page that is not an array converts to
    // an empty one, so the loop is simply skipped.
    for (const QJsonValue &e : liste.toArray())
        if (e.toObject().value(QLatin1String("id")).toString() == id)
            return e.toObject();
    // Not found is an empty object, which callers test with isEmpty().
    return {};
}

// Quelques champs d'un objet, les montants lus comme nombres (« 12000.00 » et « 12000 »
// disent la même chose).
QJsonValue champs(const QJsonObject &objet, const QStringList &noms, const QStringList &montants = {})
{
    // An empty object means there is nothing to project. At the top level of a view, Undefined
    // makes the test skip the comparison, so the views that must notice an absence return another
    // value.
    if (objet.isEmpty())
        return QJsonValue(QJsonValue::Undefined);
    QJsonObject vue;
    // Inserting an Undefined value into a QJsonObject leaves the key out, so a field missing on
    // one side only makes the two views differ.
    for (const QString &nom : noms)
        vue.insert(nom, objet.value(nom));
    // Amounts go through nombre(), so here a missing field becomes 0 and equals a real zero.
    for (const QString &nom : montants)
        vue.insert(nom, nombre(objet.value(nom)));
    return vue;
}

Vue dansListe(const QString &id, QStringList noms, QStringList montants = {})
{
    // Captures by copy, because the id and the field lists are gone by the time the view is
    // called.
    return [=](const QJsonValue &page) {
        const QJsonObject e = element(page, id);
        // The word "absent" is used instead of Undefined so that absence gets compared: a row
        // present on the server but lacking in the cache fails, while a row gone from both sides
        // passes.
        return e.isEmpty() ? QJsonValue(QStringLiteral("absent")) : champs(e, noms, montants);
    };
}

Vue objet(QStringList noms, QStringList montants = {})
{
    // A null page becomes the text "null", a real value to compare. A cash page that is null on
    // the server must therefore be null in the cache too, instead of being skipped.
    return [=](const QJsonValue &page) {
        return page.isNull() ? QJsonValue(QStringLiteral("null")) : champs(page.toObject(), noms, montants);
    };
}

} // namespace

// Qt Test runs initTestCase(), then the test body for each row of the _data slot, then
// cleanupTestCase(). The members live through the whole run, which is why the order of the rows
// matters.
class TestE2eEcrituresEnLigne : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void pagesHorsLigneApresEcritureEnLigne_data();
    void pagesHorsLigneApresEcritureEnLigne();

private:
    // Blocks until the read policy answers and throws ErreurApi when it cannot. An online read
    // also leaves the page in the cache, so the calls below that drop the result are there for
    // that effect.
    QJsonValue lire(const QString &chemin) { return attendre(m_poste->coeur->politique().lireDonnees(chemin)); }
    QJsonArray liste(const QString &chemin) { return lire(chemin).toArray(); }
    // Un produit vendable du catalogue, différent de ceux déjà pris.
    QJsonObject produit(int rang);
    // Returns the id of the credit row, which ecrire() uses as a sale id, and not the id of the
    // client. The string is empty when no credit has at least minimum left to pay.
    QString clientAvecCredit(double minimum);
    QList<PageTouchee> ecrire(const QString &genre);

    // Declared before m_poste, so that the station is destroyed first if cleanupTestCase() has not
    // already done it.
    MondeDemo m_demo{telephoneDemo, motDePasseDemo};
    std::unique_ptr<PosteDemo> m_poste;
};

void TestE2eEcrituresEnLigne::initTestCase()
{
    QVERIFY2(m_demo.lancer(), m_demo.raison());
    // The server must be running before the station is built and connected; connecter() then
    // starts the reading ahead that the wait below relies on.
    m_poste = std::make_unique<PosteDemo>(m_demo.fichier(QStringLiteral("cerulia-local.sqlite")));
    QVERIFY2(m_demo.connecter(*m_poste), m_demo.raison());
    // La lecture d'avance de la connexion est finie quand le rapport, lu en dernier, est là.
    const QDateTime maintenant = m_poste->temps.maintenant().toUTC();
    // The path has to match the cached one to the character, hence the UTC dates and the same
    // window: 29 days back plus today makes 30 days, for example du=2031-03-01 and au=2031-03-30.
    const QString rapport = QStringLiteral("/officine/rapports?du=%1&au=%2")
                                .arg(maintenant.addDays(-29).date().toString(Qt::ISODate),
                                     maintenant.date().toString(Qt::ISODate));
    // Polls while the event loop runs, for up to 60 seconds. Without this wait, a page read ahead
    // could reach the cache in the middle of a row and blur what the write itself did to it.
    QTRY_VERIFY_WITH_TIMEOUT(m_poste->coeur->cache().lire(rapport).has_value(), 60000);
}

void TestE2eEcrituresEnLigne::cleanupTestCase()
{
    // The station goes first, while its server still answers; the server is stopped afterwards.
    m_poste.reset();
    m_demo.serveur.arreter();
}

QJsonObject TestE2eEcrituresEnLigne::produit(int rang)
{
    // Counts only eligible products: thanks to the short circuit of &&, vus++ is reached once the
    // status, stock and price tests have passed. With rang 2, the third eligible product is
    // returned.
    int vus = 0;
    // The catalogue is read again at each call, so earlier writes can shift the ranks. Products
    // differ between genres because callers pass different ranks, from 0 for the sale to 4 for the
    // adjustment.
    for (const QJsonValue &v : liste(QStringLiteral("/pharmacies/me/catalogue"))) {
        const QJsonObject p = v.toObject();
        // A stock of at least 10 leaves room for the two units sold by the sale rows.
        if (p.value(QLatin1String("statut")).toString() == QLatin1String("ACTIF")
            && p.value(QLatin1String("stock")).toInt() >= 10 && nombre(p.value(QLatin1String("prix"))) > 0
            && vus++ == rang)
            return p;
    }
    return {};
}

QString TestE2eEcrituresEnLigne::clientAvecCredit(double minimum)
{
    // Takes the first credit that fits. Rows without a client id are passed over, because the
    // callers build the client's paths from that id.
    for (const QJsonValue &v : liste(QStringLiteral("/officine/credits"))) {
        const QJsonObject c = v.toObject();
        const QString id = c.value(QLatin1String("client")).toObject().value(QLatin1String("id")).toString();
        if (!id.isEmpty() && c.value(QLatin1String("restant")).toDouble() >= minimum)
            return c.value(QLatin1String("id")).toString();
    }
    return {};
}

void TestE2eEcrituresEnLigne::pagesHorsLigneApresEcritureEnLigne_data()
{
    // The column holds the text that ecrire() compares to choose its branch, accents included. A
    // name that matches no branch yields an empty list and fails the row.
    QTest::addColumn<QString>("genre");
    // L'ordre compte : la caisse est fermée avant d'être rouverte.
    for (const char *genre : {"vente", "vente à crédit", "règlement partiel", "règlement soldant", "nouveau client",
                              "client modifié", "nouveau produit", "produit modifié", "réception", "ajustement",
                              "fournisseur", "fermeture de caisse", "ouverture de caisse", "transition de commande",
                              "profil"})
        QTest::newRow(genre) << QString::fromUtf8(genre);
}

// Each branch follows the same order: find a subject in the demonstration data, read the pages
// that would otherwise not be cached, write, then return the pages to check. Reading after the
// write would put the fresh state in the cache and prove nothing.
QList<PageTouchee> TestE2eEcrituresEnLigne::ecrire(const QString &genre)
{
    Api &api = m_poste->coeur->api();
    const QString catalogue = QStringLiteral("/pharmacies/me/catalogue");
    const QString ventes = QStringLiteral("/officine/ventes");
    const QString credits = QStringLiteral("/officine/credits");
    const QString tableau = QStringLiteral("/officine/dashboard");
    const QString caisse = QStringLiteral("/officine/caisse/courante");
    const auto fiche = [](const QString &id) { return QStringLiteral("/pharmacies/me/clients/") + id; };
    // Shared by both kinds of sale; the day's sales and the outstanding credits are the dashboard
    // figures compared.
    const Vue vueTableau = objet({QStringLiteral("ventesDuJour"), QStringLiteral("creditsEnCours")});

    if (genre == QStringLiteral("vente") || genre == QStringLiteral("vente à crédit")) {
        const bool credit = genre != QStringLiteral("vente");
        // Ranks 0 and 1 keep the two sale rows on different products as long as the eligible list
        // does not shift.
        const QJsonObject p = produit(credit ? 1 : 0);
        const QString idProduit = p.value(QLatin1String("id")).toString();
        // Needs at least one client on the server, since first() requires a non-empty array.
        const QJsonObject client = liste(QStringLiteral("/pharmacies/me/clients")).first().toObject();
        const QString idClient = client.value(QLatin1String("id")).toString();
        // This record and the filtered credit list below are opened before the sale, so that an
        // outdated copy exists and would be caught if the write failed to refresh or drop it.
        lire(fiche(idClient));
        lire(credits + QStringLiteral("?clientId=") + idClient);
        QJsonObject corps{{"lignes", QJsonArray{QJsonObject{{"medicamentId", idProduit}, {"quantite", 2}}}},
                          {"modePaiement", credit ? "CREDIT" : "ESPECES"}};
        // A down payment of 500 leaves the rest owed, and the client id says who owes it.
        if (credit) {
            corps.insert(QStringLiteral("montantPaye"), 500);
            corps.insert(QStringLiteral("clientId"), idClient);
        }
        // The id in the answer is used to find the sale in the lists and to build its own path.
        const Vente vente = attendre(api.creerVente(corps));
        QList<PageTouchee> pages{
            {catalogue, dansListe(idProduit, {QStringLiteral("stock"), QStringLiteral("statut")})},
            {ventes, dansListe(vente.id, {QStringLiteral("numeroFacture"), QStringLiteral("statut")},
                               {QStringLiteral("montantTotal"), QStringLiteral("montantPaye")})},
            {ventes + QLatin1Char('/') + vente.id,
             objet({QStringLiteral("numeroFacture"), QStringLiteral("statut")}, {QStringLiteral("montantTotal")})},
            {tableau, vueTableau},
            {caisse, objet({QStringLiteral("nombreVentes"), QStringLiteral("totalEncaisse")})},
        };
        // These pages concern the client, who is attached to the sale only when it is on credit.
        if (credit) {
            // A row of the credit list carries the id of its sale, so vente.id finds it.
            pages.append({credits, dansListe(vente.id, {QStringLiteral("restant"), QStringLiteral("statut")})});
            // The filtered list has its own path, hence its own cached copy, which can be outdated
            // even when the full list is right.
            pages.append({credits + QStringLiteral("?clientId=") + idClient,
                          dansListe(vente.id, {QStringLiteral("restant")})});
            // The sale is nested in the client's record, which dansListe() cannot reach. If the
            // sale is missing, champs() gives Undefined and the "vente" key disappears, but the
            // object around it stays defined, so the difference is still seen.
            pages.append({fiche(idClient), [id = vente.id](const QJsonValue &page) {
                              const QJsonObject f = page.toObject();
                              return QJsonValue(QJsonObject{
                                  {"du", nombre(f.value(QLatin1String("creditsEnCours")))},
                                  {"achats", nombre(f.value(QLatin1String("totalAchats")))},
                                  {"vente", champs(element(f.value(QLatin1String("ventes")), id),
                                                   {QStringLiteral("statut")}, {QStringLiteral("montantTotal")})}});
                          }});
        }
        return pages;
    }
    if (genre.startsWith(QStringLiteral("règlement"))) {
        // The partial case looks for a credit with at least 2000 left; the settling case accepts
        // any with at least 1.
        const QString idVente = clientAvecCredit(genre.endsWith(QStringLiteral("partiel")) ? 2000 : 1);
        const QJsonObject credit = element(lire(credits), idVente);
        const QString idClient = credit.value(QLatin1String("client")).toObject().value(QLatin1String("id")).toString();
        const QString creditsClient = credits + QStringLiteral("?clientId=") + idClient;
        // The three reads from here put the client's record, the client's credits and the sale's
        // detail in the cache before the payment.
        lire(fiche(idClient));
        lire(creditsClient);
        lire(ventes + QLatin1Char('/') + idVente);
        // Kept as a Montant and handed back unchanged in the settling case, so the payment equals
        // the balance exactly, without passing through a double.
        const Montant restant = Montant::lire(credit.value(QLatin1String("restant")));
        // Un règlement partiel avec des centimes, comme au guichet (6 000 → 3 999,5).
        attendre(api.reglerCredit(idVente, genre.endsWith(QStringLiteral("partiel")) ? Montant::depuisCentimes(200050) : restant));
        // Used for both the full and the filtered list. If the server drops a settled credit from
        // them, the view gives "absent" there, and a cache still showing the old row fails.
        const Vue vueCredit = dansListe(idVente, {QStringLiteral("restant"), QStringLiteral("statut")});
        return {
            {ventes, dansListe(idVente, {QStringLiteral("statut")}, {QStringLiteral("montantPaye")})},
            {ventes + QLatin1Char('/') + idVente, objet({QStringLiteral("statut")}, {QStringLiteral("montantPaye")})},
            {credits, vueCredit},
            {creditsClient, vueCredit},
            {fiche(idClient), [idVente](const QJsonValue &page) {
                 // Checks the balance owed together with the status of the paid sale, since a
                 // record could have one updated and not the other.
                 const QJsonObject f = page.toObject();
                 return QJsonValue(QJsonObject{
                     {"du", nombre(f.value(QLatin1String("creditsEnCours")))},
                     {"vente", champs(element(f.value(QLatin1String("ventes")), idVente), {QStringLiteral("statut")})}});
             }},
            {tableau, objet({QStringLiteral("creditsEnCours")})},
        };
    }
    if (genre == QStringLiteral("nouveau client")) {
        // The client's record cannot be opened beforehand, as its id is only known from this
        // answer. Offline it may thus be correct or reported as never opened; the test accepts
        // both.
        const Client c = attendre(api.creerClient(QJsonObject{{"nom", "Fanta Camara"}, {"telephone", "+224622000111"}}));
        return {{QStringLiteral("/pharmacies/me/clients"), dansListe(c.id, {QStringLiteral("nom"), QStringLiteral("telephone")})},
                {fiche(c.id), objet({QStringLiteral("nom")}, {QStringLiteral("creditsEnCours")})}};
    }
    if (genre == QStringLiteral("client modifié")) {
        // Chooses a client who owes money, so that creditsEnCours is not a trivial zero when the
        // edited record is compared.
        const QString idClient = element(lire(credits), clientAvecCredit(1))
                                     .value(QLatin1String("client")).toObject().value(QLatin1String("id")).toString();
        // Supplies the current name and at the same time caches the record that the edit must make
        // outdated. The new name extends the old one, so the two always differ.
        const QJsonObject avant = lire(fiche(idClient)).toObject();
        attendre(api.majClient(idClient, QJsonObject{{"nom", avant.value(QLatin1String("nom")).toString() + QStringLiteral(" Diallo")},
                                                     {"telephone", "+224622000222"}}));
        return {{QStringLiteral("/pharmacies/me/clients"), dansListe(idClient, {QStringLiteral("nom"), QStringLiteral("telephone")})},
                {fiche(idClient), objet({QStringLiteral("nom"), QStringLiteral("telephone")},
                                        {QStringLiteral("creditsEnCours")})}};
    }
    if (genre == QStringLiteral("nouveau produit")) {
        // The price has a fractional part and is compared through nombre(), so 7500.5 and
        // "7500.50" count as equal.
        const Medicament m = attendre(api.createMedicament(QJsonObject{{"libelle", "Zinc 20 mg"}, {"prix", 7500.5}, {"stock", 0}}));
        return {{catalogue, dansListe(m.id, {QStringLiteral("libelle"), QStringLiteral("stock"), QStringLiteral("statut")},
                                      {QStringLiteral("prix")})}};
    }
    if (genre == QStringLiteral("produit modifié")) {
        const QJsonObject p = produit(2);
        const QString id = p.value(QLatin1String("id")).toString();
        // The label is sent back as it was; the price is what changes.
        attendre(api.updateMedicament(id, QJsonObject{{"libelle", p.value(QLatin1String("libelle"))}, {"prix", 4321}}));
        return {{catalogue, dansListe(id, {QStringLiteral("libelle")}, {QStringLiteral("prix")})}};
    }
    if (genre == QStringLiteral("réception")) {
        const QJsonObject p = produit(3);
        const QString id = p.value(QLatin1String("id")).toString();
        // Same endpoint as the full lot list, but with a product filter, so both paths are
        // returned and checked separately.
        const QString lotsProduit = QStringLiteral("/officine/stock/lots?medicamentId=") + id;
        lire(lotsProduit);
        attendre(api.reception(QJsonObject{{"medicamentId", id}, {"quantite", 24}, {"numeroLot", "E2E-EN-LIGNE"},
                                           {"datePeremption", "2031-06-30"}}));
        // Les lots du produit : numéro et quantité de chacun.
        const Vue lots = [](const QJsonValue &page) {
            // Gathers each matching lot instead of stopping at the first, so a duplicate shows up.
            // With no match the view is an empty array, which is still compared with the server's.
            QJsonArray vue;
            for (const QJsonValue &l : page.toArray())
                if (l.toObject().value(QLatin1String("numeroLot")) == QLatin1String("E2E-EN-LIGNE"))
                    vue.append(champs(l.toObject(), {QStringLiteral("id"), QStringLiteral("quantite"),
                                                     QStringLiteral("datePeremption")}));
            return QJsonValue(vue);
        };
        return {{catalogue, dansListe(id, {QStringLiteral("stock"), QStringLiteral("statut")})},
                {lotsProduit, lots},
                {QStringLiteral("/officine/stock/lots"), lots}};
    }
    if (genre == QStringLiteral("ajustement")) {
        // Sets the stock to 0, the limit value, and compares the status along with the quantity in
        // case it changes too.
        const QString id = produit(4).value(QLatin1String("id")).toString();
        attendre(api.ajusterStock(QJsonObject{{"medicamentId", id}, {"nouvelleQuantite", 0}}));
        return {{catalogue, dansListe(id, {QStringLiteral("stock"), QStringLiteral("statut")})}};
    }
    if (genre == QStringLiteral("fournisseur")) {
        const Fournisseur f = attendre(api.creerFournisseur(QJsonObject{{"nom", "Laborex Guinée"}, {"telephone", "+224623000333"}}));
        return {{QStringLiteral("/officine/fournisseurs"),
                 dansListe(f.id, {QStringLiteral("nom"), QStringLiteral("telephone")})}};
    }
    if (genre == QStringLiteral("fermeture de caisse")) {
        // A null page means that no cash session is open; one is opened first so that there is
        // something to close.
        if (lire(caisse).isNull())
            attendre(api.ouvrirCaisse(10000));
        attendre(api.fermerCaisse(25000));
        // Once the session is closed the view gives "null", and a cached page still holding the
        // old session would give an object with its id.
        return {{caisse, objet({QStringLiteral("id")})}};
    }
    if (genre == QStringLiteral("ouverture de caisse")) {
        // Counts on the previous row having closed the session. Comparing the id tells the new
        // session from the closed one.
        attendre(api.ouvrirCaisse(50000));
        return {{caisse, objet({QStringLiteral("id"), QStringLiteral("nombreVentes"), QStringLiteral("totalEncaisse")},
                               {QStringLiteral("fondInitial"), QStringLiteral("totalTheorique")})}};
    }
    if (genre == QStringLiteral("transition de commande")) {
        QString id;
        // The isEmpty() test keeps the first order in preparation and ignores the later ones.
        for (const QJsonValue &c : liste(QStringLiteral("/commandes")))
            if (id.isEmpty() && c.toObject().value(QLatin1String("status")) == QLatin1String("EN_PREPARATION"))
                id = c.toObject().value(QLatin1String("id")).toString();
        // An empty list makes the row fail with a message about the demonstration data, rather
        // than sending a transition for an empty id.
        if (id.isEmpty())
            return {};
        lire(QStringLiteral("/commandes/") + id);
        attendre(api.transition(id, QStringLiteral("PRETE_RETRAIT")));
        return {{QStringLiteral("/commandes"), dansListe(id, {QStringLiteral("status")})},
                {QStringLiteral("/commandes/") + id, objet({QStringLiteral("status")})},
                {tableau, objet({QStringLiteral("commandesEnLigneEnCours"), QStringLiteral("commandesUrgentes")})}};
    }
    if (genre == QStringLiteral("profil")) {
        attendre(api.majProfil(QJsonObject{{"nom", "Pharmacie de la Corniche Nord"}, {"horaires", "7 h – 22 h"}}));
        return {{QStringLiteral("/pharmacies/me"), objet({QStringLiteral("nom"), QStringLiteral("horaires")})}};
    }
    return {};
}

void TestE2eEcrituresEnLigne::pagesHorsLigneApresEcritureEnLigne()
{
    QFETCH(QString, genre);
    Connectivite &connectivite = m_poste->coeur->connectivite();
    // A row that fails while offline leaves the function at once, with the forced state still on;
    // this resets it for the next row.
    connectivite.setForce(false);

    // État d'avant : chaque page touchée lue du serveur, donc en cache.
    QList<PageTouchee> pages = ecrire(genre);
    QVERIFY2(!pages.isEmpty(), "aucune donnée de démonstration pour ce cas");

    connectivite.setForce(true); // « Passer hors ligne »
    // Filled in step with pages: position i here is the offline view of page i, which the second
    // loop depends on.
    QList<QJsonValue> horsLigne;
    for (const PageTouchee &page : pages) {
        // Only the message for a page never opened is accepted; any other API error fails the
        // comparison in the handler.
        try {
            horsLigne.append(page.vue(lire(page.chemin)));
        } catch (const ErreurApi &e) {
            // Une page oubliée se dit honnêtement non disponible.
            QCOMPARE(e.message, QString::fromUtf8(messages::jamaisOuverte));
            // The placeholder keeps the two lists aligned and marks the page as having nothing to
            // compare.
            horsLigne.append(QJsonValue(QJsonValue::Undefined));
        }
    }
    // The write was made online and must have gone straight to the server. A queued operation
    // would mean that the pages were showing a local write instead.
    QCOMPARE(m_poste->coeur->outbox().nombreEnAttente(), 0);

    // Has to come before the reads below, otherwise the cached copy would be compared with itself.
    connectivite.setForce(false);
    for (qsizetype i = 0; i < pages.size(); ++i) {
        if (horsLigne.at(i).isUndefined())
            continue;
        const QJsonValue serveur = pages.at(i).vue(lire(pages.at(i).chemin));
        // The views are wrapped in an array for the message because a QJsonDocument holds only an
        // array or an object, while a view may be plain text such as "absent".
        QVERIFY2(horsLigne.at(i) == serveur,
                 qPrintable(pages.at(i).chemin + QStringLiteral("\n  hors ligne : ")
                            + QString::fromUtf8(QJsonDocument(QJsonArray{horsLigne.at(i)}).toJson(QJsonDocument::Compact))
                            + QStringLiteral("\n  serveur    : ")
                            + QString::fromUtf8(QJsonDocument(QJsonArray{serveur}).toJson(QJsonDocument::Compact))));
    }
}

// No widgets are used, so a QCoreApplication is enough; its event loop carries the network replies
// and the waits.
QTEST_GUILESS_MAIN(TestE2eEcrituresEnLigne)
#include "test_e2e_ecritures_en_ligne.moc"
