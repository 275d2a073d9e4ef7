// Une semaine sans réseau : une vente hors ligne quand 10 000 opérations attendent déjà en
// file, face à la même vente quand la file est vide (même catalogue, même disque, tours
// alternés, dans la même passe). Un abonné de la file relit les compteurs à chaque mise en
// file, comme le contrôleur de synchronisation. Cible : au plus 1,2 fois.
// Puis le rejeu de ces 10 000 au retour du réseau : son coût par opération (tenue de la
// file durable, un serveur qui répond aussitôt) face à celui du rejeu de 1 000 ; au plus
// 1,2 fois aussi — la tenue de la file ne croît pas avec sa longueur.

#include "mesure.h"
#include "officine_banc.h"

#include "core/outbox/ecriture_hors_ligne.h"
#include "core/outbox/identifiants.h"
#include "core/outbox/outbox.h"
#include "core/storage/cles_parametres.h"
#include "core/storage/parametres.h"
#include "core/storage/proprietaire.h"
#include "core/transport/connectivite.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QJsonObject>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <algorithm>
#include <memory>

using namespace cerulia;
using namespace cerulia::bancs;

namespace {

constexpr int enFile = 10000;
constexpr int tours = 60;

// Une officine hors ligne complète sur son propre fichier.
struct Poste
{
    ParametresMemoire parametres;
    std::unique_ptr<Proprietaire> proprietaire;
    std::unique_ptr<BaseLocale> base;
    std::unique_ptr<CacheLecture> cache;
    Connectivite connectivite{false};
    std::unique_ptr<Outbox> outbox;
    std::unique_ptr<EcritureHorsLigne> ecriture;
    std::function<void()> desabonner;
    int compte = 0;

    explicit Poste(const QString &fichier)
    {
        parametres.ecrire(QString::fromLatin1(cles::proprietaire), QStringLiteral("u1"));
        proprietaire = std::make_unique<Proprietaire>(parametres);
        base = BaseLocale::ouvrirFichier(fichier);
        cache = std::make_unique<CacheLecture>(*base, *proprietaire);
        outbox = std::make_unique<Outbox>(*base, *proprietaire, connectivite);
        ecriture = std::make_unique<EcritureHorsLigne>(*base, *cache, *outbox);
        amorcer(*cache, *base);
        // Comme le contrôleur : à chaque changement de la file, le nombre et les refus.
        desabonner = outbox->abonnerOutbox([this] {
            compte = outbox->nombreEnAttente();
            (void)outbox->operationsRefusees();
        });
    }
    ~Poste() { desabonner(); }

    void vendre() { ecriture->ecrireHorsLigne("POST", "/officine/ventes", corpsVente(), nouvelUuid()); }
};

// Le serveur qui accepte tout sur-le-champ : ce qui reste est la tenue de la file.
QCoro::Task<ReponseBrute> accepter(Operation)
{
    co_return ReponseBrute{201, QJsonObject{{QStringLiteral("id"), nouvelUuid()}}, false, std::nullopt};
}

// Microsecondes par opération pour rejouer n ventes hors ligne mises en file sur un fichier neuf.
double rejeuParOperation(const QString &fichier, int n)
{
    Poste poste(fichier);
    poste.base->transaction([&] {
        for (int i = 0; i < n; ++i)
            poste.vendre();
    });
    poste.outbox->definirEnvoyeur(&accepter);
    poste.connectivite.setReseau(true);
    BilanRejeu bilan;
    const double us = microsecondes([&] { bilan = QCoro::waitFor(poste.outbox->rejouerOutbox()); });
    if (bilan.envoyees != n || poste.outbox->nombreEnAttente() != 0) {
        std::fprintf(stderr, "banc_vente_hors_ligne_file_10k : rejeu incomplet (%d envoyées sur %d)\n", bilan.envoyees, n);
        return -1;
    }
    return us / n;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_LOGGING_RULES", "cerulia.*.info=false");
    QCoreApplication application(argc, argv);
    QTemporaryDir dossier(QDir::currentPath() + QStringLiteral("/banc-file-XXXXXX"));
    if (!dossier.isValid())
        return 1;
    Poste vide(dossier.filePath("vide.sqlite"));
    Poste chargee(dossier.filePath("chargee.sqlite"));
    // La semaine : 10 000 ventes déjà en file (une transaction, pour aller vite).
    chargee.base->transaction([&] {
        for (int i = 0; i < enFile; ++i)
            chargee.vendre();
    });
    if (chargee.outbox->nombreEnAttente() < enFile) {
        std::fprintf(stderr, "banc_vente_hors_ligne_file_10k : file non remplie\n");
        return 1;
    }
    for (int i = 0; i < 5; ++i) {
        vide.vendre();
        chargee.vendre();
    }
    std::vector<double> sansFile, avecFile;
    for (int i = 0; i < tours; ++i) {
        sansFile.push_back(microsecondes([&] { vide.vendre(); }));
        avecFile.push_back(microsecondes([&] { chargee.vendre(); }));
    }
    const double a = mediane(sansFile);
    const double b = mediane(avecFile);
    std::printf("vente hors ligne : file vide %.0f µs, %d opérations en file %.0f µs (médianes de %d)\n", a,
                chargee.compte, b, tours);
    std::printf("vente_hors_ligne_file_10k: ratio=%.2f cible<=1.2\n", b / a);

    // Le retour du réseau : deux tours alternés de chaque taille, la meilleure de chacune.
    double court = -1, long_ = -1;
    for (int t = 0; t < 2; ++t) {
        const double c = rejeuParOperation(dossier.filePath(QStringLiteral("court%1.sqlite").arg(t)), enFile / 10);
        const double l = rejeuParOperation(dossier.filePath(QStringLiteral("long%1.sqlite").arg(t)), enFile);
        if (c < 0 || l < 0)
            return 1;
        court = court < 0 ? c : std::min(court, c);
        long_ = long_ < 0 ? l : std::min(long_, l);
    }
    std::printf("rejeu : %d opérations en file %.0f µs par opération, %d en file %.0f µs\n", enFile / 10, court, enFile,
                long_);
    std::printf("rejeu_file_10k: ratio=%.2f cible<=1.2\n", long_ / court);
    return 0;
}
