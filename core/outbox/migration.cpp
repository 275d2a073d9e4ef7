#include "core/outbox/outbox.h"

#include "core/outbox/identifiants.h"
#include "core/storage/base_locale.h"
#include "core/storage/cles_parametres.h"
#include "core/storage/parametres.h"
#include "core/texte_json.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonObject>

namespace cerulia {

namespace {

const QString cleMarqueMigration = QStringLiteral("migrationVentes");

// Recopie les champs présents (les absents restent absents, comme à l'envoi d'origine).
void recopier(QJsonObject &cible, const QJsonObject &source, std::initializer_list<const char *> champs)
{
    for (const char *champ : champs) {
        const QString nom = QString::fromLatin1(champ);
        if (source.contains(nom))
            cible.insert(nom, source.value(nom));
    }
}

} // namespace

int Outbox::migrerVentesHorsLigne(Parametres &parametres)
{
    const QString cle = QString::fromLatin1(cles::ventesHorsLigneAnciennes);
    std::optional<QString> texte;
    try {
        texte = parametres.lire(cle);
    } catch (const std::exception &) {
        return 0;
    }
    if (!texte || texte->isEmpty())
        return 0;
    const std::optional<QJsonValue> lu = lireJson(texte->toUtf8());
    if (!lu || !lu->isArray())
        return 0; // illisible : la clé reste telle quelle

    // Empreinte du texte migré, gardée dans la même transaction que la mise en file :
    // si la clé n'a pas pu être retirée, le démarrage suivant ne remet pas les mêmes
    // ventes en file une seconde fois.
    const QString empreinte = QString::fromLatin1(
        QCryptographicHash::hash(texte->toUtf8(), QCryptographicHash::Sha256).toHex());
    const std::optional<QJsonObject> marque = m_base.get(Magasin::Meta, cleMarqueMigration);
    int nombre = 0;
    if (!marque || marque->value(QStringLiteral("empreinte")).toString() != empreinte) {
        m_base.transaction([&] {
            for (const QJsonValue &element : lu->toArray()) {
                if (!element.isObject())
                    continue; // pas une vente
                const QJsonObject vente = element.toObject();
                QJsonArray lignes;
                for (const QJsonValue &ligne : vente.value(QStringLiteral("lignes")).toArray()) {
                    QJsonObject reduite;
                    recopier(reduite, ligne.toObject(), {"medicamentId", "quantite"});
                    lignes.append(reduite);
                }
                QJsonObject corps{{QStringLiteral("lignes"), lignes}};
                recopier(corps, vente, {"modePaiement", "montantPaye", "clientNom", "clientTelephone"});
                if (vente.contains(QStringLiteral("createdAt")))
                    corps.insert(QStringLiteral("effectueLe"), vente.value(QStringLiteral("createdAt")));

                Operation op;
                op.cle = nouvelUuid();
                op.methode = QStringLiteral("POST");
                op.chemin = QStringLiteral("/officine/ventes");
                op.corps = corps;
                op.creeLe = vente.value(QStringLiteral("createdAt")).toString();
                mettreEnFile(std::move(op));
                ++nombre;
            }
            m_base.put(Magasin::Meta, QJsonObject{{QStringLiteral("cle"), cleMarqueMigration},
                                                  {QStringLiteral("empreinte"), empreinte}});
        });
    }
    try {
        parametres.supprimer(cle);
    } catch (const std::exception &) {
        // La marque empêche le doublon au prochain démarrage.
    }
    return nombre;
}

} // namespace cerulia
