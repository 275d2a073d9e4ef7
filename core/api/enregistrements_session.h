#pragma once

#include <QJsonValue>
#include <QString>

// Réponse de connexion (login, verifyOtp) et compte connecté.
namespace cerulia {

struct Utilisateur
{
    QString id; // devient le propriétaire des données locales
    QString role; // seul « ADMIN_PHARMACIE » est admis
    QString telephone;
    QString tenantId;

    static Utilisateur depuisJson(const QJsonValue &v);
    bool operator==(const Utilisateur &) const = default;
};

struct ReponseConnexion
{
    QString accessToken;
    QString refreshToken;
    Utilisateur user;

    static ReponseConnexion depuisJson(const QJsonValue &v);
    bool operator==(const ReponseConnexion &) const = default;
};

} // namespace cerulia
