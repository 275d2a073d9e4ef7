#pragma once

#include "core/api/corps_requete.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace cerulia {

// Les trois champs d'un nouveau fournisseur (nom, téléphone, adresse) et le bouton
// d'enregistrement, dans l'une des deux présentations : le panneau de la page Fournisseurs
// (champs côte à côte, indications seules) ou la boîte de création de la réception (champs
// titrés l'un sous l'autre, message d'échec sous les champs). Le bouton reste grisé tant
// que le nom, sans espaces autour, a moins de deux lettres, et pendant un envoi.
class FormulaireFournisseur : public QWidget
{
    Q_OBJECT
public:
    enum class Presentation { Panneau, Boite };

    FormulaireFournisseur(Presentation presentation, QWidget *parent = nullptr);

    // Le corps de la création : nom sans espaces autour, téléphone et adresse tels que tapés.
    DonneesFournisseur donnees() const;
    bool valide() const;
    void remplir(const QString &nom); // téléphone et adresse vidés
    void definirOccupe(bool occupe);
    void definirErreur(const QString &message); // vide : cachée (boîte seulement)

    QLineEdit *nom() const { return m_nom; }
    QLineEdit *telephone() const { return m_telephone; }
    QPushButton *bouton() const { return m_bouton; }

Q_SIGNALS:
    // Bouton, ou Entrée dans un champ, quand l'enregistrement est possible.
    void enregistrement();

private:
    void actualiserBouton();

    QLineEdit *m_nom = nullptr;
    QLineEdit *m_telephone = nullptr;
    QLineEdit *m_adresse = nullptr;
    QLabel *m_erreur = nullptr;
    QPushButton *m_bouton = nullptr;
    bool m_occupe = false;
};

} // namespace cerulia
