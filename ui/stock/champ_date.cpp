/*
 * Shows an optional date as text in a clickable frame and lets the user pick it in a popup
 * calendar. Mouse and keyboard lead to ouvrirCalendrier(), whose choice comes back through
 * definirDate(). Every change of the date, clearing included, goes through definirDate(), which
 * keeps the text, the "×" button and the dateChangee() signal in step with m_date.
 */
#include "ui/stock/champ_date.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>

namespace cerulia {

ChampDate::ChampDate(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("champDate"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QStringLiteral("Date de péremption"));
    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(8, 4, 4, 4);
    m_texte = new QLabel(this);
    m_texte->setObjectName(QStringLiteral("texteDate"));
    m_texte->setTextFormat(Qt::PlainText);
    h->addWidget(m_texte, 1);
    m_effacer = new QToolButton(this);
    m_effacer->setObjectName(QStringLiteral("effacerDate"));
    m_effacer->setText(QStringLiteral("×"));
    m_effacer->setToolTip(QStringLiteral("Effacer la date"));
    m_effacer->setAccessibleName(QStringLiteral("Effacer la date"));
    // Clicking "×" leaves the keyboard focus where it was; the keyboard has Delete and Backspace
    // for the same action.
    m_effacer->setFocusPolicy(Qt::NoFocus);
    m_effacer->setAutoRaise(true);
    connect(m_effacer, &QToolButton::clicked, this, &ChampDate::vider);
    h->addWidget(m_effacer);
    h->addWidget(new QLabel(QStringLiteral("📅"), this));
    // Sets the placeholder text and hides "×"; no signal is emitted, since m_date is already null.
    definirDate(QDate());
}

void ChampDate::definirDate(const QDate &date)
{
    // Compared before m_date is overwritten. Clearing a filled field emits once; clearing it again
    // emits nothing.
    const bool change = date != m_date;
    m_date = date.isValid() ? date : QDate();
    m_texte->setText(m_date.isValid() ? m_date.toString(QStringLiteral("dd/MM/yyyy")) : QStringLiteral("jj/mm/aaaa"));
    m_texte->setProperty("vide", !m_date.isValid());
    m_effacer->setVisible(m_date.isValid());
    if (change)
        Q_EMIT dateChangee();
}

void ChampDate::ouvrirCalendrier()
{
    // m_calendrier is a QPointer: it returns to null once the closed calendar is deleted, which
    // allows the next opening.
    if (m_calendrier)
        return;
    // Fenêtre surgissante : se ferme d'elle-même à un clic au dehors.
    m_calendrier = new QCalendarWidget(this);
    m_calendrier->setObjectName(QStringLiteral("calendrierPeremption"));
    m_calendrier->setWindowFlags(Qt::Popup);
    m_calendrier->setAttribute(Qt::WA_DeleteOnClose);
    m_calendrier->setGridVisible(true);
    m_calendrier->setSelectedDate(m_date.isValid() ? m_date : QDate::currentDate());
    // Un clic sur un jour, ou Entrée dans le calendrier, choisit la date et referme.
    auto choisir = [this](const QDate &d) {
        // A gesture that emits both activated and clicked runs this twice, yet the second call
        // sets the same date and emits nothing. The pointer is tested afterwards because slots of
        // dateChangee() have just run.
        definirDate(d);
        if (m_calendrier)
            m_calendrier->close();
        setFocus();
    };
    connect(m_calendrier, &QCalendarWidget::activated, this, choisir);
    connect(m_calendrier, &QCalendarWidget::clicked, this, choisir);
    // A popup is a window placed in screen coordinates, hence the conversion of the point just
    // under the left edge of the field.
    m_calendrier->move(mapToGlobal(QPoint(0, height())));
    m_calendrier->show();
    m_calendrier->setFocus();
}

void ChampDate::mousePressEvent(QMouseEvent *evenement)
{
    // Presses on the text and the icon arrive here too, as a plain QLabel leaves them to its
    // parent.
    QFrame::mousePressEvent(evenement);
    setFocus();
    ouvrirCalendrier();
}

void ChampDate::keyPressEvent(QKeyEvent *evenement)
{
    switch (evenement->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_F4:
        ouvrirCalendrier();
        return;
    case Qt::Key_Down:
        // Down alone is left to the base class; only Alt+Down opens the calendar.
        if (evenement->modifiers() & Qt::AltModifier) {
            ouvrirCalendrier();
            return;
        }
        break;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        vider();
        return;
    default:
        break;
    }
    QFrame::keyPressEvent(evenement);
}

} // namespace cerulia
