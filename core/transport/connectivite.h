#pragma once

#include <QObject>

#include <functional>
#include <map>

namespace cerulia {

// Paire immuable : le réseau (et le serveur) est-il joignable, l'utilisateur a-t-il
// choisi de travailler hors ligne.
struct EtatConnexion
{
    bool reseau = true;
    bool force = false;

    bool horsLigne() const { return !reseau || force; }
    bool operator==(const EtatConnexion &) const = default;
};

// État de connexion, en mémoire seulement : un redémarrage quitte toujours le mode
// hors ligne forcé. Les abonnés sont appelés de façon synchrone à chaque changement.
class Connectivite : public QObject
{
    Q_OBJECT
public:
    using Abonne = std::function<void(const EtatConnexion &etat)>;

    explicit Connectivite(bool reseauInitial = true, QObject *parent = nullptr);

    bool horsLigne() const { return m_etat.horsLigne(); }
    EtatConnexion etat() const { return m_etat; }
    void setReseau(bool reseau);
    void setForce(bool force);

    // Rend la fonction qui retire l'abonné (sans effet si l'objet n'existe plus).
    std::function<void()> subscribe(Abonne abonne);

Q_SIGNALS:
    void etatChange(cerulia::EtatConnexion etat);

private:
    void remplacer(EtatConnexion nouvel);

    EtatConnexion m_etat;
    std::map<int, Abonne> m_abonnes;
    int m_prochainAbonne = 0;
};

} // namespace cerulia
