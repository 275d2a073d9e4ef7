#pragma once

#include "ui/widgets/panneau_adresse.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <utility>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace cerulia {
class SelecteurPosition;
}

namespace cerulia {

struct ServicesPages;

// Ce que l'écran de connexion garde quand l'interface redémarre après un changement
// d'adresse du serveur : l'identifiant tapé seulement. Le mot de passe, lui, est vidé comme
// au premier affichage (un secret ne traverse pas le redémarrage), et la section de
// l'adresse repart repliée. En mémoire seulement, et repris une seule fois.
struct BrouillonConnexion
{
    bool present = false;
    QString identifiant;
};

// Écran de connexion et d'inscription, seul écran sans utilisateur connecté. Il repart
// de zéro à chaque affichage (l'aiguillage le recrée) ; il ne navigue jamais lui-même :
// la connexion réussie change la session, et l'aiguillage montre le tableau de bord.
class PageConnexion : public QWidget
{
    Q_OBJECT
public:
    enum class Mode { Connexion, Inscription };

    explicit PageConnexion(ServicesPages &services, QWidget *parent = nullptr);
    ~PageConnexion() override;

    Mode mode() const { return m_mode; }
    void choisirMode(Mode mode);
    bool occupee() const { return m_occupee; }
    QString messageSucces() const { return m_succes; }
    QString messageErreur() const { return m_erreur; }
    // Position choisie sur la carte de l'inscription (latitude, longitude).
    void definirPosition(double latitude, double longitude);
    std::optional<std::pair<double, double>> position() const { return m_position; }
    PanneauAdresseServeur *panneauAdresse() const { return m_panneauAdresse; }
    QLineEdit *champIdentifiant() const { return m_identifiant; }
    QLineEdit *champMotDePasse() const { return m_motDePasse; }
    SelecteurPosition *selecteur() const { return m_selecteur; }

private:
    QWidget *creerCarte();
    QWidget *creerFormulaireConnexion(QWidget *parent);
    QWidget *creerFormulaireInscription(QWidget *parent);
    QCoro::Task<void> seConnecter();
    QCoro::Task<void> creerPharmacie();
    void basculerSectionServeur();
    void reprendreBrouillon();
    void garderBrouillon();
    void rafraichirAttente();
    void definirOccupee(bool occupee);
    void rafraichirMessages();

    ServicesPages &m_services;
    Mode m_mode = Mode::Connexion;
    bool m_occupee = false;
    QString m_succes;
    QString m_erreur;
    std::optional<std::pair<double, double>> m_position;

    QPushButton *m_ongletConnexion = nullptr;
    QPushButton *m_ongletInscription = nullptr;
    QWidget *m_formConnexion = nullptr;
    QWidget *m_formInscription = nullptr;
    QLineEdit *m_identifiant = nullptr;
    QLineEdit *m_motDePasse = nullptr;
    QPushButton *m_seConnecter = nullptr;
    QLineEdit *m_nomResponsable = nullptr;
    QLineEdit *m_nomPharmacie = nullptr;
    QLineEdit *m_telephone = nullptr;
    QLineEdit *m_email = nullptr;
    QLineEdit *m_motDePasseInscription = nullptr;
    QLineEdit *m_adresse = nullptr;
    SelecteurPosition *m_selecteur = nullptr;
    QPushButton *m_creer = nullptr;
    QLabel *m_libelleSucces = nullptr;
    QLabel *m_libelleErreur = nullptr;
    QLabel *m_attente = nullptr;
    QPushButton *m_basculeServeur = nullptr;
    QVBoxLayout *m_sectionServeur = nullptr;
    QPointer<PanneauAdresseServeur> m_panneauAdresse;
};

} // namespace cerulia
