#include "core/outbox/appliers.h"

#include "core/outbox/appliers_internes.h"
#include "core/outbox/identifiants.h"

#include <array>

namespace cerulia {

namespace {

using Applicateur = SortieApplicateur (*)(CacheLecture &, const EntreeApplicateur &);

struct EntreeTable
{
    const char *methode;
    const char *motif; // « * » : un segment de chemin quelconque, passé en paramètre
    bool creer; // l'écriture crée quelque chose : son id local part en file
    Applicateur applicateur;
};

// Parcourue dans cet ordre ; la première entrée qui convient l'emporte.
const std::array<EntreeTable, 12> table{{
    {"POST", "/officine/ventes", true, &applicateurs::vente},
    {"POST", "/officine/ventes/*/reglement", false, &applicateurs::reglementCredit},
    {"POST", "/pharmacies/me/clients", true, &applicateurs::nouveauClient},
    {"PATCH", "/pharmacies/me/clients/*", false, &applicateurs::majClient},
    {"POST", "/pharmacies/me/catalogue", true, &applicateurs::nouveauProduit},
    {"PATCH", "/pharmacies/me/catalogue/*", false, &applicateurs::majProduit},
    {"POST", "/officine/stock/reception", true, &applicateurs::reception},
    {"POST", "/officine/stock/ajustement", true, &applicateurs::ajustementStock},
    {"POST", "/officine/caisse/ouvrir", true, &applicateurs::ouvertureCaisse},
    {"POST", "/officine/caisse/fermer", false, &applicateurs::fermetureCaisse},
    {"POST", "/officine/fournisseurs", true, &applicateurs::nouveauFournisseur},
    {"PATCH", "/pharmacies/me", false, &applicateurs::majProfil},
}};

// Le chemin entier doit suivre le motif ; un segment variable n'est jamais vide.
std::optional<QStringList> correspondre(const QString &motif, const QString &chemin)
{
    const QStringList attendus = motif.split(QLatin1Char('/'));
    const QStringList segments = chemin.split(QLatin1Char('/'));
    if (attendus.size() != segments.size())
        return std::nullopt;
    QStringList parametres;
    for (qsizetype i = 0; i < attendus.size(); ++i) {
        if (attendus.at(i) == QLatin1String("*")) {
            if (segments.at(i).isEmpty())
                return std::nullopt;
            parametres.append(segments.at(i));
        } else if (attendus.at(i) != segments.at(i)) {
            return std::nullopt;
        }
    }
    return parametres;
}

struct Trouvee
{
    const EntreeTable *entree;
    QStringList parametres;
};

std::optional<Trouvee> trouver(const QString &methode, const QString &chemin)
{
    const QString sansRequete = cheminSansRequete(chemin);
    for (const EntreeTable &entree : table) {
        if (methode != QLatin1String(entree.methode))
            continue;
        if (auto parametres = correspondre(QString::fromLatin1(entree.motif), sansRequete))
            return Trouvee{&entree, std::move(*parametres)};
    }
    return std::nullopt;
}

EntreeApplicateur entreeDe(const Trouvee &trouvee, const std::optional<QJsonValue> &corps, QString localId,
                           QDateTime moment)
{
    EntreeApplicateur entree;
    entree.corps = corps && corps->isObject() ? corps->toObject() : QJsonObject{};
    entree.parametres = trouvee.parametres;
    entree.localId = std::move(localId);
    entree.moment = std::move(moment);
    entree.maintenant = horodatageIso(entree.moment);
    return entree;
}

} // namespace

bool aApplicateurHorsLigne(const QString &methode, const QString &chemin)
{
    return trouver(methode, chemin).has_value();
}

std::optional<ResultatHorsLigne> appliquerHorsLigne(CacheLecture &cache, const QString &methode,
                                                    const QString &chemin,
                                                    const std::optional<QJsonValue> &corps,
                                                    const Horloge &horloge)
{
    const auto trouvee = trouver(methode, chemin);
    if (!trouvee)
        return std::nullopt;

    const EntreeApplicateur entree
        = entreeDe(*trouvee, corps, nouvelIdLocal(), horloge ? horloge() : maintenantSysteme());
    SortieApplicateur sortie = trouvee->entree->applicateur(cache, entree);
    ResultatHorsLigne resultat;
    resultat.reponse = std::move(sortie.reponse);
    resultat.corps = std::move(sortie.corps);
    if (trouvee->entree->creer)
        resultat.localId = entree.localId;
    return resultat;
}

void reappliquerHorsLigne(CacheLecture &cache, const QString &methode, const QString &chemin,
                          const std::optional<QJsonValue> &corps, const std::optional<QString> &localId,
                          const QDateTime &moment)
{
    const auto trouvee = trouver(methode, chemin);
    if (!trouvee)
        return;
    // Une écriture qui ne crée rien n'a pas d'id local gardé : un neuf ne sert qu'à sa réponse.
    trouvee->entree->applicateur(cache, entreeDe(*trouvee, corps, localId.value_or(nouvelIdLocal()), moment));
}

} // namespace cerulia
