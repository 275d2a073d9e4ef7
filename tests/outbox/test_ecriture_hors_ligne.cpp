// Écriture hors ligne : effet en cache et mise en file dans une seule transaction.

#include "monde_hors_ligne.h"

#include <QDateTime>
#include <QTest>

using namespace cerulia;
using namespace cerulia::tests;

namespace {

// Toutes les pages que les applicateurs touchent, pour que chaque écriture fasse
// plusieurs correctifs.
void amorcer(MondeHorsLigne &monde)
{
    // The seeded pages refer to one another: product p1 costs 1000 with 5 in stock, customer c1 is
    // Mariama, and sale v1 is a credit of 3000 with nothing paid. Keep the ids in step, because
    // the scenarios below name p1, c1, v1 and f1.
    monde.mettre("/pharmacies/me", "{'id':'ph','nom':'Pharmacie du Port'}");
    monde.mettre("/pharmacies/me/catalogue", "[{'id':'p1','libelle':'A','prix':'1000','stock':5,'statut':'ACTIF'}]");
    monde.mettre("/pharmacies/me/clients", "[{'id':'c1','nom':'Mariama'}]");
    // A filtered list is a page of its own, stored under its full path with the query, so an
    // effect on customers has more than one page to correct.
    monde.mettre("/pharmacies/me/clients?q=ma", "[{'id':'c1','nom':'Mariama'}]");
    monde.mettre("/pharmacies/me/clients/c1", "{'id':'c1','nom':'Mariama','ventes':[]}");
    monde.mettre("/officine/ventes", "[{'id':'v1','montantTotal':'3000','montantPaye':'0','statut':'CREDIT'}]");
    monde.mettre("/officine/ventes/v1", "{'id':'v1','montantTotal':'3000','montantPaye':'0','statut':'CREDIT'}");
    // The balance due is 3000 - 0 = 3000, and the dashboard's creditsEnCours below repeats that
    // figure.
    monde.mettre("/officine/credits", "[{'id':'v1','montantTotal':'3000','montantPaye':'0','restant':3000}]");
    monde.mettre("/officine/credits?clientId=c1", "[{'id':'v1','montantTotal':'3000','montantPaye':'0','restant':3000}]");
    monde.mettre("/officine/dashboard", "{'ventesDuJour':{'total':0,'nombre':0},'creditsEnCours':3000}");
    monde.mettre("/officine/caisse/courante", "{'id':'k','fondInitial':'0','nombreVentes':0,'totalEncaisse':0,'totalTheorique':0}");
    monde.mettre("/officine/stock/lots", "[]");
    monde.mettre("/officine/stock/lots?medicamentId=p1", "[]");
    monde.mettre("/officine/fournisseurs", "[{'id':'f1','nom':'Ubipharm'}]");
}

// Tout le contenu de la base, pour comparer avant et après.
QByteArray instantane(BaseLocale &base)
{
    // Entries are joined in the order the database returns them, one per line, so two snapshots
    // are equal only if content and order both match. Refusals and metadata are included so that a
    // stray write outside the cache and the queue shows up too.
    QByteArray texte;
    for (Magasin m : {Magasin::Cache, Magasin::Outbox, Magasin::Echecs, Magasin::Meta})
        for (const QJsonObject &e : base.tous(m))
            texte += texteJson(e) + '\n';
    return texte;
}

// Declares the columns as well as the rows, so it must be called from a _data function, the only
// place where Qt Test accepts them. The column types have to match the QFETCH types of the test
// exactly.
void scenarios()
{
    QTest::addColumn<QString>("methode");
    QTest::addColumn<QString>("chemin");
    QTest::addColumn<QJsonValue>("corps");
    // Two units at 1000 make 2000, of which 500 is paid, so 1500 stays on credit for c1. This one
    // write concerns stock, sales, credits and the customer at once.
    QTest::newRow("vente à crédit") << "POST" << "/officine/ventes"
                                    << j("{'lignes':[{'medicamentId':'p1','quantite':2}],'modePaiement':'CREDIT',"
                                         "'montantPaye':500,'clientId':'c1'}");
    // The payment equals the whole balance of v1, so this row covers a credit that is fully
    // settled.
    QTest::newRow("règlement") << "POST" << "/officine/ventes/v1/reglement" << j("{'montant':3000}");
    QTest::newRow("nouveau client") << "POST" << "/pharmacies/me/clients" << j("{'nom':'Fatou'}");
    QTest::newRow("client modifié") << "PATCH" << "/pharmacies/me/clients/c1" << j("{'nom':'Mariama D'}");
    QTest::newRow("réception") << "POST" << "/officine/stock/reception"
                               << j("{'medicamentId':'p1','quantite':4,'fournisseurId':'f1'}");
    QTest::newRow("ouverture de caisse") << "POST" << "/officine/caisse/ouvrir" << j("{'fondInitial':1000}");
}

} // namespace

// Each test builds its own world, seeds it when needed, makes an offline write and then looks at
// three things: the database content, the queue and the notices to subscribers. The expected dates
// are literals, so they hold only while the world's clock stands at 2024-03-09T15:30:12.345Z.
class TestEcritureHorsLigne : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // L'opération en file : même clé, chemin tel que demandé, corps de l'applicateur
    // (sinon celui reçu, sinon aucun), id local des seules créations, date de l'effet.
    void operationEnFile_data()
    {
        QTest::addColumn<QString>("methode");
        QTest::addColumn<QString>("chemin");
        // An optional separates a call with no body from a call whose body is JSON null. The rows
        // wrap their values explicitly because Qt Test compares the column type with the streamed
        // type.
        QTest::addColumn<std::optional<QJsonValue>>("corps");
        QTest::addColumn<std::optional<QJsonValue>>("corpsEnFile");
        QTest::addColumn<bool>("cree");
        const QJsonValue vente = j("{'lignes':[{'medicamentId':'p1','quantite':1}],'modePaiement':'ESPECES'}");
        // The expected queued body is the received sale plus two fields: the moment of the sale
        // and its offline number.
        QJsonObject venteDatee = vente.toObject();
        venteDatee.insert("effectueLe", "2024-03-09T15:30:12.345Z");
        // The number is in local time, so it is computed here instead of written out: 15:30:12 UTC
        // gives HL-20240309-153012 on a machine in UTC and HL-20240309-163012 one hour east. The
        // inner quotes keep HL- from being read as a date format.
        venteDatee.insert("numeroHorsLigne", QDateTime::fromString("2024-03-09T15:30:12.345Z", Qt::ISODateWithMs)
                                                 .toLocalTime()
                                                 .toString(QStringLiteral("'HL-'yyyyMMdd-HHmmss")));
        QTest::newRow("vente") << "POST" << "/officine/ventes" << std::optional(vente)
                               << std::optional<QJsonValue>(venteDatee) << true;
        // The query string has to survive in the queue, since the stored path is compared with the
        // one requested. A payment creates nothing, hence no local id.
        QTest::newRow("règlement") << "POST" << "/officine/ventes/v1/reglement?depuis=historique"
                                   << std::optional(j("{'montant':100}")) << std::optional(j("{'montant':100}"))
                                   << false;
        // La clôture est datée comme une vente : au rejeu, elle tombe au moment où elle a été faite.
        QTest::newRow("fermeture sans corps") << "POST" << "/officine/caisse/fermer" << std::optional<QJsonValue>()
                                              << std::optional(j("{'effectueLe':'2024-03-09T15:30:12.345Z'}")) << false;
    }
    void operationEnFile()
    {
        QFETCH(QString, methode);
        QFETCH(QString, chemin);
        QFETCH(std::optional<QJsonValue>, corps);
        QFETCH(std::optional<QJsonValue>, corpsEnFile);
        QFETCH(bool, cree);
        MondeHorsLigne monde;
        amorcer(monde);
        const auto r = monde.ecriture.ecrireHorsLigne(methode, chemin, corps, "cle-1");
        QVERIFY(r);
        const QList<Operation> file = monde.outbox.operationsEnAttente();
        QCOMPARE(file.size(), 1);
        const Operation &op = file.first();
        QCOMPARE(op.cle, QStringLiteral("cle-1"));
        QCOMPARE(op.methode, methode);
        QCOMPARE(op.chemin, chemin);
        QCOMPARE(op.corps, corpsEnFile);
        // Both sides are optionals: for a creation they must hold the same id, for the other rows
        // both must be empty.
        QCOMPARE(op.localId, r->localId);
        QCOMPARE(op.localId.has_value(), cree);
        QCOMPARE(op.creeLe, QStringLiteral("2024-03-09T15:30:12.345Z"));
        QCOMPARE(op.proprietaire, QStringLiteral("u1"));
        QCOMPARE(op.tentatives, 0);
    }

    // Sans applicateur : rien n'est écrit, rien n'est en file, personne n'est prévenu.
    void sansApplicateur()
    {
        MondeHorsLigne monde;
        amorcer(monde);
        int prevenus = 0;
        monde.outbox.abonnerOutbox([&] { ++prevenus; });
        const QByteArray avant = instantane(*monde.base);
        // The snapshot alone would miss a write that puts back identical bytes, so attempted
        // writes are counted as well.
        const int ecritures = monde.base->ecrituresTentees();
        QVERIFY(!monde.ecriture.ecrireHorsLigne("PATCH", "/commandes/k1/statut", j("{'status':'PRETE'}"), "c"));
        QCOMPARE(monde.base->ecrituresTentees(), ecritures);
        QCOMPARE(instantane(*monde.base), avant);
        QCOMPARE(prevenus, 0);
    }

    // Les abonnés de la file sont prévenus une fois, après la validation : ils voient
    // déjà l'opération et son effet.
    void abonnesPrevenusApresValidation()
    {
        MondeHorsLigne monde;
        amorcer(monde);
        int prevenus = 0;
        // Starts at true so that the check after the call fails if the subscriber never ran.
        bool enTransaction = true;
        int enFile = 0;
        QJsonValue stock;
        monde.outbox.abonnerOutbox([&] {
            ++prevenus;
            enTransaction = monde.base->enTransaction();
            enFile = monde.outbox.nombreEnAttente();
            // Read inside the callback, because a read made after the call would not show what a
            // subscriber sees at the moment of the notice.
            stock = monde.page("/pharmacies/me/catalogue")[0]["stock"];
        });
        QVERIFY(monde.ecriture.ecrireHorsLigne("POST", "/officine/ventes",
                                               j("{'lignes':[{'medicamentId':'p1','quantite':2}],'modePaiement':'ESPECES'}"),
                                               "cle"));
        QCOMPARE(prevenus, 1);
        QVERIFY(!enTransaction);
        QCOMPARE(enFile, 1);
        // 5 seeded minus 2 sold leaves 3.
        QCOMPARE(stock, QJsonValue(3));
    }

    // Compteur de pannes : la i-ème écriture de la base échoue, pour chaque i. Chaque fois
    // l'appel lève, la base est exactement celle d'avant, personne n'est prévenu, et la
    // même écriture refaite ensuite réussit entière.
    void panneAChaqueEcriture_data() { scenarios(); }
    void panneAChaqueEcriture()
    {
        QFETCH(QString, methode);
        QFETCH(QString, chemin);
        QFETCH(QJsonValue, corps);

        int ecritures = 0;
        QByteArray reussie;
        {
            MondeHorsLigne monde;
            amorcer(monde);
            // Seeding writes to the database too, so only the difference from this point counts
            // for the write under test.
            const int depart = monde.base->ecrituresTentees();
            QVERIFY(monde.ecriture.ecrireHorsLigne(methode, chemin, corps, "cle"));
            ecritures = monde.base->ecrituresTentees() - depart;
        }
        QVERIFY2(ecritures >= 3, qPrintable(QString::number(ecritures))); // au moins un correctif, la file, la validation

        // Ranks start at 1, and the last one makes the commit itself fail. Every rank gets a new
        // world so that one failure cannot influence the next.
        for (int rang = 1; rang <= ecritures; ++rang) {
            MondeHorsLigne monde;
            amorcer(monde);
            int prevenus = 0;
            monde.outbox.abonnerOutbox([&] { ++prevenus; });
            const QByteArray avant = instantane(*monde.base);
            // Armed after the seeding and the snapshot, so that the rank counts the same writes as
            // the successful run above.
            monde.base->echouerEcriture(rang);
            QVERIFY_THROWS_EXCEPTION(ErreurStockage, monde.ecriture.ecrireHorsLigne(methode, chemin, corps, "cle"));
            QVERIFY2(instantane(*monde.base) == avant, qPrintable(QStringLiteral("panne à l'écriture %1").arg(rang)));
            QCOMPARE(prevenus, 0);
            // A transaction left open here would swallow the second attempt, whose effect would
            // then wait for a commit that does not come.
            QVERIFY(!monde.base->enTransaction());

            // Rien n'est perdu : l'écriture refaite passe, avec tout son effet.
            monde.base->echouerEcriture(0);
            QVERIFY(monde.ecriture.ecrireHorsLigne(methode, chemin, corps, "cle"));
            // Exactly one: an operation left over from the failed attempt would make it two.
            QCOMPARE(monde.outbox.nombreEnAttente(), 1);
            // The counter runs over both attempts, so this also shows that the failed one gave no
            // late notice.
            QCOMPARE(prevenus, 1);
            QVERIFY(instantane(*monde.base) != avant);
        }
    }

    // Dans une transaction englobante qui échoue plus tard, l'écriture disparaît avec elle.
    void rejointLaTransactionEnglobante()
    {
        MondeHorsLigne monde;
        amorcer(monde);
        const QByteArray avant = instantane(*monde.base);
        int prevenus = 0;
        monde.outbox.abonnerOutbox([&] { ++prevenus; });
        // The write itself succeeds and the exception comes afterwards from the enclosing block.
        // The inner transaction must therefore not commit by itself, and its notice must wait for
        // the outer outcome.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, monde.base->transaction([&] {
            monde.ecriture.ecrireHorsLigne("POST", "/pharmacies/me/clients", j("{'nom':'Fatou'}"), "cle");
            throw std::runtime_error("abandon");
        }));
        QCOMPARE(instantane(*monde.base), avant);
        QCOMPARE(prevenus, 0);
    }
};

// Runs with a QCoreApplication, so no display is needed. The moc include that follows is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestEcritureHorsLigne)
#include "test_ecriture_hors_ligne.moc"
