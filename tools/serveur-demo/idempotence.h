#pragma once

#include "base.h"
#include "outils.h"

#include <optional>

namespace cerulia::demo {

// Empreinte d'une écriture : méthode, chemin et corps canonique. « effectueLe » n'en fait pas
// partie : le client le joint au rejeu d'une écriture dont la première tentative est restée
// sans réponse, sous la même clé.
QByteArray empreinteRequete(const QByteArray &methode, const QString &chemin,
                            const QByteArray &corpsBrut, bool json);

// Réponse mémorisée pour cette clé du compte ; 422 quand la clé a servi à une autre requête.
std::optional<Reponse> reponseMemorisee(Base &base, const QString &portee, const QString &cle,
                                        const QByteArray &empreinte);
void memoriser(Base &base, const QString &portee, const QString &cle, const QByteArray &empreinte,
               const Reponse &r, qint64 maintenantMs);
void purgerCles(Base &base, int jours, qint64 maintenantMs);

} // namespace cerulia::demo
