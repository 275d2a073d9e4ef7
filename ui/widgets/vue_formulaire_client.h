#pragma once

#include "ui/widgets/formulaire_client.h"

#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace cerulia {

// Le corps des boîtes client (« Nouveau client », « Modifier le client ») : nom, téléphone,
// adresse, notes si demandées, et le bouton d'enregistrement. Les mêmes touches partout :
// Entrée dans un champ d'une ligne enregistre quand le bouton le permet. La page tient
// le formulaire (saisie) et l'état du bouton.
class VueFormulaireClient : public QWidget
{
    Q_OBJECT
public:
    VueFormulaireClient(const FormulaireClient &depart, bool avecNotes, const QString &texteBouton,
                        QWidget *parent = nullptr);

    const FormulaireClient &formulaire() const { return m_formulaire; }
    void definirEnregistrable(bool possible);
    // Une ligne rouge dans la boîte (le voile couvre celle de la page) ; rien : cachée.
    void definirErreur(const std::optional<QString> &message);

    QLineEdit *champNom() const { return m_nom; }
    QPushButton *boutonEnregistrer() const { return m_enregistrer; }

Q_SIGNALS:
    void saisie(const FormulaireClient &formulaire);
    void enregistrement();

private:
    FormulaireClient m_formulaire;
    QLineEdit *m_nom = nullptr;
    QLabel *m_erreur = nullptr;
    QPushButton *m_enregistrer = nullptr;
};

} // namespace cerulia
