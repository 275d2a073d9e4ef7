#pragma once

#include "core/transport/adresse_serveur.h"
#include "core/transport/delais.h"
#include "core/vol_unique.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace cerulia {

class Connectivite;
class Jetons;


// Résultat d'un échange : le statut, quel qu'il soit, et le corps JSON (null si vide ;
// { message: phrase de raison } s'il n'est pas du JSON).
struct ReponseBrute
{
    int status = 0;
    QJsonValue data;
    // Un corps non vide qui n'est pas du JSON (page d'un portail captif, réponse coupée).
    bool illisible = false;
    // « Retry-After » de la réponse, en millisecondes, quand il est lisible.
    std::optional<qint64> reessayerApresMs;
};

struct OptionsRequete
{
    bool auth = false;
    QList<QPair<QByteArray, QByteArray>> entetes; // ajoutés, ou remplaçant Content-Type
    int delai = delaiStandard; // couvre tout l'échange, corps compris
};

struct FichierEnvoye
{
    QString nom;
    QString typeMedia;
    QByteArray donnees;
};

// Message d'une réponse en échec : « message » texte, ou liste jointe par des sauts de
// ligne ; sinon repli.
QString messageErreur(const QJsonValue &data, const QString &repli);
// 502, 503 et 504.
bool estPasserelleIndisponible(int status);

// Tous les échanges avec le serveur REST. Construit une fois et passé par référence.
class Transport : public QObject
{
    Q_OBJECT
public:
    Transport(const AdresseServeur &adresse, Jetons &jetons, Connectivite &connectivite,
              QObject *parent = nullptr);
    ~Transport() override;

    // Un échange ; lève ErreurReseau sans réponse exploitable, jamais sur un statut.
    QCoro::Task<ReponseBrute> requeteBrute(QString methode, QString chemin,
                                           std::optional<QJsonValue> corps = std::nullopt,
                                           OptionsRequete options = {});
    // Idem, avec un renouvellement de la paire et une reprise après un 401 (auth seulement).
    QCoro::Task<ReponseBrute> requeteAuthentifiee(QString methode, QString chemin,
                                                  std::optional<QJsonValue> corps = std::nullopt,
                                                  OptionsRequete options = {});
    // Un seul renouvellement à la fois ; vrai quand une nouvelle paire est enregistrée.
    QCoro::Task<bool> renouvelerSession();
    // Envoi multipart (champ « fichier ») ; lève ErreurApi (ou std::runtime_error pour
    // une réponse qui n'est pas du JSON).
    QCoro::Task<QJsonValue> envoyerFichier(QString chemin, FichierEnvoye fichier);
    // GET « /health » sur l'adresse courante, 4 s ; ne lève jamais.
    QCoro::Task<bool> pingServeur(int delai = delaiPing);
    // Échanges partis et pas encore revenus (les tests attendent qu'il n'y en ait plus
    // pour montrer qu'une requête n'est pas partie).
    int echangesEnCours() const { return m_enCours; }
    // Délai des envois de fichiers (les tests le raccourcissent).
    void definirDelaiEnvoi(int delai) { m_delaiEnvoi = delai; }

    QNetworkAccessManager &reseau() { return *m_reseau; }
    Jetons &jetons() { return m_jetons; }
    Connectivite &connectivite() { return m_connectivite; }
    const AdresseServeur &adresse() const { return m_adresse; }

private:
    QCoro::Task<bool> renouveler();

    const AdresseServeur &m_adresse;
    Jetons &m_jetons;
    Connectivite &m_connectivite;
    QNetworkAccessManager *m_reseau;
    VolUnique<bool> m_renouvellement;
    int m_delaiEnvoi = delaiEnvoiFichier;
    int m_enCours = 0;
    std::shared_ptr<bool> m_vivant = std::make_shared<bool>(true);
};

} // namespace cerulia
