// File d'attente locale : mise en file, cloisonnement par compte, refus, table des ids,
// remplacement des ids locaux, avis aux abonnés, migration des anciennes ventes.
#include "monde_rejeu.h"

#include <QJsonArray>
#include "support/attente.h"

#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

using namespace cerulia;
using namespace cerulia::tests;

namespace {

// Both constants have the full local id form, off- followed by a version 4 UUID, and differ from
// each other so that a swapped substitution would be noticed.
const QString local1 = QStringLiteral("off-11111111-1111-4111-8111-111111111111");
const QString local2 = QStringLiteral("off-22222222-2222-4222-a222-222222222222");

// Keeps the order of the list, so comparing its result checks the order of the queue as well as
// its content.
QStringList chemins(const QList<Operation> &ops)
{
    QStringList r;
    for (const Operation &op : ops)
        r << op.chemin;
    return r;
}

} // namespace

// The tests share one member, a world rebuilt around each of them, and mostly follow an operation
// through its states: queued, refused, then retried or abandoned. They check what the outbox
// returns against what the database holds, under the account named in the settings.
class TestFileAttente : public QObject
{
    Q_OBJECT
    std::unique_ptr<MondeRejeu> m;

private Q_SLOTS:
    // Qt Test calls init and cleanup around each test function and each data row, so no queue,
    // refusal or clock change passes from one to the next.
    void init() { m = std::make_unique<MondeRejeu>(); }
    void cleanup() { m.reset(); }

    void miseEnFileComplete()
    {
        Operation op;
        op.cle = QStringLiteral("cle-1");
        op.methode = QStringLiteral("POST");
        op.chemin = QStringLiteral("/officine/ventes");
        op.corps = json("{'montantPaye':1500}");
        op.localId = local1;
        op.tentatives = 3; // remis à 0
        const Operation rendue = m->outbox.mettreEnFile(op);
        // 22 characters: 15 digits of milliseconds, a hyphen and a 6-digit counter.
        QCOMPARE(rendue.id.size(), 22);
        QCOMPARE(rendue.proprietaire, QStringLiteral("u1"));
        QCOMPARE(rendue.creeLe, QStringLiteral("2024-03-09T15:30:12.345Z"));
        QCOMPARE(rendue.tentatives, 0);
        // The record is looked up by the returned id, then compared whole, so a field that is
        // stored but not returned, or the reverse, makes the test fail.
        const QJsonObject stocke = *m->base->get(Magasin::Outbox, rendue.id);
        QCOMPARE(stocke, rendue.versJson());
        QCOMPARE(stocke.value(QStringLiteral("localId")).toString(), local1);

        // creeLe donné : gardé ; corps absent : absent, pas null.
        Operation sans;
        sans.methode = QStringLiteral("PATCH");
        sans.chemin = QStringLiteral("/pharmacies/me");
        sans.creeLe = QStringLiteral("2024-01-01T00:00:00.000Z");
        const Operation r2 = m->outbox.mettreEnFile(sans);
        QCOMPARE(r2.creeLe, QStringLiteral("2024-01-01T00:00:00.000Z"));
        // The raw record is inspected because an absent field and a null one could look alike once
        // turned back into an Operation.
        const QJsonObject brut = *m->base->get(Magasin::Outbox, r2.id);
        QVERIFY(!brut.contains(QStringLiteral("corps")));
        QVERIFY(!brut.contains(QStringLiteral("localId")));
        QVERIFY(!Operation::depuisJson(brut).corps.has_value());
        QCOMPARE(m->outbox.nombreEnAttente(), 2);
    }

    void cloisonnementParCompte()
    {
        // The world starts under account u1. It ends up with /a in the queue and /b among the
        // refusals.
        m->enFile(QStringLiteral("POST"), QStringLiteral("/a"));
        const Operation refusee = m->enFile(QStringLiteral("POST"), QStringLiteral("/b"));
        m->outbox.refuserOperation(refusee, 422, QStringLiteral("Non."));
        // Only the setting changes, the Outbox object stays the same, so the owner has to be
        // looked up again after the switch and not remembered from construction.
        m->parametres.ecrire(QString::fromLatin1(cles::proprietaire), QStringLiteral("u2"));
        m->enFile(QStringLiteral("POST"), QStringLiteral("/c"));
        QCOMPARE(chemins(m->outbox.operationsEnAttente()), QStringList{QStringLiteral("/c")});
        QVERIFY(m->outbox.operationsRefusees().isEmpty());
        m->parametres.ecrire(QString::fromLatin1(cles::proprietaire), QStringLiteral("u1"));
        // Back under u1, both records reappear: switching accounts hides operations and does not
        // delete them.
        QCOMPARE(chemins(m->outbox.operationsEnAttente()), QStringList{QStringLiteral("/a")});
        QCOMPARE(m->outbox.operationsRefusees().size(), 1);
    }

    void refusReessaiEtAbandon()
    {
        const Operation a = m->enFile(QStringLiteral("POST"), QStringLiteral("/a"), json("{'x':1}"), local1);
        const Operation b = m->enFile(QStringLiteral("POST"), QStringLiteral("/b"));
        // The refused copy carries 4 attempts, so that the 0 expected after the retry proves a
        // reset and not merely an untouched value.
        Operation aAvecTentatives = a;
        aAvecTentatives.tentatives = 4;
        // One minute later, so the refusal date (15:31:12) can be told from the creation date
        // (15:30:12), which must not move.
        m->moment = m->moment.addSecs(60);
        m->outbox.refuserOperation(aAvecTentatives, 503, QStringLiteral("Erreur serveur 503."));
        QCOMPARE(chemins(m->outbox.operationsEnAttente()), QStringList{QStringLiteral("/b")});
        const QList<Refus> refus = m->outbox.operationsRefusees();
        QCOMPARE(refus.size(), 1);
        // The refusal keeps the id of its operation, which is why a.id can be handed to
        // reessayerRefus below.
        QCOMPARE(refus[0].id, a.id);
        QCOMPARE(refus[0].statut, 503);
        QCOMPARE(refus[0].message, QStringLiteral("Erreur serveur 503."));
        QCOMPARE(refus[0].le, QStringLiteral("2024-03-09T15:31:12.345Z"));
        QCOMPARE(refus[0].operation.cle, a.cle);

        // Réessayé : en fin de file, même clé, même id local et même creeLe, tentatives 0.
        m->outbox.reessayerRefus(a.id);
        m->outbox.reessayerRefus(QStringLiteral("absent")); // sans effet
        const QList<Operation> file = m->outbox.operationsEnAttente();
        // /a was queued first but now comes after /b: a retry gives up its old place.
        QCOMPARE(chemins(file), (QStringList{QStringLiteral("/b"), QStringLiteral("/a")}));
        // The queue follows the ids, so going to the end means receiving a new, greater one.
        // Comparing them as text works because their parts are zero-padded to a fixed width.
        QVERIFY(file[1].id > b.id);
        QCOMPARE(file[1].cle, a.cle);
        QCOMPARE(file[1].localId, a.localId);
        QCOMPARE(file[1].creeLe, a.creeLe);
        QCOMPARE(file[1].tentatives, 0);
        QCOMPARE(file[1].corps, a.corps);
        QVERIFY(m->outbox.operationsRefusees().isEmpty());

        // file[0] is /b. Once it is refused and abandoned it is in neither list, and only the
        // retried /a remains.
        m->outbox.refuserOperation(file[0], 409, QStringLiteral("Doublon."));
        m->outbox.abandonnerRefus(file[0].id);
        QVERIFY(m->outbox.operationsRefusees().isEmpty());
        QCOMPARE(m->outbox.nombreEnAttente(), 1);
    }

    // Un enregistrement de la file devenu illisible (valeur NULL, JSON abîmé) ne rend pas
    // la file entière illisible : il part aux refus avec un message clair, et le reste de
    // la file est montré et envoyé.
    void enregistrementIllisibleMisDeCote_data()
    {
        QTest::addColumn<QByteArray>("valeur"); // vide : NULL
        QTest::newRow("valeur NULL") << QByteArray();
        // These bytes go into the column as they stand, cut in the middle of a value, so no parser
        // can complete the object.
        QTest::newRow("JSON coupé") << QByteArray("{'id':'x','methode':'PO");
    }
    void enregistrementIllisibleMisDeCote()
    {
        QFETCH(QByteArray, valeur);
        QTemporaryDir dossier;
        const QString fichier = dossier.filePath(QStringLiteral("cerulia-local.sqlite"));
        // A database on disk is needed here, since a second connection must be able to open it.
        // The outbox is therefore built by hand on this file, while owner, connectivity, clock and
        // server still come from the shared world.
        auto base = BaseLocale::ouvrirFichier(fichier);
        Outbox outbox(*base, m->proprietaire, m->connectivite, m->horloge);
        QVERIFY(m->demarrer());
        outbox.definirEnvoyeur(envoyeurTransport(*m->transport));
        // The server sees the path with its /api prefix, whereas queued operations are stored
        // without it. Answering 201 each time lets the intact operations leave the queue.
        m->serveur.programmerToujours("POST", QStringLiteral("/api/officine/ventes"), ReponseScriptee::json(201, "{}"));
        Operation op;
        op.methode = QStringLiteral("POST");
        op.chemin = QStringLiteral("/officine/ventes");
        QList<Operation> ops;
        for (int i = 0; i < 3; ++i) {
            // Distinct keys show which of the three operations survive.
            op.cle = QStringLiteral("cle-%1").arg(i);
            ops << outbox.mettreEnFile(op);
        }

        // Une seconde connexion abîme l'enregistrement du milieu.
        sqlite3 *brute = nullptr;
        // Going straight through SQLite bypasses the outbox, which would not write such a record
        // itself. The first connection stays open meanwhile, so the outbox has to cope with damage
        // that appears while it is running.
        QCOMPARE(sqlite3_open(QFile::encodeName(fichier).constData(), &brute), SQLITE_OK);
        sqlite3_stmt *maj = nullptr;
        QCOMPARE(sqlite3_prepare_v2(brute, "UPDATE outbox SET valeur = ?1 WHERE id = ?2", -1, &maj, nullptr), SQLITE_OK);
        // Only the valeur column is damaged. The id column keeps its value, so the record can
        // still be named in the refusals.
        if (valeur.isEmpty())
            sqlite3_bind_null(maj, 1);
        else
            sqlite3_bind_text(maj, 1, valeur.constData(), int(valeur.size()), SQLITE_TRANSIENT);
        // SQLITE_TRANSIENT makes SQLite take its own copy of the bytes during the bind.
        const QByteArray id = ops[1].id.toUtf8();
        sqlite3_bind_text(maj, 2, id.constData(), int(id.size()), SQLITE_TRANSIENT);
        QCOMPARE(sqlite3_step(maj), SQLITE_DONE);
        // The statement must be finalized before the close, because sqlite3_close refuses to close
        // a connection that still has one pending.
        sqlite3_finalize(maj);
        sqlite3_close(brute);

        QStringList cles;
        // The queue is read before the refusals, and cle-1 must already be missing from it while
        // its neighbours keep their order.
        for (const Operation &o : outbox.operationsEnAttente())
            cles << o.cle;
        QCOMPARE(cles, QStringList({QStringLiteral("cle-0"), QStringLiteral("cle-2")}));
        const QList<Refus> refus = outbox.operationsRefusees();
        QCOMPARE(refus.size(), 1);
        QCOMPARE(refus[0].id, ops[1].id);
        QCOMPARE(refus[0].message, QString::fromUtf8(messageOperationIllisible));
        // 0 because no server answer lies behind this refusal, unlike the 503 or 422 of the other
        // tests.
        QCOMPARE(refus[0].statut, 0);
        // The replay is asynchronous, so the test waits for its result. Two sent and none
        // remaining shows that the set-aside record neither blocks the queue nor counts as
        // pending.
        const BilanRejeu bilan = attendre(outbox.rejouerOutbox());
        QCOMPARE(bilan.envoyees, 2);
        QCOMPARE(bilan.restantes, 0);
    }

    void tableDesIds()
    {
        QVERIFY(m->outbox.lireRemap().isEmpty());
        TableRemap t{{local1, QStringLiteral("c-1")}};
        m->outbox.ecrireRemap(t);
        t.insert(local2, QStringLiteral("v-2"));
        // The second table contains the first entry again, so writing it must give two entries
        // with no duplicate or loss.
        m->outbox.ecrireRemap(t);
        QCOMPARE(m->outbox.lireRemap(), t);
        // Partagée par tous les comptes.
        m->parametres.ecrire(QString::fromLatin1(cles::proprietaire), QStringLiteral("u2"));
        QCOMPARE(m->outbox.lireRemap(), t);
    }

    // Une base d'avant garde toute la table sous une seule clé : elle reste lue, et les
    // entrées ajoutées une à une (rejeu) s'y joignent ; une réécriture entière la remplace.
    void tableDesIdsDUneBaseDAvant()
    {
        // Writes the old layout directly, one record holding the whole table, since ecrireRemap
        // would not be a faithful way to produce it.
        m->base->put(Magasin::Meta, QJsonObject{{QStringLiteral("cle"), QStringLiteral("remap")},
                                                {QStringLiteral("table"), QJsonObject{{local1, QStringLiteral("c-1")}}}});
        m->outbox.ajouterRemap(local2, QStringLiteral("v-2"));
        const TableRemap attendue{{local1, QStringLiteral("c-1")}, {local2, QStringLiteral("v-2")}};
        QCOMPARE(m->outbox.lireRemap(), attendue);
        // The static reader needs only the database, and must merge old and new entries in the
        // same way as the instance method.
        QCOMPARE(Outbox::remapDans(*m->base), attendue);
        // The new table drops local1 and changes local2 from v-2 to v-3, so both a removal and a
        // replacement are covered.
        const TableRemap seule{{local2, QStringLiteral("v-3")}};
        m->outbox.ecrireRemap(seule);
        QCOMPARE(m->outbox.lireRemap(), seule);
        // The old record has to go as well: if it stayed, the next read would merge it in again
        // and local1 would come back as c-1.
        QVERIFY(!m->base->get(Magasin::Meta, QStringLiteral("remap")));
    }

    void substitution()
    {
        const TableRemap t{{local1, QStringLiteral("c-1")}, {local2, QStringLiteral("v-2")}};
        // The id sits in the middle of the path, so the substitution must work on part of a text
        // and leave the rest alone.
        QCOMPARE(substituerIds(QStringLiteral("/officine/ventes/") + local2 + QStringLiteral("/reglement"), t),
                 QStringLiteral("/officine/ventes/v-2/reglement"));
        // One body gathers the cases: an id as a whole value, as a key, twice in the same text and
        // inside an array, next to a number, a boolean and a null that must pass through
        // unchanged.
        const QJsonObject corps{{QStringLiteral("clientId"), local1},
                                {local1, local1 + QStringLiteral(" et ") + local1},
                                {QStringLiteral("lignes"), QJsonArray{local2, 3, true, QJsonValue()}},
                                {QStringLiteral("montant"), 1500}};
        const QJsonObject attendu{{QStringLiteral("clientId"), QStringLiteral("c-1")},
                                  {local1, QStringLiteral("c-1 et c-1")}, // clé gardée
                                  {QStringLiteral("lignes"), QJsonArray{QStringLiteral("v-2"), 3, true, QJsonValue()}},
                                  {QStringLiteral("montant"), 1500}};
        QCOMPARE(substituerIds(QJsonValue(corps), t), QJsonValue(attendu));
        // A root that is neither text, object nor array comes back as it is.
        QCOMPARE(substituerIds(QJsonValue(42), t), QJsonValue(42));
    }

    void messageDeRefus_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("attendu");
        QTest::newRow("texte") << QByteArray("{'message':'Stock insuffisant'}") << "Stock insuffisant";
        // The messages of a list are joined with a single space.
        QTest::newRow("liste de deux") << QByteArray("{'message':['Déjà enregistrée','Clé réutilisée']}")
                                       << "Déjà enregistrée Clé réutilisée";
        QTest::newRow("sans message") << QByteArray("{'erreur':1}") << "";
        QTest::newRow("null") << QByteArray("null") << "";
        // A message that is not text gives an empty result. The number is not turned into "3".
        QTest::newRow("nombre") << QByteArray("{'message':3}") << "";
    }
    void messageDeRefus()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, attendu);
        QCOMPARE(messageRefus(json(data.constData())), attendu);
    }

    void avisAuxAbonnes()
    {
        int avis = 0;
        // abonnerOutbox returns the function that ends the subscription. It is kept for the last
        // step of the test.
        auto retirer = m->outbox.abonnerOutbox([&] { ++avis; });
        const Operation a = m->enFile(QStringLiteral("POST"), QStringLiteral("/a"));
        QCOMPARE(avis, 1);
        m->outbox.refuserOperation(a, 422, QString());
        m->outbox.reessayerRefus(a.id);
        // One notice for the queueing, one for the refusal, one for the retry. A refusal or a
        // retry both removes and adds a record, yet it counts once.
        QCOMPARE(avis, 3);

        // Dans une transaction englobante : l'avis attend la validation, et disparaît avec
        // une annulation.
        int avantValidation = -1;
        m->base->transaction([&] {
            m->enFile(QStringLiteral("POST"), QStringLiteral("/b"));
            // Copied inside the transaction, because after the call it would no longer be possible
            // to tell whether the notice came before or after the commit.
            avantValidation = avis;
        });
        QCOMPARE(avantValidation, 3);
        QCOMPARE(avis, 4);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, m->base->transaction([&] {
            m->enFile(QStringLiteral("POST"), QStringLiteral("/c"));
            throw std::runtime_error("panne");
        }));
        QCOMPARE(avis, 4);
        // /a after its retry and /b remain. /c went away with its transaction.
        QCOMPARE(m->outbox.nombreEnAttente(), 2);

        retirer();
        // Notifying directly shows that the callback is really gone, with no queue change
        // involved.
        m->outbox.notifierOutbox();
        QCOMPARE(avis, 4);
    }

    void migrationDesAnciennesVentes()
    {
        const QString cle = QString::fromLatin1(cles::ventesHorsLigneAnciennes);
        // The list mixes a full sale carrying display fields, a sale with no lines and an element
        // that is not an object. The text passes through json and texteJson so that the stored
        // setting is real JSON with double quotes.
        m->parametres.ecrire(cle, QString::fromUtf8(texteJson(json(
            "[{'lignes':[{'medicamentId':'m1','quantite':2,'libelle':'Doliprane','prix':'500'}],"
            "'modePaiement':'ESPECES','montantPaye':1000,'clientNom':'Awa','clientTelephone':null,"
            "'createdAt':'2023-11-02T10:00:00.000Z','total':1000},"
            "{'lignes':[],'modePaiement':'CREDIT','montantPaye':0,'createdAt':'2023-11-02T11:00:00.000Z'},"
            "'pas une vente']"))));
        int avis = 0;
        auto retirer = m->outbox.abonnerOutbox([&] { ++avis; });
        // Two out of three: the stray text is skipped and does not stop the sales before it from
        // being migrated.
        QCOMPARE(m->outbox.migrerVentesHorsLigne(m->parametres), 2);
        QVERIFY(!m->parametres.contient(cle));
        // One notice for each sale put in the queue, none for the skipped element.
        QCOMPARE(avis, 2);

        const QList<Operation> file = m->outbox.operationsEnAttente();
        QCOMPARE(file.size(), 2);
        QCOMPARE(file[0].methode, QStringLiteral("POST"));
        QCOMPARE(file[0].chemin, QStringLiteral("/officine/ventes"));
        // The date of the old sale is kept, not the moment of the migration, and the sales stay in
        // the order of the list.
        QCOMPARE(file[0].creeLe, QStringLiteral("2023-11-02T10:00:00.000Z"));
        QVERIFY(!file[0].localId);
        // A key is a UUID in text form: 32 hexadecimal digits and 4 hyphens.
        QCOMPARE(file[0].cle.size(), 36);
        QVERIFY(file[0].cle != file[1].cle);
        // Only what a sale request carries is kept: libelle, prix and total are dropped and
        // createdAt becomes effectueLe. The explicit null of clientTelephone is preserved.
        QCOMPARE(*file[0].corps, json("{'lignes':[{'medicamentId':'m1','quantite':2}],'modePaiement':'ESPECES',"
                                      "'montantPaye':1000,'clientNom':'Awa','clientTelephone':null,"
                                      "'effectueLe':'2023-11-02T10:00:00.000Z'}"));
        // Fields absent from the old sale stay absent and are not filled with null.
        QCOMPARE(*file[1].corps, json("{'lignes':[],'modePaiement':'CREDIT','montantPaye':0,"
                                      "'effectueLe':'2023-11-02T11:00:00.000Z'}"));
        // Le cache n'est pas touché.
        QVERIFY(m->base->tous(Magasin::Cache).isEmpty());
        // The key has been removed, so a second run finds nothing to queue.
        QCOMPARE(m->outbox.migrerVentesHorsLigne(m->parametres), 0);
    }

    void migrationSansRienOuIllisible_data()
    {
        QTest::addColumn<QString>("valeur");
        QTest::addColumn<bool>("cleGardee");
        // A value that cannot be read stays in the settings, so nothing is thrown away. An empty
        // list is readable and finished with, so its key is removed.
        QTest::newRow("pas du JSON") << "[{vente" << true;
        QTest::newRow("vide") << "" << true;
        QTest::newRow("liste vide") << "[]" << false;
    }
    void migrationSansRienOuIllisible()
    {
        QFETCH(QString, valeur);
        QFETCH(bool, cleGardee);
        const QString cle = QString::fromLatin1(cles::ventesHorsLigneAnciennes);
        m->parametres.ecrire(cle, valeur);
        QCOMPARE(m->outbox.migrerVentesHorsLigne(m->parametres), 0);
        QCOMPARE(m->parametres.lire(cle).has_value(), cleGardee);
        QCOMPARE(m->outbox.nombreEnAttente(), 0);
        // With the settings failing, the migration must answer 0 and let no exception out.
        m->parametres.definirEnPanne(true);
        QCOMPARE(m->outbox.migrerVentesHorsLigne(m->parametres), 0);
    }

    // Réglages qui lisent mais n'écrivent plus : la clé reste, et le démarrage suivant
    // ne remet pas les mêmes ventes en file.
    void migrationSansDoublonSiLaCleResteLa()
    {
        // Only the deletion fails: reading and writing still work in memory, which lets the test
        // place the old sales and run the migration over them twice.
        struct ReglagesFiges : ParametresMemoire
        {
            void supprimer(const QString &) override { throw ErreurParametres("lecture seule"); }
        } figes;
        const QString cle = QString::fromLatin1(cles::ventesHorsLigneAnciennes);
        // A raw literal with real double quotes, because this text does not go through the json
        // helper.
        figes.ecrire(cle, QStringLiteral(R"([{"lignes":[],"createdAt":"2023-11-02T10:00:00.000Z"}])"));
        QCOMPARE(m->outbox.migrerVentesHorsLigne(figes), 1);
        QVERIFY(figes.contient(cle));
        // The key is still there with the same sale, so the 0 cannot come from an empty setting:
        // the first run must have left a trace of its own.
        QCOMPARE(m->outbox.migrerVentesHorsLigne(figes), 0);
        QCOMPARE(m->outbox.nombreEnAttente(), 1);
    }
};

// Runs without a graphical interface but with a QCoreApplication, whose event loop the
// asynchronous replay relies on.
QTEST_GUILESS_MAIN(TestFileAttente)
#include "test_file_attente.moc"
