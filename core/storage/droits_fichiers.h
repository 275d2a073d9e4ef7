#pragma once

#include <QString>

namespace cerulia {

// Fichiers du poste réservés à l'utilisateur (noms et crédits des clients sont privés) :
// dossiers 0700, fichiers 0600. Sous Windows, le profil de l'utilisateur en tient lieu : rien
// n'est changé. À appeler pour tout fichier que le programme crée (base, réglages, journal, cache).

// Crée le dossier (et ses parents manquants, chacun 0700 dès sa création) puis le réserve
// à l'utilisateur ; faux en cas d'échec.
bool creerDossierPrive(const QString &dossier);
// Réserve un fichier existant à l'utilisateur ; vrai s'il l'est (ou s'il n'existe pas).
bool restreindreFichier(const QString &fichier);
// Crée le fichier vide s'il n'existe pas, d'emblée réservé à l'utilisateur (jamais un instant
// lisible par les autres), et restreint un fichier existant.
bool creerFichierPrive(const QString &fichier);

} // namespace cerulia
