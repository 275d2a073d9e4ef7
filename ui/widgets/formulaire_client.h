#pragma once

#include "core/api/corps_requete.h"
#include "core/api/enregistrements_officine.h"

#include <QString>

namespace cerulia {

// Le formulaire d'un client (page Clients, comptoir) : textes tels que saisis.
struct FormulaireClient
{
    QString nom;
    QString telephone;
    QString adresse;
    QString notes;

    // Au moins deux caractères une fois rogné.
    bool nomValable() const { return nom.trimmed().size() >= 2; }
    // Nom rogné ; téléphone, adresse et notes tels que saisis, omis quand ils sont vides.
    DonneesClient donnees() const { return DonneesClient{nom.trimmed(), telephone, adresse, notes}; }
    static FormulaireClient depuis(const Client &client)
    {
        return FormulaireClient{client.nom, client.telephone.value_or(QString()), client.adresse.value_or(QString()),
                                client.notes.value_or(QString())};
    }
};

} // namespace cerulia
