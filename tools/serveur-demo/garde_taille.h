#pragma once

#include <QTcpServer>

namespace cerulia::demo {

// Écoute TCP qui borne la taille des requêtes avant que QtHttpServer ne les garde en mémoire :
// il lit tout le corps avant de rendre la main. Une longueur annoncée au-delà du plafond est
// refusée (413) dès les en-têtes, et la lecture s'arrête au plafond quand rien n'est annoncé.
class EcouteBornee : public QTcpServer
{
public:
    EcouteBornee(qint64 tailleMax, QObject *parent = nullptr);
    QTcpSocket *nextPendingConnection() override;

    // Une requête de ce socket a été lue en entier : le compte repart de zéro.
    static void requeteLue(QTcpSocket *socket);

private:
    qint64 m_tailleMax;
};

} // namespace cerulia::demo
