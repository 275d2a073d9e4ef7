#pragma once

#include "core/horodatage.h"

#include <QJsonValue>
#include <QString>

#include <functional>
#include <optional>

namespace cerulia {

class BaseLocale;
class Proprietaire;

// Ce que le cache rend pour un chemin : la réponse (null si elle était vide) et le
// moment de la dernière écriture complète.
struct EntreeLue
{
    QJsonValue data;
    QString at;
};

// Cache de lecture : une entrée par propriétaire et par chemin exact (requête comprise),
// clé « <propriétaire>|<chemin> ». Chaque opération prend le propriétaire courant au
// moment où elle s'exécute, et forme sa propre transaction sauf dans une transaction
// englobante de la base.
class CacheLecture
{
public:
    using Transformation = std::function<QJsonValue(const QJsonValue &data)>;
    using TransformationChemin = std::function<QJsonValue(const QJsonValue &data, const QString &chemin)>;

    CacheLecture(BaseLocale &base, const Proprietaire &proprietaire, Horloge horloge = {});

    std::optional<EntreeLue> lire(const QString &chemin);
    // Remplace l'entrée ; at = maintenant.
    void ecrire(const QString &chemin, const QJsonValue &data);
    // Sans entrée pour ce chemin : rien, et la transformation n'est pas appelée.
    // at est gardé. Vrai quand une entrée a été transformée.
    bool patcher(const QString &chemin, const Transformation &transformation);
    // Toutes les entrées du propriétaire dont le chemin commence par prefixe (intervalle
    // de clés) ; at est gardé. Rend le nombre d'entrées transformées.
    int patcherPrefixe(const QString &prefixe, const TransformationChemin &transformation);
    // Supprime toutes les entrées du propriétaire courant.
    void viderCompte();

private:
    QString cle(const QString &chemin) const;

    BaseLocale &m_base;
    const Proprietaire &m_proprietaire;
    Horloge m_horloge;
};

} // namespace cerulia
