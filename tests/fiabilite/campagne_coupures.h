#pragma once

#include <QString>

namespace cerulia::tests {

// Bilan d'une campagne de fautes : une ligne de scripts/fiabilite.
struct BilanFautes
{
    int essais = 0; // opérations tentées
    int fautes = 0; // fautes injectées (processus tués, écritures échouées…)
    int perdues = 0;
    int doublees = 0;
    int plantages = 0; // sorties en échec que le test n'a pas provoquées
    QString detail; // premier écart constaté, vide si aucun
    bool sain() const { return perdues == 0 && doublees == 0 && plantages == 0 && detail.isEmpty(); }
    QString ligne(const QString &cas) const;
};

struct ReglageCoupures
{
    QString dossier; // dossier de travail (vide au départ)
    QString rejoueur; // exécutable auxiliaire
    QString serveur; // exécutable du serveur de démonstration
    int coupures = 30;
    int ventesParLot = 60;
    quint32 graine = 0;
    int delaiMaxMs = 1500; // instant de la coupure, tiré dans [0, délai]
    int dureeMaxS = 600; // la campagne s'arrête d'elle-même au-delà
};

// Ventes en file rejouées face au serveur de démonstration, le client tué (SIGKILL) à des
// instants tirés au hasard puis relancé, jusqu'au nombre de coupures voulu ; puis un dernier
// rejeu jusqu'au bout. Le serveur (sa base) doit tenir exactement une vente par opération, sous
// la clé de l'opération, sans rien laissé en file ni refusé.
BilanFautes campagneCoupuresRejeu(const ReglageCoupures &r);

} // namespace cerulia::tests
