#pragma once

#include <QAbstractListModel>
#include <QListView>

namespace cerulia {

class LogiqueCommande;

// Les produits offerts au devis, comme rangs dans le catalogue de la logique : une frappe
// ne recopie aucun produit et la vue ne dessine que les rangées visibles.
class ModeleProduitsDevis : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Roles { RoleId = Qt::UserRole + 1 };

    explicit ModeleProduitsDevis(const LogiqueCommande &logique, QObject *parent = nullptr);

    // Relit les produits offerts après un chargement ou une frappe.
    void actualiser();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    const LogiqueCommande &m_logique;
    qsizetype m_rangees = 0;
};

// La liste des produits du devis : clic, Entrée ou Espace ajoutent le produit courant.
class ListeProduitsDevis : public QListView
{
    Q_OBJECT
public:
    explicit ListeProduitsDevis(QWidget *parent = nullptr);

Q_SIGNALS:
    void produitChoisi(const QString &id);

protected:
    void keyPressEvent(QKeyEvent *evenement) override;
    void focusInEvent(QFocusEvent *evenement) override;
};

} // namespace cerulia
