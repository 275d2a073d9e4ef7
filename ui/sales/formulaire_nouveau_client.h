#pragma once

#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace cerulia {

// Le corps de la boîte « Nouveau client » : nom, téléphone, adresse, et le bouton
// « Enregistrer et continuer ». La page tient le formulaire et l'état du bouton.
class FormulaireNouveauClient : public QWidget
{
    Q_OBJECT
public:
    explicit FormulaireNouveauClient(QWidget *parent = nullptr);

    void remplir(const QString &nom, const QString &telephone, const QString &adresse);
    void definirEnregistrable(bool possible);
    // La ligne rouge de la page, répétée ici : le voile couvre celle de la page.
    void definirErreur(const std::optional<QString> &message);

    QLineEdit *champNom() const { return m_nom; }
    QLineEdit *champTelephone() const { return m_telephone; }
    QLineEdit *champAdresse() const { return m_adresse; }
    QPushButton *boutonEnregistrer() const { return m_enregistrer; }

Q_SIGNALS:
    void saisie(const QString &nom, const QString &telephone, const QString &adresse);
    void enregistrement();

private:
    QLineEdit *m_nom;
    QLineEdit *m_telephone;
    QLineEdit *m_adresse;
    QLabel *m_erreur;
    QPushButton *m_enregistrer;
};

} // namespace cerulia
