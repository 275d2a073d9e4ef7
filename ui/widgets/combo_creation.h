#pragma once

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace cerulia {

struct OptionCombo
{
    QString id;
    QString label; // affiché et cherché
    QString sub;   // texte secondaire facultatif, affiché en petit et cherché aussi
};

// Liste de choix avec saisie filtrante et entrée « ➕ Créer … » quand rien ne correspond.
// Le choix (value) appartient à l'appelant : la saisie ne le change jamais, seul onSelect
// le propose ; l'appelant le repasse par setValue.
class ComboCreation : public QWidget
{
    Q_OBJECT
public:
    static constexpr int maxOptionsAffichees = 30;

    explicit ComboCreation(QWidget *parent = nullptr);
    ~ComboCreation() override;

    void setOptions(const QList<OptionCombo> &options);
    // Options et textes pliés préparés à l'avance, hors du fil de l'interface (les
    // dizaines de milliers de produits d'une grande officine) : rien n'est plié ici.
    struct OptionsPliees
    {
        QList<OptionCombo> options;
        QList<OptionCombo> plies;
    };
    static OptionsPliees plier(QList<OptionCombo> options);
    void setOptions(OptionsPliees options);
    // Les options sortent, la liste devient vide : une grande liste se détruit alors ailleurs.
    OptionsPliees prendreOptions();
    // Options données plus tard (une grande liste bâtie seulement si on s'en sert) : demande
    // est appelée à la première ouverture (ou au premier choix posé) ; d'ici setOptions, la liste dit « Chargement… »,
    // ne propose pas de créer (ce serait peut-être un doublon) et le texte du choix reste.
    void attendreOptions(std::function<void()> demande);
    bool enAttente() const { return m_attente; }
    const QList<OptionCombo> &options() const { return m_options; }
    // Identifiant de l'option choisie ; vide : aucune.
    void setValue(const QString &id);
    QString value() const { return m_value; }
    void setPlaceholder(const QString &texte);
    void setCreateLabel(const QString &texte);

    std::function<void(const QString &id)> onSelect;
    std::function<void(const QString &texte)> onCreate;

    QLineEdit *champ() const { return m_champ; }
    bool estOuverte() const { return m_ouverte; }
    // La liste déroulée, posée sur la fenêtre au-dessus du contenu ; nulle tant que fermée.
    QFrame *liste() const { return m_liste; }

    // Ce qui est proposé pour une saisie, dans l'ordre de l'appelant ; accents et casse
    // ne comptent pas (texte plié).
    static QList<OptionCombo> optionsAffichees(const QList<OptionCombo> &options, const QString &texte);
    static bool correspondanceExacte(const QList<OptionCombo> &affichees, const QString &texte);

protected:
    bool eventFilter(QObject *objet, QEvent *evenement) override;
    void hideEvent(QHideEvent *evenement) override;

private:
    void ouvrir();
    void fermer();
    void afficherChoix();
    void reconstruireListe();
    void placerListe();
    bool peutCreer() const;
    QList<OptionCombo> affichees(const QString &texte) const;
    void choisir(const QString &id, const QString &label);
    void creer();
    void validerEntree();

    QList<OptionCombo> m_options;
    QList<OptionCombo> m_plies; // les mêmes, label et sub pliés une fois (pas à chaque frappe)
    QString m_value;
    QString m_libelleCreation;
    bool m_attente = false;
    std::function<void()> m_demande;
    bool m_ouverte = false;
    QLineEdit *m_champ = nullptr;
    QPointer<QFrame> m_liste;
    QPointer<QWidget> m_fenetreSuivie;
};

} // namespace cerulia
