#pragma once

#include "serveur.h"

namespace cerulia::demo {

// Enregistrements envoyés au client, construits depuis la base (pharmacie courante).
QJsonObject pharmacieJson(const Ligne &p);
QJsonObject produitJson(const Ligne &m);
extern const QString colonnesProduit;
std::optional<Ligne> produit(Contexte &ctx, const QString &id);
QJsonObject clientJson(const Ligne &c);
QJsonObject venteJson(Base &base, const Ligne &v);
extern const QString colonnesVente;
QJsonObject commandeJson(Base &base, const Ligne &c);

// Image envoyée en multipart (champ « fichier ») : contenu et type, ou refus 400.
struct Image
{
    QByteArray contenu;
    QByteArray type;
};
Image imageEnvoyee(const Contexte &ctx);

// Changement de stock avec son mouvement ; statut tenu à jour (« RUPTURE » à 0).
void mouvementStock(Contexte &ctx, const QString &medicamentId, qint64 delta, const QString &nature,
                    const QString &reference);

} // namespace cerulia::demo

namespace cerulia::demo {
QList<Ligne> lotsProchesPeremption(Contexte &ctx);
QList<Ligne> produitsStockBas(Contexte &ctx);
} // namespace cerulia::demo

namespace cerulia::demo {
extern const QStringList statutsCommande;
void redirigerExpirees(Contexte &ctx);
} // namespace cerulia::demo
