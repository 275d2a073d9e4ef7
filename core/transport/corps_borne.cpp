#include "core/transport/corps_borne.h"

#include <QNetworkReply>

#include <algorithm>
#include <limits>
#include <utility>

namespace cerulia {

namespace {
constexpr qint64 reserveMax = 64 * 1024 * 1024;
constexpr qint64 tamponLecture = 1024 * 1024;
}

CorpsBorne::CorpsBorne(QNetworkReply *reponse, qint64 plafond)
    : m_etat(std::make_shared<Etat>()), m_reponse(reponse)
{
    m_etat->plafond = plafond > 0 ? plafond : std::numeric_limits<qint64>::max();
    auto etat = m_etat;
    // Qt regroupe ce qui arrive pendant que le fil de l'interface est occupé : sans borne,
    // une grande page se lit en blocs de dizaines de Mio, chacun recopié d'un coup.
    reponse->setReadBufferSize(tamponLecture);
    // Une longueur annoncée trop grande : inutile d'attendre le premier octet.
    QObject::connect(reponse, &QNetworkReply::metaDataChanged, reponse, [reponse, etat] {
        const qint64 annonce = reponse->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        if (!etat->depasse && annonce > etat->plafond) {
            etat->depasse = true;
            reponse->abort();
        } else if (annonce > 0 && etat->contenu.isEmpty()) {
            // La place d'un coup : le corps grandit sans recopie (une annonce démesurée
            // ne réserve pas plus que ce qu'une grande officine envoie).
            etat->contenu.reserve(std::min<qint64>(annonce, reserveMax));
        }
    });
    QObject::connect(reponse, &QNetworkReply::readyRead, reponse, [reponse, etat] {
        if (etat->depasse)
            return;
        if (etat->contenu.size() + reponse->bytesAvailable() > etat->plafond) {
            etat->depasse = true;
            etat->contenu.clear();
            reponse->abort();
            return;
        }
        etat->contenu.append(reponse->readAll());
    });
}

bool CorpsBorne::depasse() const
{
    return m_etat->depasse;
}

QByteArray CorpsBorne::lire()
{
    if (!m_etat->depasse && m_reponse) {
        const QByteArray reste = m_reponse->readAll();
        if (m_etat->contenu.size() + reste.size() > m_etat->plafond) {
            m_etat->depasse = true;
            m_etat->contenu.clear();
        } else {
            m_etat->contenu.append(reste);
        }
    }
    return m_etat->depasse ? QByteArray() : std::exchange(m_etat->contenu, QByteArray());
}

} // namespace cerulia
