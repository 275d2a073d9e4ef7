#pragma once

#include "serveur.h"

namespace cerulia::demo {

// Vérifie le jeton « Authorization: Bearer … » ; lève 401 quand il manque, est inconnu ou expiré.
Compte authentifier(Base &base, const QByteArray &autorisation, const QDateTime &maintenant);

QString hacherMotDePasse(const QString &motDePasse, bool leger);
// Empreinte BLAKE2b (32 octets) : les jetons ne sont jamais stockés en clair.
QByteArray empreinte(const QByteArray &donnees);

// Crée une pharmacie et son administrateur ; renvoie l'id de la pharmacie.
struct NouvellePharmacie
{
    QString nom, telephone, email, nomComplet, motDePasse, adresse, statut;
    std::optional<double> latitude, longitude;
};
QString creerPharmacie(Base &base, const Options &options, const NouvellePharmacie &p,
                       const QString &maintenant, QString *utilisateurId = nullptr);
QString creerUtilisateur(Base &base, const Options &options, const QString &telephone,
                         const QString &email, const QString &nomComplet, const QString &role,
                         const QString &pharmacieId, const QString &motDePasse,
                         const QString &maintenant, const QString &id = QString());

} // namespace cerulia::demo
