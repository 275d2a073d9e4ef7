#pragma once

#include "ui/sales/logique_point_de_vente.h"

#include <QHash>
#include <QList>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace cerulia {

// Les lignes du panier : libellé, alerte de stock, champ de quantité, montant, « × ».
// Elle ne décide rien : chaque geste part vers la page, qui passe par la logique puis
// rappelle actualiser(). Une ligne existante est mise à jour sur place, pour ne jamais
// détruire le champ en cours de saisie.
class VuePanier : public QWidget
{
    Q_OBJECT
public:
    explicit VuePanier(QWidget *parent = nullptr);
    ~VuePanier() override;

    void actualiser(const QList<LignePanier> &lignes);
    // Le lot à prendre d'abord, par id de produit, écrit sous le libellé de sa ligne.
    void definirLots(const QHash<QString, QString> &textes);

    // Le champ de quantité d'un produit (nul sans ligne).
    QLineEdit *champQuantite(const QString &id) const;

Q_SIGNALS:
    void quantiteSaisie(const QString &id, const QString &texte);
    // Le champ a perdu le focus : la saisie est réécrite.
    void quantiteQuittee(const QString &id);
    void retrait(const QString &id);

protected:
    bool eventFilter(QObject *objet, QEvent *evenement) override;

private:
    struct Rangee
    {
        QString id;
        QWidget *cadre = nullptr;
        QLabel *libelle = nullptr;
        QLabel *alerte = nullptr;
        QLabel *lot = nullptr;
        QLineEdit *quantite = nullptr;
        QLabel *montant = nullptr;
        QPushButton *retirer = nullptr;
    };

    Rangee creerRangee(const LignePanier &ligne);
    void mettreAJour(Rangee &rangee, const LignePanier &ligne);
    void reconstruire(const QList<LignePanier> &lignes);

    QVBoxLayout *m_disposition = nullptr;
    QList<Rangee> m_rangees;
    QHash<QString, QString> m_lots;
    bool m_reconstruction = false; // les pertes de focus des champs détruits ne comptent pas
};

} // namespace cerulia
