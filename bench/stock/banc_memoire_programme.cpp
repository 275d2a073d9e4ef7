// La mémoire du vrai programme face à une grande officine (serveur de démonstration,
// 10 000 produits avec lots et photos) : connexion, comptoir, stock, puis le catalogue
// parcouru jusqu'à la dernière carte. Sa mémoire proportionnelle (PSS) est comparée à celle
// d'une fenêtre Qt Widgets nue, mesurée dans la même passe ; cible : au plus 4 fois.
//
// Sans argument : lance le serveur, puis ce même banc deux fois (« --nu », « --programme »),
// chacun dans un profil neuf, et lit la mesure que chacun écrit sur sa dernière ligne.

#include "host/application_hote.h"
#include "host/fenetre_principale.h"
#include "serveur_demo_processus.h"
#include "core/session/auth_provider.h"
#include "core/session/coeur.h"
#include "ui/frame/interface_application.h"
#include "ui/frame/routeur.h"
#include "ui/sales/page_point_de_vente.h"
#include "ui/widgets/chargeur_images.h"
#include "ui/stock/modele_catalogue.h"
#include "ui/stock/page_catalogue.h"
#include "ui/stock/page_stock.h"
#include "ui/stock/vue_cartes.h"

#include <QApplication>
#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>

using namespace cerulia;

namespace {

constexpr double cible = 4.0;
const QString telephone = QStringLiteral("+224620000001");
const QString motDePasse = QStringLiteral("demo1234");

qint64 pssKo()
{
    QFile f(QStringLiteral("/proc/self/smaps_rollup"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &ligne : f.readAll().split('\n'))
        if (ligne.startsWith("Pss:"))
            return ligne.mid(4).trimmed().split(' ').first().toLongLong();
    return -1;
}

// Fait tourner la boucle par tranches de 10 ms jusqu'à la condition ou au délai (le banc
// pilote le programme de l'extérieur de tout gestionnaire).
bool attendre(const std::function<bool()> &condition, int ms)
{
    QElapsedTimer chrono;
    chrono.start();
    while (!condition()) {
        if (chrono.elapsed() > ms)
            return false;
        QEventLoop boucle;
        QTimer::singleShot(10, &boucle, &QEventLoop::quit);
        boucle.exec();
    }
    return true;
}

int fenetreNue(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget fenetre;
    fenetre.resize(1280, 900);
    auto *l = new QLabel(QStringLiteral("Fenêtre nue"), &fenetre);
    l->move(20, 20);
    fenetre.show();
    attendre([] { return false; }, 500);
    std::printf("pss=%lld\n", static_cast<long long>(pssKo()));
    return 0;
}

int programme(int argc, char **argv)
{
    QApplication app(argc, argv);
    configurerApplication(app);
    ApplicationHote hote;
    hote.demarrer();
    InterfaceApplication &interface = hote.interface();
    if (!attendre([&] { return interface.coeur() != nullptr && interface.routeur() != nullptr; }, 30000)) {
        std::fprintf(stderr, "banc_memoire_programme : l'interface ne démarre pas\n");
        return 1;
    }
    bool connecte = false;
    auto connexion = [&]() -> QCoro::Task<void> {
        try {
            co_await interface.coeur()->session().login(telephone, motDePasse);
            connecte = true;
        } catch (...) {
        }
    };
    connexion();
    if (!attendre([&] { return connecte; }, 60000)) {
        std::fprintf(stderr, "banc_memoire_programme : connexion impossible\n");
        return 1;
    }
    QWidget *racine = &hote.fenetre();
    std::fprintf(stderr, "étape connexion : %lld Kio\n", static_cast<long long>(pssKo()));
    interface.routeur()->naviguer(QStringLiteral("/vente"));
    attendre([&] {
        auto *p = racine->findChild<PagePointDeVente *>();
        return p && !p->chargementEnCours() && !p->logique().produits().isEmpty();
    }, 120000);
    std::fprintf(stderr, "étape comptoir : %lld Kio\n", static_cast<long long>(pssKo()));
    interface.routeur()->naviguer(QStringLiteral("/stock"));
    attendre([&] {
        auto *p = racine->findChild<PageStock *>();
        return p && !p->chargementEnCours() && !p->produits().isEmpty();
    }, 120000);
    std::fprintf(stderr, "étape stock : %lld Kio\n", static_cast<long long>(pssKo()));
    interface.routeur()->naviguer(QStringLiteral("/catalogue"));
    PageCatalogue *catalogue = nullptr;
    attendre([&] {
        catalogue = racine->findChild<PageCatalogue *>();
        return catalogue && !catalogue->chargementEnCours() && catalogue->modele().rowCount() > 0;
    }, 120000);
    if (!catalogue) {
        std::fprintf(stderr, "banc_memoire_programme : catalogue absent\n");
        return 1;
    }
    std::fprintf(stderr, "étape catalogue : %lld Kio\n", static_cast<long long>(pssKo()));
    // Jusqu'à la dernière carte, par pages d'écran : les vignettes visibles se chargent.
    QScrollBar *barre = catalogue->grille()->verticalScrollBar();
    while (barre->value() < barre->maximum()) {
        barre->setValue(barre->value() + barre->pageStep());
        attendre([] { return false; }, 5);
    }
    attendre([] { return false; }, 2000);
    std::printf("cartes=%d requetes=%d\n", catalogue->modele().rowCount(), catalogue->chargeur().requetesEnvoyees());
    std::printf("pss=%lld\n", static_cast<long long>(pssKo()));
    return 0;
}

// Lance ce banc dans un mode donné, profil neuf, et rend la PSS lue (Kio), -1 sinon.
qint64 mesurer(const QString &mode, const QString &adresseApi)
{
    QTemporaryDir profil;
    QDir(profil.path()).mkpath(QStringLiteral("config/orvalis"));
    QDir(profil.path()).mkpath(QStringLiteral("run"));
    QFile::setPermissions(profil.filePath(QStringLiteral("run")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile ini(profil.filePath(QStringLiteral("config/orvalis/Cerulia.ini")));
    if (ini.open(QIODevice::WriteOnly))
        ini.write("[General]\npharma.apiUrl=" + adresseApi.toUtf8() + "\n");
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
    p.start(QCoreApplication::applicationFilePath(), {mode});
    if (!p.waitForFinished(600000))
        return -1;
    qint64 pss = -1;
    for (const QByteArray &ligne : p.readAllStandardOutput().split('\n')) {
        if (ligne.startsWith("pss="))
            pss = ligne.mid(4).toLongLong();
        else if (!ligne.isEmpty())
            std::printf("%s : %s\n", qPrintable(mode), ligne.constData());
    }
    return pss;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && QByteArray(argv[1]) == "--nu")
        return fenetreNue(argc, argv);
    if (argc > 1 && QByteArray(argv[1]) == "--programme")
        return programme(argc, argv);

    QCoreApplication app(argc, argv);
    QTemporaryDir dossier;
    outils::ServeurDemo serveur(QStringLiteral(CERULIA_SERVEUR_DEMO), dossier.filePath(QStringLiteral("serveur.sqlite")),
                                {QStringLiteral("--donnees-demo"), QStringLiteral("--produits"), QStringLiteral("10000"),
                                 QStringLiteral("--hachage-leger"), QStringLiteral("--telephone-demo"), telephone,
                                 QStringLiteral("--mot-de-passe-demo"), motDePasse});
    if (!serveur.lancer()) {
        std::fprintf(stderr, "banc_memoire_programme : serveur de démonstration muet\n%s", serveur.journal().constData());
        return 1;
    }
    const qint64 nu = mesurer(QStringLiteral("--nu"), serveur.adresseApi());
    const qint64 reel = mesurer(QStringLiteral("--programme"), serveur.adresseApi());
    if (nu <= 0 || reel <= 0) {
        std::fprintf(stderr, "banc_memoire_programme : mesure manquée (nu %lld, programme %lld)\n",
                     static_cast<long long>(nu), static_cast<long long>(reel));
        return 1;
    }
    std::printf("PSS : programme %lld Kio, fenêtre nue %lld Kio\n", static_cast<long long>(reel),
                static_cast<long long>(nu));
    std::printf("memoire_programme: ratio=%.2f cible<=%.0f\n", double(reel) / double(nu), cible);
    return 0;
}
