#include "core/transport/erreurs.h"
#include "ui/widgets/attente_page.h"

#include <QCoroTimer>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>

using namespace cerulia;

namespace {

// Une lecture qui répond, ou échoue, quand son minuteur est déclenché.
QCoro::Task<int> lecture(QTimer *declencheur, int valeur, int statutEchec)
{
    co_await declencheur;
    if (statutEchec >= 0)
        throw ErreurApi(QStringLiteral("Refusé par le serveur."), statutEchec);
    co_return valeur;
}

QCoro::Task<void> action(QTimer *declencheur, bool panneInterne)
{
    co_await declencheur;
    if (panneInterne)
        throw std::runtime_error("disque plein");
}

QTimer *minuteur(QObject *parent)
{
    auto *t = new QTimer(parent);
    t->setSingleShot(true);
    // Actif dès sa création (co_await d'un minuteur arrêté rend la main aussitôt) ;
    // start(0) le déclenche.
    t->start(3600 * 1000);
    return t;
}

struct Releve
{
    bool fini = false;
    bool fermee = false;
    bool reussie = false;
    int valeur = 0;
    int statut = 0;
    QString message;
};

QCoro::Task<void> attendreUne(QObject *page, QTimer *t, int statutEchec, std::shared_ptr<Releve> r)
{
    auto lu = co_await dans(page, lecture(t, 42, statutEchec));
    r->fini = true;
    r->fermee = lu.pageFermee();
    r->reussie = lu.reussie();
    r->valeur = lu ? *lu : -1;
    r->statut = lu.statut();
    r->message = lu.message(QStringLiteral("Lecture impossible."));
}

// Une valeur qui note le fil où elle meurt (la copie déplacée ne note rien).
struct Temoin
{
    std::shared_ptr<std::atomic<Qt::HANDLE>> fil;
    Temoin(std::shared_ptr<std::atomic<Qt::HANDLE>> f) : fil(std::move(f)) {}
    Temoin(Temoin &&) = default;
    Temoin &operator=(Temoin &&) = default;
    ~Temoin()
    {
        if (fil)
            fil->store(QThread::currentThreadId());
    }
};

QCoro::Task<Temoin> lectureTemoin(QTimer *declencheur, std::shared_ptr<std::atomic<Qt::HANDLE>> fil)
{
    co_await declencheur;
    co_return Temoin(std::move(fil));
}

} // namespace

class TestAttentePage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void issueDUneLecture_data()
    {
        QTest::addColumn<int>("statutEchec");
        QTest::addColumn<bool>("reussie");
        QTest::addColumn<QString>("message");
        QTest::newRow("réponse") << -1 << true << QStringLiteral("Lecture impossible.");
        QTest::newRow("refus") << 409 << false << QStringLiteral("Refusé par le serveur.");
        QTest::newRow("hors ligne") << 0 << false << QStringLiteral("Refusé par le serveur.");
    }
    void issueDUneLecture()
    {
        QFETCH(int, statutEchec);
        QFETCH(bool, reussie);
        QFETCH(QString, message);
        QObject page;
        auto r = std::make_shared<Releve>();
        QTimer *t = minuteur(this);
        attendreUne(&page, t, statutEchec, r);
        QVERIFY(!r->fini);
        t->start(0);
        QTRY_VERIFY(r->fini);
        QVERIFY(!r->fermee);
        QCOMPARE(r->reussie, reussie);
        QCOMPARE(r->valeur, reussie ? 42 : -1);
        QCOMPARE(r->statut, reussie ? -1 : statutEchec);
        QCOMPARE(r->message, message);
    }

    // La page détruite pendant l'attente : la coroutine reprend quand même, le sait, et
    // l'échec éventuel n'est jamais relancé.
    void pageDetruitePendantLAttente()
    {
        auto page = std::make_unique<QObject>();
        auto r = std::make_shared<Releve>();
        QTimer *t = minuteur(this);
        attendreUne(page.get(), t, 500, r);
        page.reset();
        t->start(0);
        QTRY_VERIFY(r->fini);
        QVERIFY(r->fermee);
        QVERIFY(!r->reussie);
    }

    // La page fermée pendant l'attente : la valeur arrivée ensuite ne meurt pas sur le fil
    // de l'interface (une grande liste l'y gèlerait), seule ou lue avec d'autres.
    void valeurDUnePageFermeeRelacheeAuTravail_data()
    {
        QTest::addColumn<bool>("ensembleDeDeux");
        QTest::newRow("dans") << false;
        QTest::newRow("ensemble") << true;
    }
    void valeurDUnePageFermeeRelacheeAuTravail()
    {
        QFETCH(bool, ensembleDeDeux);
        auto page = std::make_unique<QObject>();
        auto fil = std::make_shared<std::atomic<Qt::HANDLE>>(nullptr);
        QTimer *t = minuteur(this);
        bool fini = false;
        bool fermee = false;
        bool reussie = true;
        auto attendre = [&]() -> QCoro::Task<void> {
            if (ensembleDeDeux) {
                auto lu = co_await ensemble(page.get(), lectureTemoin(t, fil), lecture(t, 1, -1));
                fermee = lu.pageFermee();
                reussie = std::get<0>(lu.issues).reussie();
            } else {
                auto lu = co_await dans(page.get(), lectureTemoin(t, fil));
                fermee = lu.pageFermee();
                reussie = lu.reussie();
            }
            fini = true;
        };
        attendre();
        page.reset();
        t->start(0);
        QTRY_VERIFY(fini);
        QVERIFY(fermee);
        QVERIFY(!reussie);
        QTRY_VERIFY(fil->load() != nullptr);
        QVERIFY(fil->load() != QThread::currentThreadId());
    }

    // Lues ensemble : chacune garde son issue ; la secondaire en échec donne sa valeur de repli,
    // le premier échec dans l'ordre fait le message ; une panne interne ne montre que le repli.
    void lecturesEnsemble()
    {
        QObject page;
        QTimer *a = minuteur(this);
        QTimer *b = minuteur(this);
        QTimer *c = minuteur(this);
        bool fini = false;
        int premiere = 0;
        int seconde = 0;
        bool actionReussie = true;
        QString message;
        QString messageAction;
        bool fermee = true;
        bool toutes = true;
        auto attendre = [&]() -> QCoro::Task<void> {
            auto lu = co_await ensemble(&page, lecture(a, 1, -1), lecture(b, 2, 404), action(c, true));
            fini = true;
            auto &[x, y, z] = lu.issues;
            premiere = std::move(x).valeurOu(-1);
            seconde = std::move(y).valeurOu(-1);
            actionReussie = z.reussie();
            message = lu.message(QStringLiteral("Erreur."));
            fermee = lu.pageFermee();
            toutes = lu.toutesReussies();
            messageAction = z.message(QStringLiteral("Envoi impossible."));
        };
        attendre();
        // Dans le désordre : la dernière répond d'abord.
        c->start(0);
        b->start(0);
        QCoreApplication::processEvents();
        QVERIFY(!fini);
        a->start(0);
        QTRY_VERIFY(fini);
        QCOMPARE(premiere, 1);
        QCOMPARE(seconde, -1);
        QVERIFY(!actionReussie);
        QCOMPARE(message, QStringLiteral("Refusé par le serveur."));
        QVERIFY(!fermee);
        QVERIFY(!toutes);
        QCOMPARE(messageAction, QStringLiteral("Envoi impossible."));
    }
};

QTEST_GUILESS_MAIN(TestAttentePage)
#include "test_attente_page.moc"
