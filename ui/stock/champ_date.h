#pragma once

#include <QDate>
#include <QFrame>
#include <QPointer>

#include <QCalendarWidget>
class QLabel;
class QToolButton;

namespace cerulia {

// Date facultative : vide au départ ; un clic n'importe où sur la case (ou Entrée,
// Espace, Alt+Bas) ouvre le calendrier ; « × » ou Suppr la vide.
class ChampDate : public QFrame
{
    Q_OBJECT
public:
    explicit ChampDate(QWidget *parent = nullptr);

    QDate date() const { return m_date; }
    // Année-mois-jour, vide sans date.
    QString texteIso() const { return m_date.isValid() ? m_date.toString(Qt::ISODate) : QString(); }
    void definirDate(const QDate &date);
    void vider() { definirDate(QDate()); }
    void ouvrirCalendrier();
    QCalendarWidget *calendrier() const { return m_calendrier; }

Q_SIGNALS:
    void dateChangee();

protected:
    void mousePressEvent(QMouseEvent *evenement) override;
    void keyPressEvent(QKeyEvent *evenement) override;

private:
    QDate m_date;
    QLabel *m_texte = nullptr;
    QToolButton *m_effacer = nullptr;
    QPointer<QCalendarWidget> m_calendrier;
};

} // namespace cerulia
