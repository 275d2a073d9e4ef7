#pragma once

#include "core/api/enregistrements.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>

namespace cerulia {

// Vrai quand le produit répond à la recherche, telle que tapée : dans le libellé ou la DCI
// sans égard à la casse ni aux accents (textes pliés), ou dans le code-barres casse
// comprise. Vide : tout.
bool correspondRecherche(const Medicament &m, const QString &recherche);

// Les cartes du catalogue : la liste du serveur, filtrée par la recherche, dans son ordre.
class ModeleCatalogue : public QAbstractListModel
{
    Q_OBJECT
public:
    static constexpr int RoleProduit = Qt::UserRole + 1;

    using QAbstractListModel::QAbstractListModel;
    ~ModeleCatalogue() override;

    // La liste et ses textes pliés, préparés hors du fil de l'interface (une grande
    // officine a 50 000 produits) puis posés d'un coup.
    struct Preparation
    {
        QList<Medicament> produits;
        QList<std::pair<QString, QString>> plies; // libellé et DCI pliés
    };
    static Preparation preparer(QList<Medicament> produits);
    void definir(Preparation preparation);
    void definirProduits(QList<Medicament> produits) { definir(preparer(std::move(produits))); }
    void definirRecherche(const QString &recherche);
    const QList<Medicament> &produits() const { return m_produits; }
    const Medicament &produit(int ligne) const { return m_produits.at(m_affiches.at(ligne)); }

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_affiches.size()); }
    QVariant data(const QModelIndex &index, int role) const override;

private:
    // Les produits qui répondent parmi ceux de base (tous quand base est nul).
    QList<int> filtrer(const QString &recherche, const QList<int> *base) const;

    QList<Medicament> m_produits;
    QList<std::pair<QString, QString>> m_plies; // libellé et DCI pliés, une fois par liste
    QList<int> m_affiches;
    QString m_recherche;
    // Les résultats des recherches tapées dont la recherche courante prolonge le texte :
    // une lettre de plus ne filtre que les derniers, une lettre effacée les retrouve.
    struct Precedente
    {
        QString recherche;
        QList<int> affiches;
    };
    QList<Precedente> m_precedentes;
};

} // namespace cerulia
