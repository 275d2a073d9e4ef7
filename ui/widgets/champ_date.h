#pragma once

#include <QCalendarWidget>
#include <QDate>
#include <QFrame>
#include <QPointer>
#include <QString>

#include <optional>

class QLineEdit;
class QToolButton;

namespace cerulia {

// Une date de péremption lue telle qu'imprimée sur les boîtes : jj/mm/aaaa, jj/mm/aa,
// mm/aaaa (dernier jour du mois) ; « / », « . », « - » ou espace entre les nombres ;
// aaaa-mm-jj aussi (collé d'ailleurs). Texte vide : aucune date, sans erreur.
struct LectureDate
{
    std::optional<QDate> date; // posée quand la saisie est lisible et valide
    QString erreur;            // message clair sinon ; vide quand la saisie est vide ou bonne
    bool vide() const { return !date && erreur.isEmpty(); }
};
LectureDate lireDateSaisie(const QString &texte);

// Date facultative : tapée au clavier dans la case, ou choisie au calendrier (un clic
// sur la case, Alt+Bas, F4, ou Entrée sur une case vide). Des chiffres tapés dans le
// calendrier reviennent dans la case. « × » vide la date. Une saisie illisible reste
// affichée, marquée en rouge, et texteIso() est vide : l'appelant refuse alors d'envoyer
// (erreur()), rien n'est perdu en silence.
class ChampDate : public QFrame
{
    Q_OBJECT
public:
    explicit ChampDate(QWidget *parent = nullptr);

    // La date lue, invalide quand la case est vide ou illisible.
    QDate date() const { return m_lecture.date.value_or(QDate()); }
    // Année-mois-jour, vide sans date valide.
    QString texteIso() const { return m_lecture.date ? m_lecture.date->toString(Qt::ISODate) : QString(); }
    // Le message d'une saisie illisible, vide sinon.
    QString erreur() const { return m_lecture.erreur; }
    bool estVide() const { return m_lecture.vide(); }
    QString texte() const;
    void definirDate(const QDate &date);
    void vider() { definirDate(QDate()); }
    void ouvrirCalendrier();
    QCalendarWidget *calendrier() const { return m_calendrier; }
    QLineEdit *saisie() const { return m_saisie; }

Q_SIGNALS:
    void dateChangee();
    // Entrée dans la case remplie.
    void validee();

protected:
    void mousePressEvent(QMouseEvent *evenement) override;
    bool eventFilter(QObject *objet, QEvent *evenement) override;

private:
    void relire();
    void mettreEnForme();

    LectureDate m_lecture;
    QLineEdit *m_saisie = nullptr;
    QToolButton *m_effacer = nullptr;
    QPointer<QCalendarWidget> m_calendrier;
};

} // namespace cerulia
