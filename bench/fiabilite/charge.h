#pragma once

#include "campagne_coupures.h"

namespace cerulia::tests {

struct ReglageCharge
{
    QString dossier;
    int sessions = 50;
    int ventesParSession = 200;
    int dureeMaxS = 600;
};

struct BilanCharge
{
    BilanFautes fautes;
    // Rapports à un client seul face au même serveur, mesuré dans la même passe.
    double rapportDebit = 0; // ventes par seconde, toutes sessions réunies
    double rapportP99 = 0; // 99e centile de la durée d'une vente
};

// Sessions du vrai cœur (une base et un coffre chacune, une même boucle d'événements) qui vendent
// en même temps face à un serveur de démonstration sur disque ; une session sur cinq passe une
// partie de ses ventes hors ligne (en file), et le serveur est redémarré une fois au milieu. À la
// fin, chaque file est vide et la base du serveur tient exactement les ventes enregistrées.
BilanCharge campagneCharge(const ReglageCharge &r);

} // namespace cerulia::tests
