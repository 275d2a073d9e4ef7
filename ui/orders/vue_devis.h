#pragma once

#include <QFrame>
#include <QHash>
#include <QList>
#include <QStringList>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace cerulia {

class ListeProduitsDevis;
class LogiqueCommande;
class ModeleProduitsDevis;

// Le devis d'une ordonnance (« Saisir les produits de l’ordonnance ») : recherche dans le
// catalogue, produits choisis et leurs quantités, total. La logique tient le devis, la vue
// le montre et le modifie ; l'envoi revient à la page (chiffrerDemande).
class VueDevis : public QFrame
{
    Q_OBJECT
public:
    VueDevis(LogiqueCommande &logique, QWidget *parent);

    // Le catalogue vient d'être lu, ou la recherche a changé.
    void actualiserProduits();
    // Le devis, ou l'état occupé de la page, a changé.
    void actualiserSelection();
    // Les widgets focalisables, dans l'ordre visuel : recherche, produits, lignes, envoi.
    QList<QWidget *> focalisables() const;

Q_SIGNALS:
    void chiffrerDemande();
    // Des lignes sont nées ou parties : l'ordre de Tab de la page est à refaire.
    void lignesRebaties();

private:
    void construireSelection();
    void choisirProduit(const QString &id);
    // Rebâtit les lignes quand les produits choisis changent ; le focus reste dans le devis.
    void rebatirLignes(const QStringList &ids);
    void ajouterLigne(const QString &id, const QString &libelle);

    LogiqueCommande &m_logique;
    QLineEdit *m_recherche = nullptr;
    ModeleProduitsDevis *m_modele = nullptr;
    ListeProduitsDevis *m_liste = nullptr;
    QLabel *m_aucunProduit = nullptr;
    QFrame *m_boite = nullptr;
    QVBoxLayout *m_lignes = nullptr;
    QHash<QString, QLabel *> m_montants;
    QHash<QString, QLineEdit *> m_champs;
    QHash<QString, QPushButton *> m_retraits;
    QList<QWidget *> m_focalisablesLignes; // champ puis « ✕ », ligne par ligne
    QStringList m_ids; // produits montrés dans la boîte, dans l'ordre
    QString m_champEnSaisie; // le champ de quantité dont le texte vient d'être tapé
    QLabel *m_message = nullptr;
    QLabel *m_total = nullptr;
    QPushButton *m_chiffrer = nullptr;
};

} // namespace cerulia
