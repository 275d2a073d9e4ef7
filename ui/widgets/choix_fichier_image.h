#pragma once

#include "core/transport/transport.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace cerulia {

// Choix d'un fichier image, sans boucle imbriquée : la suite reçoit le chemin choisi, et
// n'est pas appelée quand le choix est annulé. Les tests en donnent un par script.
using ChoixImage = std::function<void(QWidget *parent, std::function<void(const QString &chemin)> suite)>;

// Le sélecteur de fichiers du système, limité aux images, ouvert sans attendre.
void choisirImageSysteme(QWidget *parent, std::function<void(const QString &chemin)> suite);
// Le même sélecteur, sous un autre titre (« Changer le logo »).
void ouvrirChoixImage(QWidget *parent, const QString &titre, std::function<void(const QString &chemin)> suite);

// Taille maximale d'un envoi acceptée par le serveur (10 Mio).
inline constexpr qint64 tailleMaxImage = 10LL * 1024 * 1024;

// Lit une photo à envoyer : le fichier doit être une image lisible (le contenu en juge,
// pas l'extension) et ne pas dépasser tailleMaxImage. Sinon, erreur reçoit le message.
std::optional<FichierEnvoye> lireImageAEnvoyer(const QString &chemin, QString &erreur);

} // namespace cerulia
