#pragma once

#include "ui/stock/saisies_stock.h"

#include <QHash>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace cerulia {

// Les champs d'un produit, dans l'une des deux présentations : la fiche du catalogue
// (sections, description, stock initial pour un nouveau produit) ou la création sur
// place de la réception. Le bouton d'enregistrement est celui de l'appelant.
class VueFormulaireProduit : public QWidget
{
    Q_OBJECT
public:
    enum class Presentation { Catalogue, Reception };

    // enTete (le bloc photo de la fiche), posé sous la note avant les champs : il passe
    // aussi le premier dans l'ordre de tabulation.
    VueFormulaireProduit(Presentation presentation, bool nouveau, const QString &texteBouton,
                         QWidget *enTete = nullptr, QWidget *parent = nullptr);

    void remplir(const FormulaireProduit &f);
    FormulaireProduit formulaire() const;
    // Vide tant que libellé ou prix sont vides, ou pendant un envoi.
    void definirOccupe(bool occupe);
    void definirErreur(const QString &message); // vide : cachée
    // Le message sous le champ fautif (« prix », « prixAchat », « seuilAlerte », « stock »),
    // qui prend le focus ; les autres messages de champ sont effacés. Clé vide : aucun.
    void definirErreurChamp(const QString &cle, const QString &message);

    QLineEdit *champ(const QString &cle) const { return m_champs.value(cle); }
    QPushButton *bouton() const { return m_bouton; }
    QLabel *erreur() const { return m_erreur; }

Q_SIGNALS:
    void enregistrement();

private:
    void actualiserBouton();
    QLineEdit *ajouterChamp(QVBoxLayout *v, const QString &cle, const QString &libelle, bool numerique);

    QHash<QString, QLineEdit *> m_champs;
    QHash<QString, QLabel *> m_erreursChamps;
    QPlainTextEdit *m_description = nullptr;
    QCheckBox *m_ordonnance = nullptr;
    QLabel *m_erreur = nullptr;
    QPushButton *m_bouton = nullptr;
    QString m_texteBouton;
    bool m_occupe = false;
};

} // namespace cerulia
