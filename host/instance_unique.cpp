#include "host/instance_unique.h"

#include "core/journal.h"
#include "identite.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

namespace cerulia {

namespace {

constexpr int attenteMs = 1000; // une instance vivante répond bien plus vite
constexpr int patienceMs = 5000; // une instance qui s'arrête (relance, mise à jour) a fini avant
const QByteArray demandeActivation = QByteArrayLiteral("montrer\n");
const QByteArray reponseActivation = QByteArrayLiteral("montree\n");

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

InstanceUnique::InstanceUnique(QString nom, QObject *parent)
    : QObject(parent), m_nom(std::move(nom)), m_serveur(this)
{
    m_serveur.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_serveur, &QLocalServer::newConnection, this, &InstanceUnique::accueillir);
}

InstanceUnique::~InstanceUnique() = default;

bool InstanceUnique::prendre()
{
    // Au démarrage, avant la boucle d'événements : des attentes bornées suffisent. Seule
    // une instance qui répond compte : une instance qui s'arrête (le programme se relance
    // lui-même après un changement) ne répond plus, et la nouvelle attend qu'elle parte.
    QElapsedTimer patience;
    patience.start();
    for (;;) {
        QLocalSocket premiere;
        premiere.connectToServer(m_nom);
        if (!premiere.waitForConnected(attenteMs))
            break;
        premiere.write(demandeActivation);
        premiere.waitForBytesWritten(attenteMs);
        if (premiere.waitForReadyRead(attenteMs) && premiere.readLine() == reponseActivation) {
            qCInfo(journalUi) << "une autre instance tourne déjà : elle est priée de se montrer";
            return false;
        }
        premiere.abort();
        if (patience.elapsed() >= patienceMs)
            break;
        QThread::msleep(100);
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
            if (!client->canReadLine() || client->readLine() != demandeActivation)
                return;
            client->write(reponseActivation);
            client->flush();
            Q_EMIT activationDemandee();
        };
        connect(client, &QLocalSocket::readyRead, this, lire);
        lire(); // la demande a pu arriver avant le branchement
    }
}

} // namespace cerulia
