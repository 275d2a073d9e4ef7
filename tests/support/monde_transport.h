#pragma once
// Un transport complet face au faux serveur : réglages, coffre et jetons en mémoire.
// Socle des mondes plus larges (file et rejeu) : démarrer() branche l'adresse et le transport.

#include "core/storage/coffre_secrets.h"
#include "core/storage/parametres.h"
#include "core/transport/adresse_serveur.h"
#include "core/transport/connectivite.h"
#include "core/transport/jetons.h"
#include "core/transport/transport.h"
#include "support/faux_serveur.h"

#include <memory>

namespace cerulia::tests {

struct MondeTransport
{
    FauxServeur serveur;
    ParametresMemoire parametres;
    CoffreMemoire coffre;
    Jetons jetons{coffre, parametres};
    Connectivite connectivite;
    std::unique_ptr<AdresseServeur> adresse;
    std::unique_ptr<Transport> transport;

    bool demarrer()
    {
        if (!serveur.demarrer())
            return false;
        adresse = std::make_unique<AdresseServeur>(parametres, serveur.adresse(QStringLiteral("/api")));
        transport = std::make_unique<Transport>(*adresse, jetons, connectivite);
        return true;
    }
};

} // namespace cerulia::tests
