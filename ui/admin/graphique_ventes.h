#pragma once

#include "core/api/enregistrements_commandes.h"

#include <QList>
#include <QRectF>
#include <QWidget>

namespace cerulia {

// Barres des ventes par jour, dessinées sur une surface de 720 × 200 unités mise à la
// largeur du widget (proportions gardées), marge 24. Aucun axe ni valeur : l'infobulle est
// la seule lecture d'une barre.
class GraphiqueVentes : public QWidget
{
    Q_OBJECT
public:
    static constexpr double largeurSurface = 720;
    static constexpr double hauteurSurface = 200;
    static constexpr double marge = 24;

    explicit GraphiqueVentes(QWidget *parent = nullptr);

    void definirSerie(QList<Rapport::PointSerie> serie);
    const QList<Rapport::PointSerie> &serie() const { return m_serie; }

    // Barre i en unités de la surface ; hauteur bornée au panneau (jamais sous la ligne).
    QRectF barre(int i) const;
    // Barre sous un point du widget, -1 sinon.
    int barreA(const QPointF &point) const;
    // « date : montant », en texte brut.
    QString texteInfobulle(int i) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int largeur) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *evenement) override;
    bool event(QEvent *evenement) override;

private:
    double echelle() const;

    QList<Rapport::PointSerie> m_serie;
    double m_maximum = 1;
};

} // namespace cerulia
