#pragma once

namespace cerulia::demo {

class ServeurDemo;

// SIGTERM et SIGINT : le serveur cesse d'accepter des connexions, finit d'envoyer les réponses
// en cours (5 s au plus), puis la boucle d'événements s'arrête et la base est fermée par son
// destructeur.
void arreterProprementSurSignal(ServeurDemo &serveur);

} // namespace cerulia::demo
