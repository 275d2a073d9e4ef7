#include "host/instance_unique.h"

#include "core/journal.h"
#include "identite.h"

#include <QCryptographicHash>
#include <QLocalSocket>
#include <QStandardPaths>

namespace cerulia {

namespace {

constexpr int attenteMs = 1000; // une instance vivante répond bien plus vite
const QByteArray demandeActivation = QByteArrayLiteral("montrer\n");

} // namespace

QString InstanceUnique::nomParDefaut()
{
    const QByteArray donnees = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toUtf8();
    const QString empreinte
        = QString::fromLatin1(QCryptographicHash::hash(donnees, QCryptographicHash::Sha256).toHex().left(16));
    const QString nom = QString::fromUtf8(identite::identifiant) + QLatin1Char('-') + empreinte;
#ifdef Q_OS_UNIX
    // Dans le dossier d'exécution de l'utilisateur (0700) plutôt que dans /tmp, partagé.
    const QString dossier = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!dossier.isEmpty())
        return dossier + QLatin1Char('/') + nom;
#endif
    return nom;
}

InstanceUnique::InstanceUnique(QString nom, QObject *parent) : QObject(parent), m_nom(std::move(nom))
{
    m_serveur.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_serveur, &QLocalServer::newConnection, this, &InstanceUnique::accueillir);
}

InstanceUnique::~InstanceUnique() = default;

bool InstanceUnique::prendre()
{
    // Au démarrage, avant la boucle d'événements : des attentes bornées suffisent.
    {
        QLocalSocket premiere;
        premiere.connectToServer(m_nom);
        if (premiere.waitForConnected(attenteMs)) {
            premiere.write(demandeActivation);
            premiere.waitForBytesWritten(attenteMs);
            premiere.disconnectFromServer();
            qCInfo(journalUi) << "une autre instance tourne déjà : elle est priée de se montrer";
            return false;
        }
    }
    if (m_serveur.listen(m_nom))
        return true;
    // Personne n'a répondu : la prise est celle d'une instance tombée.
    QLocalServer::removeServer(m_nom);
    if (m_serveur.listen(m_nom))
        return true;
    // Sans prise, l'instance tourne quand même : mieux vaut deux copies qu'aucune.
    qCWarning(journalUi) << "instance unique : écoute impossible :" << m_serveur.errorString();
    return true;
}

void InstanceUnique::accueillir()
{
    while (QLocalSocket *client = m_serveur.nextPendingConnection()) {
        connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
        const auto lire = [this, client] {
            if (client->canReadLine() && client->readLine() == demandeActivation)
                Q_EMIT activationDemandee();
        };
        connect(client, &QLocalSocket::readyRead, this, lire);
        lire(); // la demande a pu arriver avant le branchement
    }
}

} // namespace cerulia
