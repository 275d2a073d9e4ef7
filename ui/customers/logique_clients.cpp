/*
 * Holds the customer page's logic that needs no widget of its own: checking a repayment answer,
 * searching the list, and the table model. The page passes the received list through
 * filtrerClients and gives the result to ModeleClients, which replaces its rows as a whole.
 */
#include "ui/customers/logique_clients.h"

#include "ui/widgets/recherche_texte.h"

#include "ui/widgets/formats.h"
#include "ui/widgets/saisie_nombres.h"

#include <QFont>

namespace cerulia {

std::optional<Montant> montantRemboursement(const std::optional<QString> &reponse)
{
    if (!reponse)
        return std::nullopt;
    // Unreadable text gives no amount, while « 0 » is read and then turned down by the comparison;
    // both end as nothing to send.
    const std::optional<Montant> montant = lireMontant(*reponse);
    if (!montant || *montant <= Montant())
        return std::nullopt;
    return montant;
}

QString questionRemboursement(Montant restant)
{
    return QStringLiteral("Montant versé (reste à payer : %1) :").arg(formaterMontant(restant));
}

QList<Client> filtrerClients(const QList<Client> &clients, const QString &recherche)
{
    const QString requete = plierTexte(recherche.trimmed());
    // Tested after trimming, so a search made only of spaces also returns the whole list.
    if (requete.isEmpty())
        return clients;
    // Spaces are dropped on both sides for the phone: « 62 21 » becomes 6221 and is found in « 622
    // 12 34 », compared as 6221234. The name test keeps the inner spaces.
    QString chiffres = requete;
    chiffres.remove(QLatin1Char(' '));
    QList<Client> retenus;
    for (const Client &c : clients) {
        QString telephone = c.telephone.value_or(QString());
        telephone.remove(QLatin1Char(' '));
        // An empty string is contained in every text, so without the isEmpty test an empty
        // chiffres would keep every customer.
        if (plierTexte(c.nom).contains(requete) || (!chiffres.isEmpty() && telephone.contains(chiffres)))
            retenus.append(c);
    }
    return retenus;
}

void ModeleClients::definir(QList<Client> clients)
{
    // The reset makes earlier indexes invalid and the view drops the widgets placed on its rows,
    // so the caller must put the action buttons back.
    beginResetModel();
    m_clients = std::move(clients);
    endResetModel();
}

int ModeleClients::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and cells have no children in a flat table.
    return parent.isValid() ? 0 : int(m_clients.size());
}

int ModeleClients::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : NombreColonnes;
}

QVariant ModeleClients::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_clients.size())
        return {};
    const Client &c = m_clients.at(index.row());
    if (role == Qt::DisplayRole) { // pas d'infobulle : Qt y lirait du texte riche
        const auto ouTiret = [](const std::optional<QString> &t) {
            return t && !t->isEmpty() ? *t : QStringLiteral("—");
        };
        // The actions column has no text and falls to the default, as its buttons are drawn over
        // the cell.
        switch (index.column()) {
        case Nom:
            return c.nom;
        case Telephone:
            return ouTiret(c.telephone);
        case Adresse:
            return ouTiret(c.adresse);
        default:
            return {};
        }
    }
    if (role == Qt::FontRole && index.column() == Nom) {
        QFont f;
        f.setWeight(QFont::Medium);
        return f;
    }
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue((index.column() == Actions ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    return {};
}

QVariant ModeleClients::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue((section == Actions ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    static const QStringList titres{QStringLiteral("Nom"), QStringLiteral("Téléphone"), QStringLiteral("Adresse"),
                                    QStringLiteral("Actions")};
    // value gives an empty string for a section out of range, where an index access would not be
    // allowed.
    return titres.value(section);
}

} // namespace cerulia
