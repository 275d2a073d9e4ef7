// Cache rangé par élément : les valeurs entières se relisent à l'identique, les opérations
// par élément ne visent que leurs éléments, l'index des ids suit les correctifs, et une
// base d'avant le rangement par élément est reprise.
#include "core/storage/base_locale.h"
#include "core/storage/cache_lecture.h"
#include "core/storage/cles_parametres.h"
#include "core/storage/parametres.h"
#include "core/storage/proprietaire.h"
#include "core/texte_json.h"
#include "support/json_lisible.h"

#include <QJsonArray>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

using namespace cerulia;

namespace {

// Lets the tests write JSON with single quotes, which spares escaping double quotes inside C++
// strings.
QJsonValue j(const char *texte)
{
    return tests::jsonLisible(texte);
}

// Takes the object by value, so the caller's object stays as it was. An existing "stock" is
// replaced.
QJsonObject avecStock(QJsonObject o, int stock)
{
    o.insert(QStringLiteral("stock"), stock);
    return o;
}

} // namespace

// The tests share one fixture that init rebuilds: CacheLecture works on m_base, takes the owner
// from m_proprietaire and the time from m_maintenant. Tests go through the cache for paths of the
// current owner, and straight to m_base to check what is really stored.
class TestCacheElements : public QObject
{
    Q_OBJECT

    std::unique_ptr<BaseLocale> m_base;
    ParametresMemoire m_parametres;
    // Follows m_parametres: a test changes the current owner by writing the cles::proprietaire
    // setting, without rebuilding the cache.
    Proprietaire m_proprietaire{m_parametres};
    QDateTime m_maintenant;
    // Declared last so that it is destroyed first, before the base and the owner it was built on.
    std::unique_ptr<CacheLecture> m_cache;

    // An absent page gives Undefined, which stays distinct from a page whose data is null.
    QJsonValue page(const QString &chemin)
    {
        const auto entree = m_cache->lire(chemin);
        return entree ? entree->data : QJsonValue(QJsonValue::Undefined);
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row, so rows do not
    // see each other's entries.
    void init()
    {
        m_base = BaseLocale::enMemoire();
        // Assigned in place rather than recreated, so m_proprietaire stays attached to the same
        // object.
        m_parametres = ParametresMemoire();
        m_parametres.ecrire(QString::fromLatin1(cles::proprietaire), QStringLiteral("u1"));
        m_maintenant = QDateTime(QDate(2024, 5, 1), QTime(8, 30), Qt::UTC);
        // The clock is a function that reads m_maintenant when called, so a test can move time
        // forward after the cache is built.
        m_cache = std::make_unique<CacheLecture>(*m_base, m_proprietaire, [this] { return m_maintenant; });
    }

    // Toute donnée se relit telle qu'écrite, par le cache comme par la base (entrée entière),
    // et chaque écriture remplace la précédente sans en laisser d'élément.
    void valeursEntieres_data()
    {
        QTest::addColumn<QJsonValue>("data");
        QTest::newRow("null") << QJsonValue(QJsonValue::Null);
        QTest::newRow("liste vide") << j("[]");
        QTest::newRow("objet") << j("{'a':[1,2],'id':'x'}");
        QTest::newRow("nombre") << j("12.5");
        // Elements need not be objects: bare values, nested arrays, an empty object and an empty
        // string are list elements too, though none can be found by id.
        QTest::newRow("scalaires") << j("[1,'a',null,true,[2,[3]],{},'']");
        // Ids are neither unique nor mandatory. The list must come back whole and in order even
        // when two elements share "p1" or have no text id.
        QTest::newRow("ids doubles, absents, non textes")
            << j("[{'id':'p1','n':1},{'id':'p1','n':2},{'n':3},{'id':7},{'id':null},{'id':'é😀'}]");
    }
    void valeursEntieres()
    {
        QFETCH(QJsonValue, data);
        const QString chemin = QStringLiteral("/pharmacies/me/catalogue");
        // The first earlier value is a list of nine elements, longer than any list under test, so
        // an element left behind by the overwrite would show up in the page.
        for (const QJsonValue &avant : {j("[{'id':'vieux'},1,2,3,4,5,6,7,8]"), j("{'objet':1}"), QJsonValue()}) {
            if (!avant.isUndefined())
                m_cache->ecrire(chemin, avant);
            m_cache->ecrire(chemin, data);
            QCOMPARE(page(chemin), data);
            // The stored key is the owner, a "|" and the path, here "u1|/pharmacies/me/catalogue".
            const QJsonObject brut = *m_base->get(Magasin::Cache, QStringLiteral("u1|") + chemin);
            QCOMPARE(brut.value(QStringLiteral("data")), data);
            QCOMPARE(brut.value(QStringLiteral("chemin")).toString(), chemin);
            // Exactly one record is expected: elements stored apart must be folded back into their
            // entry and never appear as records of their own.
            QCOMPARE(m_base->tous(Magasin::Cache), QList<QJsonObject>{brut});
            QCOMPARE(m_base->prefixe(Magasin::Cache, QStringLiteral("u1|/ph")), QList<QJsonObject>{brut});
            // An empty list still counts as a list, so the kind of entry cannot be deduced from
            // the presence of elements.
            QCOMPARE(m_base->estListe(QStringLiteral("u1|") + chemin), data.isArray());
            // "vieux" was an id in the first earlier list; finding it would mean the id index had
            // outlived its element.
            QVERIFY(!m_cache->lireElement(chemin, QJsonValue(QStringLiteral("vieux"))));
        }
    }

    // patcher change la forme d'une page dans les deux sens ; les éléments suivent.
    void patcherChangeLaForme()
    {
        const QString chemin = QStringLiteral("/officine/ventes");
        m_cache->ecrire(chemin, j("{'total':1}"));
        // The object becomes a list, and its elements must be reachable by id at once, without
        // another ecrire.
        QVERIFY(m_cache->patcher(chemin, [](const QJsonValue &) { return j("[{'id':'v1'},{'id':'v2'}]"); }));
        QCOMPARE(m_cache->lireElement(chemin, QJsonValue(QStringLiteral("v2"))), std::optional(j("{'id':'v2'}").toObject()));
        QVERIFY(m_cache->insererEnTete(chemin, j("{'id':'v0'}")));
        QCOMPARE(page(chemin), j("[{'id':'v0'},{'id':'v1'},{'id':'v2'}]"));
        // The function receives the whole list, including the element just inserted at the head,
        // hence n = 3.
        QVERIFY(m_cache->patcher(chemin, [](const QJsonValue &v) { return QJsonObject{{"n", v.toArray().size()}}; }));
        QCOMPARE(page(chemin), j("{'n':3}"));
        // The page is now an object, so there is no head to insert at: the call returns false and
        // leaves the data alone.
        QVERIFY(!m_cache->insererEnTete(chemin, j("{'id':'v9'}")));
        // The predicate accepts everything, yet 0 is returned because an object page has no
        // elements to remove.
        QCOMPARE(m_cache->retirerElements(chemin, [](const QJsonValue &) { return true; }), 0);
        QCOMPARE(page(chemin), j("{'n':3}"));
        QCOMPARE(m_cache->lire(chemin)->at, QStringLiteral("2024-05-01T08:30:00.000Z"));
    }

    // Par id : le premier pour lireElement et patcherElement, tous pour patcherElements ;
    // un id absent ou null ne désigne rien ; un id non texte est cherché tel quel.
    void elementsParId_data()
    {
        QTest::addColumn<QJsonValue>("id");
        QTest::addColumn<QList<int>>("touches"); // rangs des éléments désignés
        // In the starting list "p1" is the id of ranks 0 and 2. Rank 3 is the bare string 'p1',
        // which has no id and must not match.
        QTest::newRow("texte, deux fois") << QJsonValue("p1") << QList<int>{0, 2};
        QTest::newRow("texte, une fois") << QJsonValue("p2") << QList<int>{1};
        QTest::newRow("inconnu") << QJsonValue("p9") << QList<int>{};
        // The number 7 matches rank 4, while the text "7" matches nothing: the type of the id
        // counts.
        QTest::newRow("nombre") << QJsonValue(7) << QList<int>{4};
        QTest::newRow("texte d'un nombre") << QJsonValue("7") << QList<int>{};
        // Rank 6 does carry a null id, and rank 5 has none, but neither null nor Undefined may
        // select them.
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << QList<int>{};
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << QList<int>{};
    }
    void elementsParId()
    {
        QFETCH(QJsonValue, id);
        QFETCH(QList<int>, touches);
        const QString chemin = QStringLiteral("/pharmacies/me/catalogue");
        const QJsonArray depart = j("[{'id':'p1','n':0},{'id':'p2','n':1},{'id':'p1','n':2},'p1',{'id':7,'n':4},"
                                    "{'n':5},{'id':null,'n':6}]")
                                      .toArray();
        m_cache->ecrire(chemin, depart);
        // Time moves on by a day after the write, so a patch that refreshed "at" would be caught
        // by the last check.
        m_maintenant = m_maintenant.addDays(1);

        const auto lu = m_cache->lireElement(chemin, id);
        QCOMPARE(lu.has_value(), !touches.isEmpty());
        if (lu)
            QCOMPARE(*lu, depart.at(touches.first()).toObject());

        int appels = 0;
        const auto premier = m_cache->patcherElement(chemin, id, [&](const QJsonObject &o) {
            ++appels;
            return avecStock(o, 1);
        });
        // Even with two elements named "p1", patcherElement calls the function only once, for the
        // first.
        QCOMPARE(appels, touches.isEmpty() ? 0 : 1);
        const auto tous = m_cache->patcherElements(chemin, id, [&](const QJsonObject &o) {
            ++appels;
            return avecStock(o, o.value("stock").toInt() + 10);
        });
        // The counter carries on from the previous call: for "p1" it reaches 1 + 2 = 3.
        QCOMPARE(appels, touches.isEmpty() ? 0 : 1 + int(touches.size()));
        QCOMPARE(tous.size(), touches.size());

        QJsonArray attendu = depart;
        for (qsizetype k = 0; k < touches.size(); ++k) {
            const int rang = touches.at(k);
            const QJsonObject o = attendu.at(rang).toObject();
            // The first match got stock 1 and then 10 more, hence 11. Later matches had no stock,
            // which reads as 0, hence 10.
            attendu.replace(rang, avecStock(o, k == 0 ? 11 : 10));
            // The patched objects are returned in list order, as they stand after the change.
            QCOMPARE(tous.at(k), attendu.at(rang).toObject());
        }
        // The first call returned its own result, so it still shows 1 although the stored element
        // has since reached 11.
        if (premier)
            QCOMPARE(premier->value("stock").toInt(), 1);
        QCOMPARE(page(chemin), QJsonValue(attendu));
        QCOMPARE(m_cache->lire(chemin)->at, QStringLiteral("2024-05-01T08:30:00.000Z")); // at gardé
    }

    // Un correctif qui change l'id d'un élément : l'index suit (l'ancien id ne le désigne plus).
    void idChangeParUnCorrectif()
    {
        const QString chemin = QStringLiteral("/pharmacies/me/catalogue");
        m_cache->ecrire(chemin, j("[{'id':'p1'},{'id':'p2'},{'id':7}]"));
        m_cache->patcherElement(chemin, QJsonValue("p1"), [](QJsonObject o) {
            o.insert("id", "p9");
            return o;
        });
        // The id goes from a number to a text, so the element must become reachable through the
        // text "p7".
        m_cache->patcherElement(chemin, QJsonValue(7), [](QJsonObject o) {
            o.insert("id", "p7");
            return o;
        });
        // Without its id the element can no longer be found, but it keeps its place in the list as
        // an empty object.
        m_cache->patcherElement(chemin, QJsonValue("p2"), [](QJsonObject o) {
            o.remove("id");
            return o;
        });
        QVERIFY(!m_cache->lireElement(chemin, QJsonValue("p1")));
        QVERIFY(!m_cache->lireElement(chemin, QJsonValue("p2")));
        QCOMPARE(m_cache->lireElement(chemin, QJsonValue("p9")), std::optional(j("{'id':'p9'}").toObject()));
        QCOMPARE(m_cache->lireElement(chemin, QJsonValue("p7")), std::optional(j("{'id':'p7'}").toObject()));
        QCOMPARE(page(chemin), j("[{'id':'p9'},{},{'id':'p7'}]"));
    }

    // Tête et coupe : la liste garde ses « limite » premiers éléments, dans l'ordre.
    void insererEnTete_data()
    {
        QTest::addColumn<QJsonValue>("depart");
        QTest::addColumn<int>("limite");
        QTest::addColumn<QJsonValue>("attendu");
        QTest::newRow("sans limite") << j("['a','b']") << 0 << j("[{'id':'n'},'a','b']");
        // An empty list is still a page, so insertion works, unlike on the absent page tested
        // below.
        QTest::newRow("liste vide") << j("[]") << 2 << j("[{'id':'n'}]");
        // Inserting into a full list makes three elements for a limit of 2, so the last one, 'b',
        // is dropped.
        QTest::newRow("pleine") << j("['a','b']") << 2 << j("[{'id':'n'},'a']");
        // The list starts above the limit, so one insertion must cut several elements: five become
        // two.
        QTest::newRow("au-delà de la limite") << j("['a','b','c','d']") << 2 << j("[{'id':'n'},'a']");
        QTest::newRow("limite 1") << j("['a']") << 1 << j("[{'id':'n'}]");
    }
    void insererEnTete()
    {
        QFETCH(QJsonValue, depart);
        QFETCH(int, limite);
        QFETCH(QJsonValue, attendu);
        m_cache->ecrire(QStringLiteral("/l"), depart);
        QVERIFY(m_cache->insererEnTete(QStringLiteral("/l"), j("{'id':'n'}"), limite));
        QCOMPARE(page(QStringLiteral("/l")), attendu);
        // The new element must be indexed as well as placed, so it is also looked up by its id.
        QCOMPARE(m_cache->lireElement(QStringLiteral("/l"), QJsonValue("n")), std::optional(j("{'id':'n'}").toObject()));
        // Rien n'est créé pour une page absente.
        QVERIFY(!m_cache->insererEnTete(QStringLiteral("/absente"), j("{'id':'n'}")));
        QVERIFY(!m_cache->lire(QStringLiteral("/absente")));
    }

    // Des têtes successives, une coupe et des retraits gardent l'ordre de la liste.
    void ordreGardeAuFilDesOperations()
    {
        const QString chemin = QStringLiteral("/officine/ventes");
        m_cache->ecrire(chemin, j("[{'id':'v1','r':1},{'id':'v2','r':0},3]"));
        // The list starts with 3 elements and reaches 6 with n2. Inserting n3 then drops the
        // trailing 3, and n4 drops v2, which leaves v1 last.
        for (int i = 0; i < 5; ++i)
            m_cache->insererEnTete(chemin, QJsonObject{{"id", QStringLiteral("n%1").arg(i)}, {"r", i % 2}}, 6);
        QCOMPARE(page(chemin), j("[{'id':'n4','r':0},{'id':'n3','r':1},{'id':'n2','r':0},{'id':'n1','r':1},"
                                 "{'id':'n0','r':0},{'id':'v1','r':1}]"));
        // Removes n4, n2 and n0, whose r is 0, and returns how many were removed. The survivors
        // keep their relative order despite the gaps.
        QCOMPARE(m_cache->retirerElements(chemin, [](const QJsonValue &e) { return e["r"] == 0; }), 3);
        QCOMPARE(page(chemin), j("[{'id':'n3','r':1},{'id':'n1','r':1},{'id':'v1','r':1}]"));
        QVERIFY(!m_cache->lireElement(chemin, QJsonValue("n4")));
    }

    // Les listes sous un préfixe : seulement des listes, seulement du propriétaire courant.
    void listesSousPrefixe()
    {
        // The prefix is plain text with no path boundary, so "/officine/creditsX" belongs to the
        // result too.
        for (const char *chemin : {"/officine/credits", "/officine/credits?clientId=c1", "/officine/creditsX"})
            m_cache->ecrire(QString::fromLatin1(chemin), j("[]"));
        // Lies under the prefix but holds an object, so it must be left out. The next path is a
        // list but is too short to match.
        m_cache->ecrire(QStringLiteral("/officine/credits?clientId=c2"), j("{'objet':true}"));
        m_cache->ecrire(QStringLiteral("/officine/credit"), j("[]"));
        // Two of these owners begin with "u1", so only the "|" after the owner keeps their entries
        // apart from those of u1.
        for (const char *autre : {"u0", "u10", "u1x"}) {
            m_parametres.ecrire(QString::fromLatin1(cles::proprietaire), QString::fromLatin1(autre));
            m_cache->ecrire(QStringLiteral("/officine/credits"), j("[]"));
        }
        m_parametres.ecrire(QString::fromLatin1(cles::proprietaire), QStringLiteral("u1"));
        // Paths come back without the owner, in key order: the bare path first, then "?" before
        // "X".
        QCOMPARE(m_cache->listesSousPrefixe(QStringLiteral("/officine/credits")),
                 (QStringList{"/officine/credits", "/officine/credits?clientId=c1", "/officine/creditsX"}));

        // viderCompte emporte les éléments : une liste réécrite plus tard ne les retrouve pas.
        m_cache->viderCompte();
        QVERIFY(m_cache->listesSousPrefixe(QStringLiteral("/")).isEmpty());
        // Emptying the account of u1 must not touch u10, even though its name starts with the same
        // characters.
        m_parametres.ecrire(QString::fromLatin1(cles::proprietaire), QStringLiteral("u10"));
        QCOMPARE(m_cache->listesSousPrefixe(QStringLiteral("/")), QStringList{"/officine/credits"});
    }

    void supprimerEtViderEmportentLesElements()
    {
        // Written straight to the base, without the path or date a cache page carries: a list
        // under "data" is enough to create elements.
        m_base->put(Magasin::Cache, QJsonObject{{"cle", "u|/a"}, {"data", j("[1,2,3]")}});
        m_base->supprimer(Magasin::Cache, QStringLiteral("u|/a"));
        QVERIFY(m_base->elements(QStringLiteral("u|/a")).isEmpty());
        // The new list is shorter than the removed one, so any surviving element of [1,2,3] would
        // reappear next to 4.
        m_base->put(Magasin::Cache, QJsonObject{{"cle", "u|/a"}, {"data", j("[4]")}});
        QCOMPARE(m_base->get(Magasin::Cache, QStringLiteral("u|/a"))->value("data"), j("[4]"));
        m_base->vider(Magasin::Cache);
        QVERIFY(m_base->elements(QStringLiteral("u|/a")).isEmpty());
        QVERIFY(!m_base->estListe(QStringLiteral("u|/a")));
        // Pas d'élément sans entrée-liste.
        m_base->put(Magasin::Cache, QJsonObject{{"cle", "u|/o"}, {"data", j("{'a':1}")}});
        // One key was emptied and the other holds an object. In both cases the insertion must be
        // refused and must leave no orphan element behind.
        for (const char *cle : {"u|/a", "u|/o"}) {
            QVERIFY(!m_base->insererEnTete(QString::fromLatin1(cle), 1));
            QVERIFY(m_base->elements(QString::fromLatin1(cle)).isEmpty());
        }
    }

    // La lecture par id passe par l'index des ids, jamais par toute la liste.
    void lectureParIdSuitLIndex()
    {
        const QString plan = m_base->planLectureParId();
        QVERIFY2(plan.contains(QStringLiteral("USING INDEX cache_elements_id")), qPrintable(plan));
        // TEMP would reveal a temporary sort. Its absence means the index already yields the
        // matches in the order wanted.
        QVERIFY2(!plan.contains(QStringLiteral("SCAN")) && !plan.contains(QStringLiteral("TEMP")), qPrintable(plan));
    }

    // Une base d'avant le rangement par élément (une liste entière dans « valeur ») est
    // reprise à l'ouverture : ses listes se lisent et se corrigent par élément.
    void ancienneBaseReprise()
    {
        QTemporaryDir dossier;
        const QString fichier = dossier.filePath(QStringLiteral("cerulia-local.sqlite"));
        sqlite3 *db = nullptr;
        // The file is built with SQLite directly, so that BaseLocale first meets it with the
        // earlier tables already filled.
        QCOMPARE(sqlite3_open(QFile::encodeName(fichier).constData(), &db), SQLITE_OK);
        // There is no element table here: the list sits whole in the JSON of "valeur". One entry
        // is a list and the other an object, so both kinds go through the takeover.
        const char *schema =
            "CREATE TABLE cache (cle TEXT PRIMARY KEY, valeur TEXT) WITHOUT ROWID;"
            "CREATE TABLE outbox (id TEXT PRIMARY KEY, valeur TEXT) WITHOUT ROWID;"
            "CREATE TABLE echecs (id TEXT PRIMARY KEY, valeur TEXT) WITHOUT ROWID;"
            "CREATE TABLE meta (cle TEXT PRIMARY KEY, valeur TEXT) WITHOUT ROWID;"
            "PRAGMA user_version=1;"
            "INSERT INTO cache VALUES ('u1|/pharmacies/me/catalogue', '{\"at\":\"2024-01-01T00:00:00.000Z\","
            "\"chemin\":\"/pharmacies/me/catalogue\",\"cle\":\"u1|/pharmacies/me/catalogue\","
            "\"data\":[{\"id\":\"p1\",\"stock\":4},{\"id\":\"p2\",\"stock\":1}]}');"
            "INSERT INTO cache VALUES ('u1|/pharmacies/me', '{\"at\":\"2024-01-01T00:00:00.000Z\","
            "\"chemin\":\"/pharmacies/me\",\"cle\":\"u1|/pharmacies/me\",\"data\":{\"nom\":\"P\"}}');";
        QCOMPARE(sqlite3_exec(db, schema, nullptr, nullptr, nullptr), SQLITE_OK);
        // The connection is closed before BaseLocale opens the same file.
        sqlite3_close(db);

        m_base = BaseLocale::ouvrirFichier(fichier);
        // The cache made by init was built on the base just replaced, so it has to be rebuilt
        // before any read.
        m_cache = std::make_unique<CacheLecture>(*m_base, m_proprietaire, [this] { return m_maintenant; });
        QCOMPARE(page("/pharmacies/me"), j("{'nom':'P'}"));
        // The takeover must keep the original date, not stamp the entry with the current clock.
        QCOMPARE(m_cache->lire("/pharmacies/me/catalogue")->at, QStringLiteral("2024-01-01T00:00:00.000Z"));
        m_cache->patcherElement("/pharmacies/me/catalogue", QJsonValue("p2"), [](const QJsonObject &o) {
            return avecStock(o, 0);
        });
        // Only p2 changes, from 1 to 0. p1 keeps its 4, and the order of the stored list is
        // preserved.
        QCOMPARE(page("/pharmacies/me/catalogue"), j("[{'id':'p1','stock':4},{'id':'p2','stock':0}]"));
    }
};

QTEST_GUILESS_MAIN(TestCacheElements)
#include "test_cache_elements.moc"
