#include "garde_taille.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTimer>

#include <limits>

namespace cerulia::demo {

namespace {

// En-têtes au-delà desquels la requête n'est plus suivie que par son volume total.
constexpr qint64 tailleEntetesMax = 64 * 1024;
// Après un refus, le reste envoyé par le client est lu puis jeté pendant ce délai, pour que
// la fermeture ne coupe pas la réponse (RST) avant qu'il ne l'ait lue.
constexpr int delaiVidangeMs = 2000;

// Suit la requête en cours d'un socket : lié avant QtHttpServer, il voit chaque octet
// avant lui.
class GardeTaille : public QObject
{
public:
    GardeTaille(QTcpSocket *socket, qint64 tailleMax) : QObject(socket), m_socket(socket), m_tailleMax(tailleMax)
    {
        setObjectName(QStringLiteral("garde-taille"));
        connect(socket, &QIODevice::readyRead, this, [this] { lire(); });
    }

    void repartir()
    {
        if (m_refusee)
            return;
        m_entetes.clear();
        m_entetesLus = false;
        m_recus = 0;
    }

private:
    void lire()
    {
        const qint64 dispo = m_socket->bytesAvailable();
        if (m_refusee) {
            vider();
            return;
        }
        if (!m_entetesLus && m_entetes.size() < tailleEntetesMax) {
            m_entetes += m_socket->peek(qMin(dispo, tailleEntetesMax - m_entetes.size()));
            const qsizetype fin = m_entetes.indexOf("\r\n\r\n");
            if (fin >= 0) {
                m_entetesLus = true;
                m_entetes.truncate(fin);
                if (longueurAnnoncee() > m_tailleMax)
                    return refuser();
            }
        }
        m_recus += dispo;
        if (m_recus > m_tailleMax + tailleEntetesMax)
            refuser();
    }

    qint64 longueurAnnoncee() const
    {
        for (const QByteArray &ligne : m_entetes.split('\n')) {
            const qsizetype deuxPoints = ligne.indexOf(':');
            if (deuxPoints <= 0 || ligne.left(deuxPoints).trimmed().toLower() != "content-length")
                continue;
            bool ok = false;
            const qint64 n = ligne.mid(deuxPoints + 1).trimmed().toLongLong(&ok);
            // Une longueur illisible ou démesurée compte comme trop grande.
            return ok && n >= 0 ? n : std::numeric_limits<qint64>::max();
        }
        return 0;
    }

    void refuser()
    {
        m_refusee = true;
        const QByteArray corps = QJsonDocument(QJsonObject{{QStringLiteral("message"),
                                                            QStringLiteral("Requête trop volumineuse (%1 Mio au plus).")
                                                                .arg(m_tailleMax / (1024 * 1024))}})
                                     .toJson(QJsonDocument::Compact);
        m_socket->write("HTTP/1.1 413 Payload Too Large\r\nContent-Type: application/json\r\nContent-Length: "
                        + QByteArray::number(corps.size()) + "\r\nConnection: close\r\n\r\n" + corps);
        vider();
        QTimer::singleShot(delaiVidangeMs, m_socket, [s = m_socket] { s->disconnectFromHost(); });
    }

    // Le reste de la requête refusée est lu et jeté : QtHttpServer n'en voit plus rien, et la
    // transaction qu'il a ouverte sur le socket ne retient plus ces octets.
    void vider()
    {
        if (m_socket->isTransactionStarted())
            m_socket->commitTransaction();
        while (m_socket->bytesAvailable() > 0)
            m_socket->skip(m_socket->bytesAvailable());
    }

    QTcpSocket *m_socket;
    qint64 m_tailleMax;
    QByteArray m_entetes;
    bool m_entetesLus = false;
    bool m_refusee = false;
    qint64 m_recus = 0;
};

} // namespace

EcouteBornee::EcouteBornee(qint64 tailleMax, QObject *parent) : QTcpServer(parent), m_tailleMax(tailleMax) {}

QTcpSocket *EcouteBornee::nextPendingConnection()
{
    QTcpSocket *socket = QTcpServer::nextPendingConnection();
    if (socket)
        new GardeTaille(socket, m_tailleMax);
    return socket;
}

void EcouteBornee::requeteLue(QTcpSocket *socket)
{
    if (auto *garde = socket->findChild<QObject *>(QStringLiteral("garde-taille"), Qt::FindDirectChildrenOnly))
        static_cast<GardeTaille *>(garde)->repartir();
}

} // namespace cerulia::demo
