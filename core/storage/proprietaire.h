#pragma once

#include <QString>

namespace cerulia {

class Parametres;

// Compte qui s'est connecté en dernier sur le poste ; il cloisonne le cache, la file
// et les refus. Lu à chaque usage dans les réglages (« orvx.proprietaire »).
class Proprietaire
{
public:
    static constexpr const char *anonyme = "anonyme";

    explicit Proprietaire(Parametres &parametres) : m_parametres(parametres) {}

    // « anonyme » quand la clé est absente, vide, ou que les réglages ne répondent pas.
    QString proprietaireCourant() const;
    // Faux quand les réglages ne l'ont pas pris : l'appelant ne doit pas poursuivre
    // sous l'ancien propriétaire (la connexion échoue).
    bool definirProprietaire(const QString &identifiant);

private:
    Parametres &m_parametres;
};

} // namespace cerulia
