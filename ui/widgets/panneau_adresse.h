#pragma once

#include <QCoroTask>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QNetworkAccessManager;
class QPushButton;

namespace cerulia {

class AdresseServeur;

// Délai entre l'enregistrement (ou le rétablissement) de l'adresse et le redémarrage de
// l'interface, le temps de lire le message.
inline constexpr int delaiRedemarrage = 700;

// Panneau de l'adresse du serveur : tester, enregistrer, rétablir l'adresse d'origine.
// Montré sur l'écran de connexion et sur la page des paramètres. Après un enregistrement
// ou un rétablissement, redemarrer est appelé 700 ms plus tard.
class PanneauAdresseServeur : public QWidget
{
    Q_OBJECT
public:
    enum class Statut { Repos, Test, Ok, Echec };

    PanneauAdresseServeur(AdresseServeur &adresse, QNetworkAccessManager &reseau,
                          std::function<void()> redemarrer, QWidget *parent = nullptr);

    Statut statut() const { return m_statut; }
    QString message() const { return m_message; }

Q_SIGNALS:
    // Le serveur de l'adresse tapée a répondu : un message d'échec posé ailleurs est périmé.
    void serveurJoignable();

public:
    // Vrai dès qu'un redémarrage de l'interface est programmé (enregistrement, rétablissement).
    bool redemarrageProgramme() const { return m_redemarrageProgramme; }

private:
    void saisieModifiee();
    QCoro::Task<void> tester();
    void enregistrer();
    void retablir();
    void programmerRedemarrage();
    void rafraichir();

    AdresseServeur &m_adresse;
    QNetworkAccessManager &m_reseau;
    std::function<void()> m_redemarrer;
    Statut m_statut = Statut::Repos;
    QString m_message;
    bool m_redemarrageProgramme = false;

    QLineEdit *m_champ;
    QPushButton *m_tester;
    QLabel *m_noteTest;
    QLabel *m_libelleMessage;
    QPushButton *m_enregistrer;
    QPushButton *m_retablir;
    QWidget *m_ligneOrigine;
    QLabel *m_adresseOrigine;
};

} // namespace cerulia
