#pragma once

#include <QLayout>

namespace cerulia {

// Largeur de la colonne du cadre (bandeau, navigation, page), marges comprises.
inline constexpr int largeurColonneCadre = 1280;

// Une seule colonne, centrée, large d'au plus largeurMax (marges comprises dans la
// disposition) : le bandeau, la barre de navigation et la zone de page du cadre.
// En deçà, la colonne prend toute la largeur disponible.
class DispositionCentree : public QLayout
{
public:
    DispositionCentree(QWidget *parent, int largeurMax);
    ~DispositionCentree() override;

    void addItem(QLayoutItem *item) override;
    int count() const override { return m_item ? 1 : 0; }
    QLayoutItem *itemAt(int index) const override { return index == 0 ? m_item : nullptr; }
    QLayoutItem *takeAt(int index) override;

    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override;
    int heightForWidth(int largeur) const override;
    void setGeometry(const QRect &rect) override;

private:
    int largeurColonne(int disponible) const;

    QLayoutItem *m_item = nullptr;
    int m_largeurMax;
};

} // namespace cerulia
