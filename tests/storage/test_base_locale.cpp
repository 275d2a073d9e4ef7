// Base locale SQLite : schéma, opérations par magasin, transactions et pannes d'écriture.
#include "core/storage/base_locale.h"

#include <QFile>
#include <QJsonArray>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

using namespace cerulia;

namespace {

// The key sits in "cle", which suits Cache and Meta. Outbox and Echecs read theirs from "id", so
// tests build those records by hand.
QJsonObject entree(const QString &cle, int valeur)
{
    return QJsonObject{{QStringLiteral("cle"), cle}, {QStringLiteral("v"), valeur}};
}

// Keeps the order of the list, so comparing the result checks the sort order as well as the
// contents. A record without the field gives an empty string.
QStringList cles(const QList<QJsonObject> &liste, const QString &champ = QStringLiteral("cle"))
{
    QStringList r;
    for (const QJsonObject &o : liste)
        r << o.value(champ).toString();
    return r;
}

// Instantané complet des quatre magasins, pour comparer avant et après une panne.
QList<QList<QJsonObject>> instantane(BaseLocale &base)
{
    return {base.tous(Magasin::Cache), base.tous(Magasin::Outbox), base.tous(Magasin::Echecs),
            base.tous(Magasin::Meta)};
}

QString pragma(const QString &fichier, const char *nom)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(fichier).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *r = nullptr;
    sqlite3_prepare_v2(db, (std::string("PRAGMA ") + nom).c_str(), -1, &r, nullptr);
    QString valeur;
    // The text belongs to the statement, so it has to be copied into the QString before
    // sqlite3_finalize releases it.
    if (sqlite3_step(r) == SQLITE_ROW)
        valeur = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(r, 0)));
    sqlite3_finalize(r);
    sqlite3_close(db);
    return valeur;
}

} // namespace

// Each test opens its own base, in memory or in a temporary folder, so no state passes from one
// test to the next.
class TestBaseLocale : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void creationDuSchemaEtPersistance()
    {
        QTemporaryDir dossier;
        // The "sous" folder does not exist yet: opening the base has to create it.
        const QString fichier = dossier.filePath(QStringLiteral("sous/cerulia-local.sqlite"));
        {
            auto base = BaseLocale::ouvrirFichier(fichier);
            base->put(Magasin::Cache, entree(QStringLiteral("anonyme|/a"), 1));
            base->put(Magasin::Outbox, QJsonObject{{QStringLiteral("id"), QStringLiteral("op1")}});
            base->put(Magasin::Meta, entree(QStringLiteral("remap"), 2));
        }
        QCOMPARE(pragma(fichier, "user_version"), QStringLiteral("1"));
        // WAL mode is recorded in the database file itself, which is why a separate connection can
        // see it.
        QCOMPARE(pragma(fichier, "journal_mode"), QStringLiteral("wal"));

        // Rouverte : tout est là, et la version n'est pas touchée.
        auto base = BaseLocale::ouvrirFichier(fichier);
        QCOMPARE(base->get(Magasin::Cache, QStringLiteral("anonyme|/a"))->value(QStringLiteral("v")).toInt(), 1);
        QVERIFY(base->get(Magasin::Outbox, QStringLiteral("op1")).has_value());
        // The same key exists in Outbox only: a key belongs to its store and is not shared between
        // them.
        QVERIFY(!base->get(Magasin::Echecs, QStringLiteral("op1")).has_value());
        QCOMPARE(base->get(Magasin::Meta, QStringLiteral("remap"))->value(QStringLiteral("v")).toInt(), 2);
    }

    void cheminParDefautDansLesDonneesUtilisateur()
    {
        QVERIFY(BaseLocale::cheminParDefaut().startsWith(
            QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)));
        QVERIFY(BaseLocale::cheminParDefaut().endsWith(QStringLiteral("/cerulia-local.sqlite")));
    }

    void echecOuvertureRetenu()
    {
        QTemporaryDir dossier;
        const QString fichier = dossier.filePath(QStringLiteral("pas-une-base.sqlite"));
        QFile f(fichier);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // These bytes lack the SQLite header, so SQLite refuses the file as not being a database.
        f.write(QByteArray(4096, 'x'));
        f.close();
        // Opening does not throw. The failure is kept in the object and surfaces as ErreurStockage
        // at the first operation and at those after it.
        auto base = BaseLocale::ouvrirFichier(fichier);
        // Chaque opération relève la même panne, lecture comme écriture.
        QVERIFY_THROWS_EXCEPTION(ErreurStockage, base->get(Magasin::Cache, QStringLiteral("k")));
        QVERIFY_THROWS_EXCEPTION(ErreurStockage, base->put(Magasin::Cache, entree(QStringLiteral("k"), 1)));
        QVERIFY_THROWS_EXCEPTION(ErreurStockage, base->tous(Magasin::Meta));
        // Even an empty transaction body must raise the error, since beginning the transaction
        // already needs a usable base.
        QVERIFY_THROWS_EXCEPTION(ErreurStockage, base->transaction([] {}));
        // Le fichier abîmé n'est pas écrasé.
        QFile relu(fichier);
        QVERIFY(relu.open(QIODevice::ReadOnly));
        QCOMPARE(relu.readAll(), QByteArray(4096, 'x'));
    }

    void operationsDesMagasins()
    {
        auto base = BaseLocale::enMemoire();
        // The keys go in unsorted on purpose: tous must return them in key order, not in insertion
        // order.
        for (const QString &cle : {QStringLiteral("b"), QStringLiteral("a|x"), QStringLiteral("a|"), QStringLiteral("c")})
            base->put(Magasin::Cache, entree(cle, 1));
        base->put(Magasin::Cache, entree(QStringLiteral("b"), 2)); // remplace
        QCOMPARE(cles(base->tous(Magasin::Cache)),
                 (QStringList{QStringLiteral("a|"), QStringLiteral("a|x"), QStringLiteral("b"), QStringLiteral("c")}));
        QCOMPARE(base->get(Magasin::Cache, QStringLiteral("b"))->value(QStringLiteral("v")).toInt(), 2);
        // A key equal to the prefix itself is part of the result: "a|" comes back along with
        // "a|x".
        QCOMPARE(cles(base->prefixe(Magasin::Cache, QStringLiteral("a|"))),
                 (QStringList{QStringLiteral("a|"), QStringLiteral("a|x")}));
        QCOMPARE(base->derniereCle(Magasin::Cache), std::optional<QString>(QStringLiteral("c")));
        // An empty store has no last key, which is reported as an empty optional rather than an
        // empty string.
        QVERIFY(!base->derniereCle(Magasin::Outbox).has_value());

        base->supprimer(Magasin::Cache, QStringLiteral("b"));
        // Removing a key that does not exist is not an error and changes nothing.
        base->supprimer(Magasin::Cache, QStringLiteral("absente"));
        base->supprimerPrefixe(Magasin::Cache, QStringLiteral("a|"));
        QCOMPARE(cles(base->tous(Magasin::Cache)), QStringList{QStringLiteral("c")});
        base->vider(Magasin::Cache);
        QVERIFY(base->tous(Magasin::Cache).isEmpty());

        // Clé lue dans « id » pour la file ; un enregistrement sans clé est refusé.
        base->put(Magasin::Echecs, QJsonObject{{QStringLiteral("id"), QStringLiteral("r1")}});
        QVERIFY(base->get(Magasin::Echecs, QStringLiteral("r1")).has_value());
        // entree fills "cle" but not "id", so for Outbox this record has no key and put throws.
        QVERIFY_THROWS_EXCEPTION(ErreurStockage, base->put(Magasin::Outbox, entree(QStringLiteral("x"), 1)));
    }

    void valeursArbitrairesSansInjection()
    {
        auto base = BaseLocale::enMemoire();
        // The quote would end an SQL literal if the key were pasted into the statement text. The
        // accented letter, the euro sign and the emoji take two, three and four bytes in UTF-8, so
        // the round trip also covers the encoding.
        const QString cle = QStringLiteral("x'); DROP TABLE cache; --|é€😀");
        QJsonObject o = entree(cle, 1);
        // A null, a fraction and a string with quotes, a backslash and a newline must survive the
        // trip through stored JSON text unchanged.
        o.insert(QStringLiteral("data"), QJsonArray{QJsonValue(), 1.5, QStringLiteral("\"'\\\n")});
        base->put(Magasin::Cache, o);
        QCOMPARE(*base->get(Magasin::Cache, cle), o);
        QCOMPARE(base->prefixe(Magasin::Cache, QStringLiteral("x')")).size(), 1);
    }

    void prefixeSuitLaClePrimaire_data()
    {
        // The store travels as an int column and is cast back to Magasin in the test.
        QTest::addColumn<int>("magasin");
        QTest::newRow("cache") << int(Magasin::Cache);
        QTest::newRow("outbox") << int(Magasin::Outbox);
        QTest::newRow("echecs") << int(Magasin::Echecs);
        QTest::newRow("meta") << int(Magasin::Meta);
    }
    void prefixeSuitLaClePrimaire()
    {
        QFETCH(int, magasin);
        auto base = BaseLocale::enMemoire();
        const QString plan = base->planRequetePrefixe(static_cast<Magasin>(magasin));
        // In an SQLite query plan, SEARCH means that only a range of the key is visited, while
        // SCAN means a walk through the whole table. The plan is printed when the check fails.
        QVERIFY2(plan.contains(QStringLiteral("SEARCH")) && plan.contains(QStringLiteral("PRIMARY KEY")),
                 qPrintable(plan));
        QVERIFY2(!plan.contains(QStringLiteral("SCAN")), qPrintable(plan));
    }

    void transactionImbriqueeAnnuleeNeLaisseRien()
    {
        auto base = BaseLocale::enMemoire();
        base->put(Magasin::Cache, entree(QStringLiteral("avant"), 1));
        int rappels = 0;
        // The exception starts in the inner level and nothing catches it in the outer one, so it
        // crosses both. Both puts and the removal of "avant" must be undone, and the callback
        // registered by the outer level must not run.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, base->transaction([&] {
            base->put(Magasin::Cache, entree(QStringLiteral("externe"), 1));
            base->apresValidation([&] { ++rappels; });
            base->transaction([&] {
                base->put(Magasin::Outbox, QJsonObject{{QStringLiteral("id"), QStringLiteral("op")}});
                base->supprimer(Magasin::Cache, QStringLiteral("avant"));
                throw std::runtime_error("panne");
            });
        }));
        QVERIFY(!base->enTransaction());
        QCOMPARE(cles(base->tous(Magasin::Cache)), QStringList{QStringLiteral("avant")});
        QVERIFY(base->tous(Magasin::Outbox).isEmpty());
        QCOMPARE(rappels, 0);

        // Un niveau imbriqué annulé et rattrapé : seul ce niveau disparaît.
        int rappelsAvantValidation = -1;
        const int resultat = base->transaction([&] {
            base->put(Magasin::Cache, entree(QStringLiteral("garde"), 1));
            // The amounts tell the callbacks apart: 10 at the end means only the outer one ran,
            // while 110 would mean the callback of the cancelled level had survived.
            base->apresValidation([&] { rappels += 10; });
            try {
                base->transaction([&] {
                    base->put(Magasin::Cache, entree(QStringLiteral("perdue"), 1));
                    base->apresValidation([&] { rappels += 100; });
                    throw std::runtime_error("panne");
                });
            } catch (const std::runtime_error &) {
            }
            rappelsAvantValidation = rappels;
            // transaction hands the return value of its body back to the caller.
            return 7;
        });
        QCOMPARE(resultat, 7);
        QCOMPARE(rappelsAvantValidation, 0); // rien avant la validation
        QCOMPARE(rappels, 10);
        QCOMPARE(cles(base->tous(Magasin::Cache)), (QStringList{QStringLiteral("avant"), QStringLiteral("garde")}));
    }

    // Une écriture hors ligne typique (deux correctifs et une mise en file) échoue à sa
    // i-ième écriture, pour chaque i : rien de partiel ne survit, et la base reste utilisable.
    void panneAChaqueEcriture()
    {
        QTemporaryDir dossier;
        auto base = BaseLocale::ouvrirFichier(dossier.filePath(QStringLiteral("b.sqlite")));
        base->put(Magasin::Cache, entree(QStringLiteral("u|/catalogue"), 1));
        base->put(Magasin::Cache, entree(QStringLiteral("u|/ventes"), 1));
        const auto ecriture = [&] {
            base->transaction([&] {
                base->put(Magasin::Cache, entree(QStringLiteral("u|/catalogue"), 2));
                // The nested level puts one of the writes inside an inner transaction, so a
                // failure there must also undo the outer put made before it.
                base->transaction([&] { base->put(Magasin::Cache, entree(QStringLiteral("u|/ventes"), 2)); });
                base->put(Magasin::Outbox, QJsonObject{{QStringLiteral("id"), QStringLiteral("op")}});
                // The key does not exist, yet the removal still counts as a write that can fail.
                base->supprimer(Magasin::Meta, QStringLiteral("rien"));
            });
        };
        const auto avant = instantane(*base);
        int pannes = 0;
        // The loop has no bound of its own: it ends at the first i for which the whole transaction
        // succeeds. Attempts 1 to 5 fail and attempt 6 goes through.
        for (int i = 1;; ++i) {
            base->echouerEcriture(i);
            try {
                ecriture();
            } catch (const ErreurStockage &) {
                ++pannes;
                // Compared after each failure, so the next attempt starts from the same contents
                // as the first.
                QCOMPARE(instantane(*base), avant);
                QVERIFY(!base->enTransaction());
                continue;
            }
            // Zero disarms the simulated failure, so it cannot strike a later write.
            base->echouerEcriture(0);
            break;
        }
        QCOMPARE(pannes, 5); // quatre écritures et la validation
        QCOMPARE(base->get(Magasin::Cache, QStringLiteral("u|/ventes"))->value(QStringLiteral("v")).toInt(), 2);
        QVERIFY(base->get(Magasin::Outbox, QStringLiteral("op")).has_value());
    }

    void enMemoireNeLaisseRien()
    {
        {
            // The first base is destroyed before the second is opened; the second must start
            // empty.
            auto base = BaseLocale::enMemoire();
            base->put(Magasin::Meta, entree(QStringLiteral("remap"), 1));
            QVERIFY(base->get(Magasin::Meta, QStringLiteral("remap")).has_value());
        }
        auto base = BaseLocale::enMemoire();
        QVERIFY(base->tous(Magasin::Meta).isEmpty());
    }
};

// Supplies a main with a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(TestBaseLocale)
#include "test_base_locale.moc"
