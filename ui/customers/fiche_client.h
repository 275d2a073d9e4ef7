#pragma once

#include "core/api/enregistrements_ventes.h"

#include <QList>
#include <QPushButton>
#include <QWidget>

namespace cerulia {

// Le corps de la fiche d'un client : deux tuiles (achats, crédits en cours), coordonnées,
// notes, crédits à régler et historique d'achats. Reconstruit à chaque lecture.
class FicheClient : public QWidget
{
    Q_OBJECT
public:
    FicheClient(const ClientDetail &detail, const QList<Credit> &credits, QWidget *parent = nullptr);

    // Les « Régler » restent inactifs pendant un enregistrement ou un règlement.
    void definirOccupee(bool occupee);

Q_SIGNALS:
    void reglement(const QString &venteId, Montant restant);

private:
    QList<QPushButton *> m_regler;
};

} // namespace cerulia
