#pragma once

// Le socle des mondes d'une officine devant le faux serveur (vente, stock, commandes) : le
// monde de test au matin du 18/12/2025, une session laissée au coffre, et les réponses de
// l'officine entre la réponse prioritaire du test et celles du monde. Le monde dérivé met
// ses listes en place, puis ouvre : le cœur lit dès sa création.

#include "core/api/api.h"
#include "core/session/coeur.h"
#include "core/session/offline_provider.h"
#include "support/monde_test.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <functional>
#include <memory>
#include <optional>

namespace cerulia::tests {

struct MondeOfficine
{
    using Reponse = std::function<std::optional<ReponseScriptee>(const RequeteRecue &)>;

    MondeTest monde; // faux serveur, réglages, base, coffre, temps et avis réseau du test
    FauxServeur &serveur = monde.serveur;
    std::unique_ptr<Coeur> coeur;
    // Réponse prioritaire ; rien laisse la réponse de l'officine, puis celle du monde.
    Reponse avant;

    MondeOfficine(const MondeOfficine &) = delete;
    MondeOfficine &operator=(const MondeOfficine &) = delete;

    Api &api() { return coeur->api(); }
    OfflineProvider &synchro() { return coeur->synchro(); }

    static ReponseScriptee json(int status, const QJsonValue &v)
    {
        return ReponseScriptee::json(status, v.isArray() ? QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact)
                                                         : QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    }

protected:
    // officine : les réponses propres au monde dérivé ; rien laisse celle du monde.
    explicit MondeOfficine(Reponse officine)
    {
        monde.temps.definirMaintenant(QDateTime(QDate(2025, 12, 18), QTime(8, 5, 9), Qt::UTC));
        monde.avant = [this, officine = std::move(officine)](const RequeteRecue &r) -> std::optional<ReponseScriptee> {
            if (avant) {
                if (auto reponse = avant(r))
                    return reponse;
            }
            return officine(r);
        };
    }
    // Le cœur s'éteint avant les listes du monde dérivé : son destructeur appelle fermer().
    ~MondeOfficine() { fermer(); }

    // À la fin du constructeur dérivé : une session laissée par une exécution précédente,
    // la page s'ouvre connectée.
    void ouvrir()
    {
        monde.sessionMemorisee(QStringLiteral("admin"));
        coeur = monde.creerCoeur();
    }
    void fermer() { coeur.reset(); }
};

} // namespace cerulia::tests
