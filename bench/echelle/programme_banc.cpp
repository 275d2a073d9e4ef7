/*
 * Runs a bench as two processes: a parent that starts a demonstration server and relaunches its
 * own executable in a throwaway profile, and that child, which drives the real application and
 * prints "key=number" lines for the parent to parse. Both use the same credentials, given to the
 * server by one and used to log in by the other. The child's waits rest on attendre, which keeps
 * the Qt event loop turning so that timers and coroutines can advance. Login comes first, then the
 * read-ahead, then a quiet stretch. Memory is read from /proc, and loop stalls from a 1 ms timer.
 */
#include "programme_banc.h"

#include "host/application_hote.h"
#include "serveur_demo_processus.h"
#include "core/session/auth_provider.h"
#include "core/session/coeur.h"
#include "core/session/offline_provider.h"
#include "core/transport/transport.h"
#include "ui/frame/interface_application.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>

namespace banc {

using namespace cerulia;

namespace {

const QString telephone = QStringLiteral("+224620000001");
const QString motDePasse = QStringLiteral("demo1234");

// Gives 0 when the file cannot be opened, for instance because the process has ended, and also
// when it holds no such line.
qint64 pssDe(const QString &fichier)
{
    QFile f(fichier);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    // The colon in the prefix keeps out neighbours such as "Pss_Anon:". From "Pss:    1234 kB",
    // the cut and trim leave "1234 kB", whose first word gives 1234.
    for (const QByteArray &ligne : f.readAll().split('\n'))
        if (ligne.startsWith("Pss:"))
            return ligne.mid(4).trimmed().split(' ').first().toLongLong();
    return 0;
}

} // namespace

qint64 pssKo(qint64 pid)
{
    return pssDe(pid ? QStringLiteral("/proc/%1/smaps_rollup").arg(pid) : QStringLiteral("/proc/self/smaps_rollup"));
}

qint64 pssArbreKo(qint64 racine)
{
    // Les enfants de chaque processus, lus dans /proc/<pid>/task/<tid>/children.
    qint64 total = 0;
    // A stack of pids still to weigh; a process that ends meanwhile adds 0 and lists no children.
    // The root must be a real pid, since 0 would weigh this process but find no /proc/0/task to
    // descend into.
    QList<qint64> aVoir{racine};
    while (!aVoir.isEmpty()) {
        const qint64 pid = aVoir.takeLast();
        total += pssKo(pid);
        const QStringList taches = QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString &tache : taches) {
            QFile f(QStringLiteral("/proc/%1/task/%2/children").arg(pid).arg(tache));
            if (f.open(QIODevice::ReadOnly))
                for (const QByteArray &enfant : f.readAll().split(' '))
                    if (!enfant.trimmed().isEmpty())
                        aVoir.append(enfant.trimmed().toLongLong());
        }
    }
    return total;
}

// The condition is tested before the delay, so one that already holds succeeds even with ms at 0.
// Each turn runs a nested event loop, so slots and coroutines can run during the call and change
// what the caller holds.
bool attendre(const std::function<bool()> &condition, int ms)
{
    QElapsedTimer chrono;
    chrono.start();
    while (!condition()) {
        if (chrono.elapsed() > ms)
            return false;
        QEventLoop boucle;
        QTimer::singleShot(5, &boucle, &QEventLoop::quit);
        boucle.exec();
    }
    return true;
}

std::unique_ptr<outils::ServeurDemo> lancerServeur(int produits, const QString &dossier)
{
    auto serveur = std::make_unique<outils::ServeurDemo>(
        QStringLiteral(CERULIA_SERVEUR_DEMO), dossier + QStringLiteral("/serveur.sqlite"),
        QStringList{QStringLiteral("--donnees-demo"), QStringLiteral("--produits"), QString::number(produits),
                    QStringLiteral("--hachage-leger"), QStringLiteral("--telephone-demo"), telephone,
                    QStringLiteral("--mot-de-passe-demo"), motDePasse});
    if (!serveur->lancer()) {
        std::fprintf(stderr, "serveur de démonstration muet\n%s", serveur->journal().constData());
        return nullptr;
    }
    return serveur;
}

QList<QByteArray> relancer(const QString &mode, const QString &adresseApi, int delaiMs)
{
    // Un serveur déjà lancé peut être donné (mise au point) : BANC_ADRESSE_API.
    const QString adresse = qEnvironmentVariableIsSet("BANC_ADRESSE_API") ? qEnvironmentVariable("BANC_ADRESSE_API") : adresseApi;
    // Declared before the process, hence destroyed after it: the profile outlives the child, even
    // when the delay expires and QProcess's destructor kills it.
    QTemporaryDir profil;
    QDir(profil.path()).mkpath(QStringLiteral("config/orvalis"));
    QDir(profil.path()).mkpath(QStringLiteral("run"));
    QFile::setPermissions(profil.filePath(QStringLiteral("run")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile ini(profil.filePath(QStringLiteral("config/orvalis/Cerulia.ini")));
    if (ini.open(QIODevice::WriteOnly))
        ini.write("[General]\npharma.apiUrl=" + adresse.toUtf8() + "\n");
    ini.close();
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), profil.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), profil.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), profil.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), profil.filePath(QStringLiteral("run")));
    env.insert(QStringLiteral("HOME"), profil.path());
    // Aucun trousseau : la session vit pour la passe seulement, sans boîte du système.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent"));
    if (env.value(QStringLiteral("QT_QPA_PLATFORM")).isEmpty())
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Mise au point : BANC_LANCEUR="heaptrack -o /tmp/tas" lance le programme sous cet outil.
    QStringList lanceur = qEnvironmentVariable("BANC_LANCEUR").split(u' ', Qt::SkipEmptyParts);
    lanceur << QCoreApplication::applicationFilePath() << mode;
    // start takes its list by reference, so it sees it after takeFirst has removed the program.
    // With the example above, heaptrack is run with -o, /tmp/tas, this executable and the mode;
    // without a launcher, this executable is run with the mode.
    p.start(lanceur.takeFirst(), lanceur);
    if (!p.waitForFinished(delaiMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "%s : fin anormale (état %d, code %d)\n", qPrintable(mode), int(p.exitStatus()),
                     p.exitCode());
        return {};
    }
    return p.readAllStandardOutput().split('\n');
}

double valeur(const QList<QByteArray> &lignes, const QByteArray &cle)
{
    // The added '=' separates keys that share a start: "pss" does not match "pss_avant=900".
    for (const QByteArray &ligne : lignes)
        if (ligne.startsWith(cle + '='))
            return ligne.mid(cle.size() + 1).toDouble();
    return -1;
}

qint64 Sonde::maintenantNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

Sonde::Sonde()
{
    // Sets the reference tick before the timer starts; with m_dernier left at 0, the first delay
    // would be the whole monotonic clock.
    remettreAZero();
    m_minuteur.setTimerType(Qt::PreciseTimer);
    m_minuteur.setInterval(1);
    QObject::connect(&m_minuteur, &QTimer::timeout, [this] {
        // Example: last tick at 10 ms, this one at 61 ms; the gap is 51 ms, so the delay is 50 ms
        // and its start is 10 ms, from which finPireS gets back 10 + 50 + 1 = 61 ms.
        const qint64 t = maintenantNs();
        // Le retard au-delà de la période du minuteur.
        if (t - m_dernier - 1000000 > m_pire) {
            m_pire = t - m_dernier - 1000000;
            m_debutPire = m_dernier;
        }
        m_dernier = t;
    });
    m_minuteur.start();
}

bool demarrerEtConnecter(ApplicationHote &hote)
{
    hote.demarrer();
    InterfaceApplication &interface = hote.interface();
    if (!attendre([&] { return interface.coeur() != nullptr && interface.routeur() != nullptr; }, 30000)) {
        std::fprintf(stderr, "l'interface ne démarre pas\n");
        return false;
    }
    bool connecte = false;
    // Set on failure too, so a refused login ends the wait at once instead of after 120 s;
    // connecte tells the two outcomes apart.
    bool fini = false;
    auto connexion = [&]() -> QCoro::Task<void> {
        try {
            co_await interface.coeur()->session().login(telephone, motDePasse);
            connecte = true;
        } catch (...) {
        }
        fini = true;
    };
    connexion();
    if (!attendre([&] { return fini; }, 120000) || !connecte) {
        std::fprintf(stderr, "connexion impossible\n");
        return false;
    }
    return true;
}

bool attendreLectureAvance(Coeur &coeur, int ms)
{
    QElapsedTimer chrono;
    chrono.start();
    // Elle commence à la connexion : attendre qu'elle ait paru, puis qu'elle finisse.
    attendre([&] { return coeur.synchro().prechargement().has_value(); }, 5000);
    // The wait above may time out without stopping the bench: a read-ahead already over passes
    // this test at once.
    if (!attendre([&] { return !coeur.synchro().prechargement().has_value(); }, ms))
        return false;
    // The quiet stretch gets what is left of ms, but at least 1 s: with ms at 300000 and 40 s
    // spent, 260000.
    return attendreRepos(coeur, 200, int(std::max<qint64>(1000, ms - chrono.elapsed())));
}

bool attendreRepos(Coeur &coeur, int calmeMs, int ms)
{
    QElapsedTimer calme;
    calme.start();
    return attendre([&] {
        // An exchange in progress pushes the start of the quiet stretch forward: last seen at 1000
        // ms with calmeMs at 200, success comes at about 1200 ms. ms must therefore be larger than
        // calmeMs.
        if (coeur.transport().echangesEnCours() > 0)
            calme.restart();
        return calme.elapsed() >= calmeMs;
    }, ms);
}

QStringList routesPages()
{
    return {QStringLiteral("/vente"),     QStringLiteral("/stock"),        QStringLiteral("/caisse"),
            QStringLiteral("/ventes"),    QStringLiteral("/rapports"),     QStringLiteral("/clients"),
            QStringLiteral("/fournisseurs"), QStringLiteral("/catalogue"), QStringLiteral("/commandes"),
            QStringLiteral("/profil"),    QStringLiteral("/parametres"),   QStringLiteral("/")};
}

} // namespace banc
