#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace cerulia {

class CoffreSecrets;
class Parametres;

// Paire de jetons de session. Gardée dans le coffre de secrets du système (une entrée
// par jeton) et en copie mémoire : chaque en-tête est bâti depuis la copie, et un
// renouvellement est vu de tous les échanges suivants. Jamais écrite en clair sur le
// disque : sans coffre, elle ne vit que le temps de l'exécution.
class Jetons : public QObject
{
    Q_OBJECT
public:
    Jetons(CoffreSecrets &coffre, Parametres &parametres, QObject *parent = nullptr);
    ~Jetons() override;

    // Au démarrage : charge la paire du coffre ; une paire laissée dans les réglages par
    // une installation antérieure passe dans le coffre et quitte le fichier.
    QCoro::Task<void> chargerJetons();

    std::optional<QString> access() const { return m_access; }
    std::optional<QString> refresh() const { return m_refresh; }
    // Mémoire tout de suite, coffre ensuite (dans l'ordre des changements). set ouvre
    // une nouvelle session (connexion), clear la ferme : l'époque change.
    void set(const QString &access, const QString &refresh);
    void clear();
    // Renouvellement : la paire n'est remplacée que si la session qui l'a demandé est
    // toujours celle-ci (epoque inchangée) ; faux sinon, et rien n'est écrit.
    bool renouveler(quint64 epoque, const QString &access, const QString &refresh);

    // Époque de la session : change à chaque connexion, déconnexion ou session reprise
    // du coffre, jamais à un renouvellement. Tout travail commencé sous une époque
    // (renouvellement, requête, passe du rejeu) s'arrête quand elle a changé.
    quint64 epoque() const { return m_epoque; }
    // Change à chaque changement de la paire, renouvellement compris.
    quint64 version() const { return m_generation; }

    // Faux quand le coffre ne répond pas : la session ne survivra pas à la fermeture.
    bool sessionMemorisee() const { return m_sessionMemorisee; }
    // Attend que le coffre ait reçu le dernier état.
    QCoro::Task<void> attendreEnregistrement();

Q_SIGNALS:
    // Émis une seule fois, la première fois que le coffre ne répond pas.
    void coffreIndisponible();
    void jetonsChanges();
    // Le coffre a reçu (ou refusé) le dernier état connu.
    void enregistrementTermine();

private:
    QCoro::Task<void> enregistrer();
    void signalerIndisponible();

    CoffreSecrets &m_coffre;
    Parametres &m_parametres;
    std::optional<QString> m_access;
    std::optional<QString> m_refresh;
    bool m_sessionMemorisee = true;
    bool m_indisponibiliteSignalee = false;
    quint64 m_generation = 0;
    quint64 m_epoque = 0;
    quint64 m_generationEnregistree = 0;
    bool m_enregistrementEnCours = false;
    std::shared_ptr<bool> m_vivant;
};

} // namespace cerulia
