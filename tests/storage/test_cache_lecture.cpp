// Cache de lecture : propriétaire, null gardé, correctifs sans toucher « at », intervalles.
#include "core/storage/base_locale.h"
#include "core/storage/cache_lecture.h"
#include "core/storage/cles_parametres.h"
#include "core/storage/parametres.h"
#include "core/storage/proprietaire.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using namespace cerulia;

// Drives CacheLecture over an in-memory database, with an owner and a clock that the tests set
// themselves. Qt Test calls init before each test function, so entries, settings and time never
// carry over from one to the next. Entries are stored per owner: changing the owner through
// m_proprietaire changes what the same m_cache sees, with no need to rebuild it. The tests check
// results mostly through the cache, and go to the database directly where the stored key or the
// raw fields matter.
class TestCacheLecture : public QObject
{
    Q_OBJECT

    std::unique_ptr<BaseLocale> m_base;
    // Declared before m_proprietaire, which is constructed from it and reads and writes the owner
    // there.
    ParametresMemoire m_parametres;
    Proprietaire m_proprietaire{m_parametres};
    // Current time as the cache sees it; tests move it forward to prove that a patch keeps the old
    // timestamp.
    QDateTime m_maintenant;
    std::unique_ptr<CacheLecture> m_cache;

private Q_SLOTS:
    void init()
    {
        m_base = BaseLocale::enMemoire();
        // Assigns into the existing object instead of replacing it, so m_proprietaire keeps
        // working on the same settings, now empty and out of failure mode.
        m_parametres = ParametresMemoire();
        // The 7 ms show that milliseconds are kept and padded to three digits (".007Z").
        m_maintenant = QDateTime(QDate(2024, 5, 1), QTime(8, 30, 0, 7), Qt::UTC);
        // The lambda reads m_maintenant at call time, so a later change to the member takes effect
        // without a new cache.
        m_cache = std::make_unique<CacheLecture>(*m_base, m_proprietaire, [this] { return m_maintenant; });
    }

    // The owner falls back to "anonyme" in two cases: no owner stored, and settings that throw on
    // read.
    void proprietaireAnonymeSansCleOuEnPanne()
    {
        QCOMPARE(m_proprietaire.proprietaireCourant(), QStringLiteral("anonyme"));
        m_cache->ecrire(QStringLiteral("/pharmacies/me"), QJsonObject{{QStringLiteral("nom"), QStringLiteral("P")}});
        // The stored key is the owner, a "|", then the path; other tests rely on this form.
        QVERIFY(m_base->get(Magasin::Cache, QStringLiteral("anonyme|/pharmacies/me")).has_value());

        m_proprietaire.definirProprietaire(QStringLiteral("u1"));
        QCOMPARE(m_parametres.lire(QString::fromLatin1(cles::proprietaire)), std::optional<QString>(QStringLiteral("u1")));
        QVERIFY(!m_cache->lire(QStringLiteral("/pharmacies/me")).has_value()); // l'autre compte ne voit rien

        // "u1" is still stored but can no longer be read, so the owner becomes "anonyme" again and
        // the entry written at the start is visible once more.
        m_parametres.definirEnPanne(true);
        QCOMPARE(m_proprietaire.proprietaireCourant(), QStringLiteral("anonyme"));
        m_proprietaire.definirProprietaire(QStringLiteral("u2")); // ignoré, sans lever
        QVERIFY(m_cache->lire(QStringLiteral("/pharmacies/me")).has_value());
    }

    void entreeComplete()
    {
        m_cache->ecrire(QStringLiteral("/officine/credits?clientId=c1"), QJsonArray{1});
        // Reads the database directly to pin the stored format: path, timestamp as UTC ISO text
        // with milliseconds, and data.
        const QJsonObject brut = *m_base->get(Magasin::Cache, QStringLiteral("anonyme|/officine/credits?clientId=c1"));
        QCOMPARE(brut.value(QStringLiteral("chemin")).toString(), QStringLiteral("/officine/credits?clientId=c1"));
        QCOMPARE(brut.value(QStringLiteral("at")).toString(), QStringLiteral("2024-05-01T08:30:00.007Z"));
        QCOMPARE(brut.value(QStringLiteral("data")), QJsonValue(QJsonArray{1}));
    }

    // A cached JSON null is a hit whose data is null, while a missing entry is an empty optional;
    // callers must test the optional, not the data.
    void nullEnCacheSeRelitNull()
    {
        m_cache->ecrire(QStringLiteral("/officine/caisse/courante"), QJsonValue(QJsonValue::Null));
        const auto lue = m_cache->lire(QStringLiteral("/officine/caisse/courante"));
        QVERIFY(lue.has_value());
        QVERIFY(lue->data.isNull());
        // Lookup is by exact path: a stored path that merely starts with the requested one is not
        // a hit.
        QVERIFY(!m_cache->lire(QStringLiteral("/officine/caisse")).has_value());
    }

    void patcherGardeAtEtIgnoreLesAbsents()
    {
        // Counts callback runs: zero for the missing path, then one for the existing entry.
        int appels = 0;
        QVERIFY(!m_cache->patcher(QStringLiteral("/jamais-lu"), [&](const QJsonValue &v) {
            ++appels;
            return v;
        }));
        QCOMPARE(appels, 0);
        QVERIFY(!m_cache->lire(QStringLiteral("/jamais-lu")).has_value());

        m_cache->ecrire(QStringLiteral("/officine/dashboard"), QJsonObject{{QStringLiteral("n"), 1}});
        // One hour later, a patch that refreshed "at" would give 09:30 instead of the 08:30
        // expected below.
        m_maintenant = m_maintenant.addSecs(3600);
        QVERIFY(m_cache->patcher(QStringLiteral("/officine/dashboard"), [&](const QJsonValue &v) {
            ++appels;
            // Builds the new value from the cached one: n goes from 1 to 2.
            return QJsonObject{{QStringLiteral("n"), v[QStringLiteral("n")].toInt() + 1}};
        }));
        QCOMPARE(appels, 1);
        const auto lue = m_cache->lire(QStringLiteral("/officine/dashboard"));
        QCOMPARE(lue->data, QJsonValue(QJsonObject{{QStringLiteral("n"), 2}}));
        QCOMPARE(lue->at, QStringLiteral("2024-05-01T08:30:00.007Z"));
    }

    void patcherPrefixeAtteintLesListesParClient()
    {
        m_proprietaire.definirProprietaire(QStringLiteral("u1"));
        // Four of these paths start with "/officine/credits"; "/officine/cred" is too short and
        // "/officine/ventes" differs, so neither may be patched.
        for (const QString &chemin : {QStringLiteral("/officine/credits"), QStringLiteral("/officine/credits?clientId=c1"),
                                      QStringLiteral("/officine/credits?clientId=c2"), QStringLiteral("/officine/creditsX"),
                                      QStringLiteral("/officine/cred"), QStringLiteral("/officine/ventes")})
            m_cache->ecrire(chemin, QJsonArray{});
        m_proprietaire.definirProprietaire(QStringLiteral("u0"));
        m_cache->ecrire(QStringLiteral("/officine/credits"), QJsonArray{});
        // "u10" begins with "u1", so a match on the owner that left out the "|" separator would
        // also reach this account.
        m_proprietaire.definirProprietaire(QStringLiteral("u10"));
        m_cache->ecrire(QStringLiteral("/officine/credits"), QJsonArray{});
        // Patching acts on the current owner, so "u1" must be restored before the call.
        m_proprietaire.definirProprietaire(QStringLiteral("u1"));

        m_maintenant = m_maintenant.addDays(1);
        QStringList vus;
        // The callback receives the path without its owner prefix; storing it as the data shows
        // that each entry got its own result.
        const int n = m_cache->patcherPrefixe(QStringLiteral("/officine/credits"), [&](const QJsonValue &, const QString &chemin) {
            vus << chemin;
            return QJsonArray{chemin};
        });
        // The match is on plain text, not on path segments, which is why "/officine/creditsX"
        // counts as the fourth.
        QCOMPARE(n, 4);
        // Entries are visited in ascending key order: "?" sorts before "X", so the filtered lists
        // come before "creditsX".
        QCOMPARE(vus, (QStringList{QStringLiteral("/officine/credits"), QStringLiteral("/officine/credits?clientId=c1"),
                                   QStringLiteral("/officine/credits?clientId=c2"), QStringLiteral("/officine/creditsX")}));
        QCOMPARE(m_cache->lire(QStringLiteral("/officine/credits?clientId=c2"))->data,
                 QJsonValue(QJsonArray{QStringLiteral("/officine/credits?clientId=c2")}));
        QCOMPARE(m_cache->lire(QStringLiteral("/officine/credits"))->at, QStringLiteral("2024-05-01T08:30:00.007Z"));
        QCOMPARE(m_cache->lire(QStringLiteral("/officine/ventes"))->data, QJsonValue(QJsonArray{}));

        // Les autres comptes, même aux identifiants voisins, ne sont pas touchés.
        for (const QString &autre : {QStringLiteral("u0"), QStringLiteral("u10")}) {
            m_proprietaire.definirProprietaire(autre);
            QCOMPARE(m_cache->lire(QStringLiteral("/officine/credits"))->data, QJsonValue(QJsonArray{}));
        }
    }

    void viderCompteNeTouchePasLesAutres()
    {
        m_proprietaire.definirProprietaire(QStringLiteral("u1"));
        m_cache->ecrire(QStringLiteral("/a"), 1);
        m_cache->ecrire(QStringLiteral("/b"), 2);
        m_proprietaire.definirProprietaire(QStringLiteral("u2"));
        m_cache->ecrire(QStringLiteral("/a"), 3);
        // viderCompte takes no argument and clears the current owner, so the test returns to "u1"
        // first; "/a" of "u2" must survive.
        m_proprietaire.definirProprietaire(QStringLiteral("u1"));
        m_cache->viderCompte();
        QVERIFY(!m_cache->lire(QStringLiteral("/a")).has_value());
        m_proprietaire.definirProprietaire(QStringLiteral("u2"));
        QCOMPARE(m_cache->lire(QStringLiteral("/a"))->data, QJsonValue(3));
    }

    void correctifDansUneTransactionAnnulee()
    {
        m_cache->ecrire(QStringLiteral("/a"), 1);
        // The exception must leave transaction() and undo both patches: "/a" goes from 1 to 2,
        // then to 3 through the "/" prefix, and reads 1 again afterwards.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, m_base->transaction([&] {
            m_cache->patcher(QStringLiteral("/a"), [](const QJsonValue &) { return QJsonValue(2); });
            m_cache->patcherPrefixe(QStringLiteral("/"), [](const QJsonValue &, const QString &) { return QJsonValue(3); });
            throw std::runtime_error("panne");
        }));
        QCOMPARE(m_cache->lire(QStringLiteral("/a"))->data, QJsonValue(1));
    }
};

QTEST_GUILESS_MAIN(TestCacheLecture)
#include "test_cache_lecture.moc"
