// Une frappe dans la recherche du comptoir sur 10 000 produits, comme l'écran la vit : la
// page entière (vrai cœur, catalogue du cache hors ligne, panier, client, code-barres) ;
// filtre, mise à jour du modèle, disposition de la page et dessin de toute la fenêtre.
// Le rapport est pris sur la durée d'une image à 60 Hz (16,7 ms) : une frappe doit tenir
// dans un dixième d'image.

#include "catalogue_banc.h"
#include "core/api/api.h"
#include "core/session/coeur.h"
#include "core/session/offline_provider.h"
#include "core/storage/base_locale.h"
#include "core/storage/cache_lecture.h"
#include "core/storage/cles_parametres.h"
#include "core/storage/coffre_secrets.h"
#include "core/storage/parametres.h"
#include "ui/sales/liste_produits.h"
#include "ui/sales/page_point_de_vente.h"
#include "ui/widgets/theme.h"

#include <QApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QVBoxLayout>

#include <cstdio>
#include <vector>

using namespace cerulia;

namespace {

constexpr int produits = 10000;
constexpr int tours = 20;
constexpr double image = 1000.0 / 60.0;
// On tape « paracét » puis on efface jusqu'au vide : le retour à la liste entière compte.
const QStringList frappes = {"p", "pa", "par", "para", "parac", "parace", "paracé", "paracét",
                             "paracé", "parace", "parac", "para", "par", "pa", "p", ""};

// Le catalogue du banc comme le serveur l'envoie (prix en texte décimal).
QJsonArray catalogueJson()
{
    QJsonArray a;
    for (const Medicament &m : bancs::catalogue(produits))
        a.append(QJsonObject{{"id", m.id}, {"libelle", m.libelle}, {"dci", *m.dci}, {"dosage", *m.dosage},
                             {"prix", m.prix.texteDecimal()}, {"stock", m.stock}, {"seuilAlerte", m.seuilAlerte},
                             {"necessiteOrdonnance", m.necessiteOrdonnance}, {"statut", m.statut}});
    return a;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    appliquerTheme(app);

    // Un poste hors ligne, session gardée, catalogue et clients en cache : la page se charge
    // comme au comptoir sans réseau, sans serveur à attendre.
    ParametresMemoire parametres;
    parametres.ecrire(QString::fromLatin1(cles::proprietaire), QStringLiteral("u1"));
    CoffreMemoire coffre;
    auto base = BaseLocale::enMemoire();
    QCoro::waitFor(coffre.ecrire(QString::fromLatin1(cles::jetonAcces), QStringLiteral("a-u1")));
    QCoro::waitFor(coffre.ecrire(QString::fromLatin1(cles::jetonRenouvellement), QStringLiteral("r-u1")));
    ConfigurationCoeur config;
    config.parametres = &parametres;
    config.base = base.get();
    config.coffre = &coffre;
    config.adresseDefaut = QStringLiteral("http://127.0.0.1:9/api");
    std::unique_ptr<Coeur> coeur = QCoro::waitFor(Coeur::creer(config));
    coeur->synchro().forcerHorsLigne(true);
    coeur->cache().ecrire(QStringLiteral("/pharmacies/me/catalogue"), catalogueJson());
    coeur->cache().ecrire(QStringLiteral("/pharmacies/me/clients"), QJsonArray{});
    coeur->cache().ecrire(QStringLiteral("/officine/stock/lots"), QJsonArray{});

    QWidget fenetre;
    fenetre.resize(1280, 900);
    auto *v = new QVBoxLayout(&fenetre);
    DependancesPointDeVente d{.api = coeur->api(), .synchro = coeur->synchro(), .parametres = parametres};
    auto *page = new PagePointDeVente(d, &fenetre);
    v->addWidget(page);
    fenetre.show();
    bool charge = false;
    QObject::connect(page, &PagePointDeVente::charge, page, [&] { charge = true; });
    QElapsedTimer attente;
    attente.start();
    while (!charge && attente.elapsed() < 60000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    auto *recherche = fenetre.findChild<QLineEdit *>(QStringLiteral("rechercheProduit"));
    if (!charge || !recherche || page->modeleProduits()->rowCount() < produits / 2) {
        std::fprintf(stderr, "comptoir non chargé (%d produits listés)\n",
                     page->modeleProduits() ? page->modeleProduits()->rowCount() : -1);
        return 1;
    }
    recherche->setFocus();
    QApplication::processEvents();

    // Par frappe, la médiane des tours ; la frappe la plus lourde fait le rapport.
    std::vector<std::vector<double>> mesures(frappes.size());
    qsizetype garde = 0;
    for (int t = 0; t < tours; ++t) {
        for (qsizetype i = 0; i < frappes.size(); ++i) {
            QElapsedTimer chrono;
            chrono.start();
            recherche->setText(frappes[i]);
            QApplication::processEvents(); // dispositions différées (liste, page)
            fenetre.repaint(); // l'image de toute la fenêtre, dessinée tout de suite
            mesures[i].push_back(chrono.nsecsElapsed() / 1e6);
            garde += page->modeleProduits()->rowCount();
        }
    }
    double pire = 0;
    QString laPlusLourde;
    for (qsizetype i = 0; i < frappes.size(); ++i) {
        const double m = bancs::mediane(mesures[i]);
        if (m > pire) {
            pire = m;
            laPlusLourde = frappes[i];
        }
    }
    std::printf("frappe la plus lourde « %s » (page entière) : %.3f ms (image %.1f ms) [%lld]\n",
                qPrintable(laPlusLourde), pire, image, static_cast<long long>(garde % 7));
    std::printf("frappe_comptoir: ratio=%.3f cible<=0.1\n", pire / image);
    delete page;
    coeur.reset();
    return 0;
}
