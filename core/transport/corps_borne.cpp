#include "core/transport/corps_borne.h"

#include <QNetworkReply>

namespace cerulia {

CorpsBorne::CorpsBorne(QNetworkReply *reponse, qint64 plafond)
    : m_etat(std::make_shared<Etat>()), m_reponse(reponse)
{
    m_etat->plafond = plafond;
    auto etat = m_etat;
    // Une longueur annoncée trop grande : inutile d'attendre le premier octet.
    QObject::connect(reponse, &QNetworkReply::metaDataChanged, reponse, [reponse, etat] {
        if (!etat->depasse && reponse->header(QNetworkRequest::ContentLengthHeader).toLongLong() > etat->plafond) {
            etat->depasse = true;
            reponse->abort();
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
    return m_etat->depasse ? QByteArray() : m_etat->contenu;
}

} // namespace cerulia
