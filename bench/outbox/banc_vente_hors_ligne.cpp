// Une vente hors ligne durable (applicateur + mise en file, une transaction) avec un
// catalogue de 5 000 produits et 500 pages en cache, face à une transaction SQLite nue
// et durable (WAL, synchronous=FULL) d'une insertion, sur le même disque, dans la même passe.

#include "mesure.h"
#include "officine_banc.h"

#include "core/outbox/ecriture_hors_ligne.h"
#include "core/outbox/identifiants.h"
#include "core/outbox/outbox.h"
#include "core/storage/base_locale.h"
#include "core/storage/cache_lecture.h"
#include "core/storage/cles_parametres.h"
#include "core/storage/parametres.h"
#include "core/storage/proprietaire.h"
#include "core/texte_json.h"
#include "core/transport/connectivite.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>
#include <stdexcept>

using namespace cerulia;
using namespace cerulia::bancs;

namespace {

constexpr int tours = 60;

// Le témoin : une insertion durable nue, dans un fichier du même dossier.
class Temoin
{
public:
    explicit Temoin(const QString &fichier)
    {
        if (sqlite3_open(fichier.toUtf8().constData(), &m_base) != SQLITE_OK)
            throw std::runtime_error("ouverture du témoin");
        executer("PRAGMA journal_mode=WAL");
        executer("PRAGMA synchronous=FULL");
        executer("CREATE TABLE t(cle TEXT PRIMARY KEY, valeur TEXT) WITHOUT ROWID");
        sqlite3_prepare_v2(m_base, "INSERT INTO t(cle, valeur) VALUES (?1, ?2) ON CONFLICT(cle) DO UPDATE SET valeur = excluded.valeur", -1, &m_insertion, nullptr);
        m_valeur = texteJson(vente(0));
    }
    ~Temoin()
    {
        sqlite3_finalize(m_insertion);
        sqlite3_close(m_base);
    }

    // Une insertion neuve de la taille d'une vente ; avec valeur, le remplacement durable
    // de cette valeur sous une clé fixe, comme la réécriture d'une page du cache (le plancher).
    void inserer(const QByteArray *valeur = nullptr)
    {
        const QByteArray cle = valeur ? QByteArray("plancher") : nouvelUuid().toUtf8();
        if (!valeur)
            valeur = &m_valeur;
        executer("BEGIN IMMEDIATE");
        sqlite3_bind_text(m_insertion, 1, cle.constData(), int(cle.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(m_insertion, 2, valeur->constData(), int(valeur->size()), SQLITE_TRANSIENT);
        if (sqlite3_step(m_insertion) != SQLITE_DONE)
            throw std::runtime_error("insertion du témoin");
        sqlite3_reset(m_insertion);
        executer("COMMIT");
    }

private:
    void executer(const char *sql)
    {
        if (sqlite3_exec(m_base, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(m_base));
    }

    sqlite3 *m_base = nullptr;
    sqlite3_stmt *m_insertion = nullptr;
    QByteArray m_valeur;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QTemporaryDir dossier(QDir::currentPath() + QStringLiteral("/banc-vente-XXXXXX"));
    if (!dossier.isValid())
        return 1;

    ParametresMemoire parametres;
    parametres.ecrire(QString::fromLatin1(cles::proprietaire), QStringLiteral("u1"));
    Proprietaire proprietaire(parametres);
    auto base = BaseLocale::ouvrirFichier(dossier.filePath("cerulia-local.sqlite"));
    CacheLecture cache(*base, proprietaire);
    Connectivite connectivite(false);
    Outbox outbox(*base, proprietaire, connectivite);
    EcritureHorsLigne ecriture(*base, cache, outbox);
    amorcer(cache, *base);
    Temoin temoin(dossier.filePath("temoin.sqlite"));

    const QJsonObject corps{{"lignes", QJsonArray{QJsonObject{{"medicamentId", "p00042"}, {"quantite", 2}},
                                                  QJsonObject{{"medicamentId", "p01234"}, {"quantite", 1}},
                                                  QJsonObject{{"medicamentId", "p04999"}, {"quantite", 3}}}},
                            {"modePaiement", "ESPECES"}};
    auto vendre = [&] { ecriture.ecrireHorsLigne("POST", "/officine/ventes", corps, nouvelUuid()); };

    // Échauffement, puis tours alternés pour que le bruit du disque touche les deux côtés.
    for (int i = 0; i < 5; ++i) {
        temoin.inserer();
        vendre();
    }
    std::vector<double> nus, ventes;
    for (int i = 0; i < tours; ++i) {
        nus.push_back(microsecondes([&] { temoin.inserer(); }));
        ventes.push_back(microsecondes(vendre));
    }
    const double nu = mediane(nus);
    const double venteHorsLigne = mediane(ventes);

    // Pour mémoire : ce que coûterait le catalogue entier, relu (analyse JSON), sérialisé
    // et réécrit durablement ; une vente n'en lit et n'en réécrit que les fiches vendues.
    std::vector<double> lectures, serialisations, planchers;
    QByteArray texteCatalogue;
    for (int i = 0; i < 10; ++i) {
        QJsonValue catalogue;
        lectures.push_back(microsecondes([&] { catalogue = cache.lire("/pharmacies/me/catalogue")->data; }));
        serialisations.push_back(microsecondes([&] { texteCatalogue = texteJson(catalogue); }));
        planchers.push_back(microsecondes([&] { temoin.inserer(&texteCatalogue); }));
    }
    const int ecrituresAvant = base->ecrituresTentees();
    vendre();
    std::printf("transaction SQLite nue durable : %.0f µs (médiane de %d)\n", nu, tours);
    std::printf("catalogue entier, pour mémoire : %lld octets ; lecture %.0f µs, sérialisation %.0f µs, "
                "écriture durable nue de sa valeur %.0f µs (%.1f × le témoin)\n",
                static_cast<long long>(texteCatalogue.size()), mediane(lectures), mediane(serialisations),
                mediane(planchers), mediane(planchers) / nu);
    std::printf("écritures de la base par vente : %d\n", base->ecrituresTentees() - ecrituresAvant);
    std::printf("vente hors ligne (%d produits, %d pages) : %.0f µs (médiane de %d)\n", produits, pages,
                venteHorsLigne, tours);
    std::printf("vente_hors_ligne: ratio=%.2f cible<=3\n", venteHorsLigne / nu);
    return 0;
}
