#pragma once

// Les douze applicateurs, réunis par la table de appliers.cpp.

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>

namespace cerulia {

class CacheLecture;

// Pages du cache que les applicateurs touchent (chemins du propriétaire courant).
namespace pages {
inline const QString catalogue = QStringLiteral("/pharmacies/me/catalogue");
inline const QString pharmacie = QStringLiteral("/pharmacies/me");
inline const QString clients = QStringLiteral("/pharmacies/me/clients");
inline const QString fournisseurs = QStringLiteral("/officine/fournisseurs");
inline const QString lots = QStringLiteral("/officine/stock/lots");
inline const QString ventes = QStringLiteral("/officine/ventes");
inline const QString credits = QStringLiteral("/officine/credits");
inline const QString tableauDeBord = QStringLiteral("/officine/dashboard");
inline const QString caisse = QStringLiteral("/officine/caisse/courante");
} // namespace pages

struct EntreeApplicateur
{
    QJsonObject corps; // objet vide quand la requête n'en a pas
    QStringList parametres; // segments variables du chemin, dans l'ordre
    QString localId; // id local neuf, fait pour toute écriture
    QDateTime moment;
    QString maintenant; // le même moment, ISO 8601 UTC
};

struct SortieApplicateur
{
    QJsonValue reponse;
    std::optional<QJsonValue> corps;
};

namespace applicateurs {

SortieApplicateur vente(CacheLecture &cache, const EntreeApplicateur &entree);
SortieApplicateur reglementCredit(CacheLecture &cache, const EntreeApplicateur &entree);
SortieApplicateur nouveauClient(CacheLecture &cache, const EntreeApplicateur &entree);
SortieApplicateur majClient(CacheLecture &cache, const EntreeApplicateur &entree);
SortieApplicateur nouveauProduit(CacheLecture &cache, const EntreeApplicateur &entree);
SortieApplicateur majProduit(CacheLecture &cache, const EntreeApplicateur &entree);
SortieApplicateur reception(CacheLecture &cache, const EntreeApplicateur &entree);
SortieApplicateur ajustementStock(CacheLecture &cache, const EntreeApplicateur &entree);
SortieApplicateur ouvertureCaisse(CacheLecture &cache, const EntreeApplicateur &entree);
SortieApplicateur fermetureCaisse(CacheLecture &cache, const EntreeApplicateur &entree);
SortieApplicateur nouveauFournisseur(CacheLecture &cache, const EntreeApplicateur &entree);
SortieApplicateur majProfil(CacheLecture &cache, const EntreeApplicateur &entree);

} // namespace applicateurs
} // namespace cerulia
