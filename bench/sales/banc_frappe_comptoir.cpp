// Une frappe dans la recherche du comptoir sur 10 000 produits, comme l'écran la vit : la
// page entière (vrai cœur, catalogue du cache hors ligne, panier, client, code-barres) ;
// la touche envoyée au champ, puis filtre, mise à jour du modèle, dispositions de la page
// et dessin de ce qui a changé dans la fenêtre.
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
const QStringList frappes = {"p", "pa", "par", "para", "parac", "paracé", "paracét",
                             "paracé", "parac", "para", "par", "pa", "p", ""};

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
    // La douchette lue sur toute la page retient une touche jusqu'à la suivante (ou son
    // délai) pour reconnaître une lecture : une attente voulue, pas un travail. Mesurée
    // seule, la frappe part directement au champ.
    d.douchetteSurLaPage = false;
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

    // Les images de la liste : chaque frappe qui change la liste doit la redessiner, et ce
    // dessin compte dans sa mesure.
    struct CompteImages : QObject
    {
        int images = 0;
        bool eventFilter(QObject *, QEvent *e) override
        {
            images += e->type() == QEvent::Paint;
            return false;
        }
    } compte;
    auto *liste = fenetre.findChild<ListeProduits *>(QStringLiteral("listeProduits"));
    liste->viewport()->installEventFilter(&compte);

    // Une frappe est l'édition du champ que fait une touche (un caractère ajouté, ou
    // Retour arrière), puis tout ce que la fenêtre en fait jusqu'au repos : filtre, modèle,
    // dispositions et dessin de ce qui a changé.
    auto taper = [&](const QString &avant, const QString &apres) {
        if (apres.size() > avant.size())
            recherche->insert(apres.right(1));
        else
            recherche->backspace();
        QApplication::processEvents();
        QApplication::sendPostedEvents();
    };

    // Par frappe, la médiane des tours ; la frappe la plus lourde fait le rapport.
    std::vector<std::vector<double>> mesures(frappes.size());
    qsizetype garde = 0;
    int sansImage = 0;
    for (int t = 0; t < tours; ++t) {
        QString texte = recherche->text();
        for (qsizetype i = 0; i < frappes.size(); ++i) {
            const int imagesAvant = compte.images;
            const qsizetype lignesAvant = page->modeleProduits()->rowCount();
            QElapsedTimer chrono;
            chrono.start();
            taper(texte, frappes[i]);
            mesures[i].push_back(chrono.nsecsElapsed() / 1e6);
            texte = recherche->text();
            if (texte != frappes[i]) {
                std::fprintf(stderr, "frappe perdue : « %s » au lieu de « %s »\n", qPrintable(texte), qPrintable(frappes[i]));
                return 1;
            }
            if (page->modeleProduits()->rowCount() != lignesAvant && compte.images == imagesAvant)
                ++sansImage;
            garde += page->modeleProduits()->rowCount();
        }
    }
    if (sansImage > 0) {
        std::fprintf(stderr, "%d frappes ont changé la liste sans la redessiner : mesure sans dessin\n", sansImage);
        return 1;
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
