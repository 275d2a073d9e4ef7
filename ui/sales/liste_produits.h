#pragma once

#include "core/api/enregistrements_officine.h"

#include <QAbstractListModel>
#include <QColor>
#include <QHash>
#include <QListView>
#include <QStaticText>
#include <QStyledItemDelegate>

namespace cerulia {

class LogiquePointDeVente;

// Deuxième ligne d'une entrée de produit : stock, stock bas, ordonnance, et son ton.
struct MarquesProduit
{
    enum Ton { Normal, Bas, Rupture };
    QString texte;
    Ton ton = Normal;
};
MarquesProduit marquesProduit(const Medicament &produit);
// Première ligne : le libellé, suivi du dosage quand il y en a un, puis de la forme et de
// la DCI quand le libellé ne les porte pas déjà.
QString intituleProduit(const Medicament &produit);

// Les produits listés du comptoir, comme rangs dans le catalogue chargé de la logique :
// une frappe ne recopie aucun produit. Un produit en rupture n'est pas activable.
class ModeleProduits : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Roles { RoleMarques = Qt::UserRole + 1, RoleTon, RolePrix, RoleId };

    explicit ModeleProduits(const LogiquePointDeVente &logique, QObject *parent = nullptr);

    // Relit la liste après un chargement ou une frappe.
    void actualiser();
    const Medicament &produit(int rang) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    const LogiquePointDeVente &m_logique;
    QList<qsizetype> m_indices;
    quint64 m_version = ~quint64(0); // la version du catalogue que suivent les rangs
    struct Textes
    {
        QString intitule;
        QString marques;
        int ton = 0;
        QString prix;
    };
    mutable QHash<qsizetype, Textes> m_textes; // par rang dans le catalogue, ceux déjà montrés
};

// La liste des produits ; ses couleurs viennent de la feuille de style (qproperty-…).
class ListeProduits : public QListView
{
    Q_OBJECT
    Q_PROPERTY(QColor couleurTexte MEMBER m_texte)
    Q_PROPERTY(QColor couleurPrix MEMBER m_prix)
    Q_PROPERTY(QColor couleurNormale MEMBER m_normale)
    Q_PROPERTY(QColor couleurBas MEMBER m_bas)
    Q_PROPERTY(QColor couleurRupture MEMBER m_rupture)
    Q_PROPERTY(QColor couleurSurvol MEMBER m_survol)
    Q_PROPERTY(QColor couleurSeparateur MEMBER m_separateur)
    Q_PROPERTY(QColor couleurFocus MEMBER m_focus)
public:
    static constexpr int hauteurEntree = 54;

    explicit ListeProduits(QWidget *parent = nullptr);

    QColor couleur(const char *nom) const { return property(nom).value<QColor>(); }

Q_SIGNALS:
    // Un produit activable a été cliqué, ou choisi au clavier.
    void produitChoisi(const QModelIndex &index);

protected:
    void keyPressEvent(QKeyEvent *evenement) override;

private:
    QColor m_texte{15, 23, 42};
    QColor m_prix{2, 128, 144};
    QColor m_normale{100, 116, 139};
    QColor m_bas{180, 83, 9};
    QColor m_rupture{220, 38, 38};
    QColor m_survol{248, 250, 252};
    QColor m_separateur{226, 232, 240};
    QColor m_focus{2, 128, 144};
};

// Dessine une entrée sur deux lignes ; tout y est texte brut. Rupture : 40 % d'opacité.
class DelegueProduit : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *peintre, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *evenement, QAbstractItemView *vue, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;
    // Vrai quand la première ligne ne tient pas dans l'entrée et sera coupée.
    static bool nomCoupe(const QStyleOptionViewItem &option, const QModelIndex &index);

private:
    // Le texte coupé à la largeur (négative : jamais coupé), prêt à dessiner ; genre : la
    // police dérivée de celle de la vue (prix, nom, marques, marques en rupture).
    QStaticText texte(int genre, const QString &brut, const QFont &police, int largeur) const;
    static void dessiner(QPainter *peintre, const QStaticText &t, const QRect &zone, bool aDroite);

    mutable QHash<QString, QStaticText> m_textes;
    mutable QFont m_police;
};

} // namespace cerulia
