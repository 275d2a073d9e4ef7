#pragma once

#include "core/api/enregistrements.h"

#include <QListView>
#include <QStyledItemDelegate>

#include <functional>

namespace cerulia {

class ChargeurImages;
class ModeleCatalogue;

// Zones cliquables d'une carte : la vignette (photo), « Modifier », « Retirer » / « Réactiver ».
struct ZonesCarte
{
    QRect carte, vignette, modifier, statut;
    static ZonesCarte pour(const QRect &case_, const QFontMetrics &metriques, const Medicament &m);
};

// Vignette de repli : carré pâle et pilule.
void dessinerRepliPhoto(QPainter &peintre, const QRect &zone);

// La grille des cartes produit (une à trois par ligne selon la largeur) : dessinée par un
// délégué, si bien que dix mille produits ne coûtent que les cartes visibles.
class VueCartes : public QListView
{
    Q_OBJECT
public:
    static constexpr int hauteurCarte = 150;
    static constexpr int tailleVignette = 64;

    VueCartes(ModeleCatalogue &modele, ChargeurImages &chargeur,
              std::function<QString(const Medicament &)> adressePhoto, QWidget *parent = nullptr);

    ModeleCatalogue &modele() const { return m_modele; }
    int colonnes() const { return m_colonnes; }
    // Clic programmé (tests) : sur la zone voulue de la carte de la ligne donnée.
    QRect zone(int ligne, int quelle) const; // 0 vignette, 1 modifier, 2 statut

Q_SIGNALS:
    void modifier(int ligne);
    void basculerStatut(int ligne);
    void photo(int ligne);

protected:
    void resizeEvent(QResizeEvent *evenement) override;
    void mouseMoveEvent(QMouseEvent *evenement) override;
    void mouseReleaseEvent(QMouseEvent *evenement) override;
    void keyPressEvent(QKeyEvent *evenement) override;
    void contextMenuEvent(QContextMenuEvent *evenement) override;
    void leaveEvent(QEvent *evenement) override;

private:
    void disposer();

    ModeleCatalogue &m_modele;
    int m_colonnes = 1;
};

class DelegueCarte : public QStyledItemDelegate
{
    Q_OBJECT
public:
    DelegueCarte(ModeleCatalogue &modele, ChargeurImages &chargeur,
                 std::function<QString(const Medicament &)> adressePhoto, QObject *parent);
    void paint(QPainter *peintre, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QPoint survol{-1, -1}; // position du pointeur dans la vue ; hors vue : (-1, -1)

private:
    ModeleCatalogue &m_modele;
    ChargeurImages &m_chargeur;
    std::function<QString(const Medicament &)> m_adressePhoto;
};

} // namespace cerulia
