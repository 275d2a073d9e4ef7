#pragma once

#include "core/api/corps_requete.h"
#include "core/api/enregistrements_officine.h"
#include "ui/widgets/formulaire_client.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>

#include <optional>

namespace cerulia {

// Réponse à l'invite de remboursement : un montant lu à la française (« 10 000 »,
// « 10 000,5 ») et positif ; annulée, vide, lettres, 0 ou négatif : rien à envoyer.
std::optional<Montant> montantRemboursement(const std::optional<QString> &reponse);
// Question de l'invite, avec le reste dans le format monétaire.
QString questionRemboursement(Montant restant);

// Les clients qui répondent à la recherche, dans l'ordre reçu : le texte rogné dans le nom
// (accents et casse ignorés, textes pliés) ou dans le téléphone (espaces ignorés). Vide : tous.
QList<Client> filtrerClients(const QList<Client> &clients, const QString &recherche);

// Les clients listés, dans l'ordre reçu : nom, téléphone, adresse, et la colonne des
// actions portée par des boutons posés sur la vue.
class ModeleClients : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Colonne { Nom, Telephone, Adresse, Actions, NombreColonnes };

    using QAbstractTableModel::QAbstractTableModel;

    void definir(QList<Client> clients);
    const QList<Client> &clients() const { return m_clients; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<Client> m_clients;
};

} // namespace cerulia
