#pragma once

#include <QByteArray>
#include <QPointer>

#include <memory>

class QNetworkReply;

namespace cerulia {

// Lecture bornée du corps d'une réponse, posée juste après l'envoi de la requête : au-delà
// du plafond (octets annoncés par Content-Length ou reçus), l'échange est interrompu et
// depasse() le dit ; rien de plus n'est gardé en mémoire. Le corps est lu à mesure qu'il
// arrive (plafond 0 : sans limite) : un grand corps n'est pas recopié d'un bloc à la fin,
// sur le fil de l'interface.
class CorpsBorne
{
public:
    CorpsBorne(QNetworkReply *reponse, qint64 plafond);

    bool depasse() const;
    // Une fois la réponse finie : le corps entier, vide s'il a dépassé le plafond.
    QByteArray lire();

private:
    struct Etat
    {
        QByteArray contenu;
        qint64 plafond = 0;
        bool depasse = false;
    };
    std::shared_ptr<Etat> m_etat;
    QPointer<QNetworkReply> m_reponse;
};

} // namespace cerulia
