#pragma once

#include <QLoggingCategory>
#include <QString>

// Journal de diagnostic : une catégorie par sous-système, écrite dans un fichier
// tournant du dossier de données. Jamais un jeton, un mot de passe ni un corps de
// requête : méthode, chemin, statut et nature de l'échec seulement.
Q_DECLARE_LOGGING_CATEGORY(journalTransport)
Q_DECLARE_LOGGING_CATEGORY(journalFile)
Q_DECLARE_LOGGING_CATEGORY(journalCache)
Q_DECLARE_LOGGING_CATEGORY(journalSession)
Q_DECLARE_LOGGING_CATEGORY(journalUi)

namespace cerulia::journal {

inline constexpr qint64 tailleMaximale = 1024 * 1024; // par fichier
inline constexpr int nombreFichiers = 3; // le courant et deux anciens

// « journaux/cerulia.log » dans le dossier de données de l'utilisateur.
QString cheminParDefaut();
// Dirige tous les messages de Qt vers ce fichier (en plus de la sortie d'erreur pour
// les avertissements) ; au-delà de taille octets, cerulia.log devient cerulia.1.log,
// et ainsi de suite jusqu'à fichiers fichiers. Faux si le dossier ne peut être créé.
bool installer(const QString &chemin, qint64 taille = tailleMaximale, int fichiers = nombreFichiers);
// Rend la main au gestionnaire de Qt (tests).
void desinstaller();

// Le chemin tel qu'il va au journal : les valeurs de sa requête (une recherche de client
// porte un nom ou un téléphone) sont remplacées par « … », les noms des paramètres restent.
QString cheminJournal(const QString &chemin);

} // namespace cerulia::journal
