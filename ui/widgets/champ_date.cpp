/*
 * Turns typed text into a date or an error message, and keeps a text field, a clear button and a
 * popup calendar in step with it. The field's text is the single source: typing, clearing and
 * choosing in the calendar all change that text, and its textChanged signal runs relire, which
 * stores the new reading and announces any change. Parsing picks a form by the number of parts,
 * then passes the numbers to one common check. A single event filter serves both the field and the
 * calendar, telling them apart by the object that received the event.
 */
#include "ui/widgets/champ_date.h"

#include "ui/widgets/repolir.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QToolButton>

namespace cerulia {

namespace {

const QString formatAffiche = QStringLiteral("dd/MM/yyyy");

namespace messages {
const QString illisible =
    QStringLiteral("Date de péremption illisible : écrivez jj/mm/aaaa, jj/mm/aa ou mm/aaaa (ex. 30/11/2027).");
const QString mois = QStringLiteral("Date de péremption : le mois doit aller de 01 à 12.");
const QString annee = QStringLiteral("Date de péremption : l’année doit être 2000 ou plus tard.");
const QString anneeCourte = QStringLiteral("Date de péremption : écrivez l’année en entier (mm/aaaa, ex. 03/2027).");
} // namespace messages

LectureDate refus(const QString &message) { return {std::nullopt, message}; }

// Last step for every accepted form. Month and year are checked first, so the day count below is
// taken from a real month. With finDeMois the day passed in is ignored: month 2 of 2028 gives
// 29/02/2028.
LectureDate composer(int jour, int mois, int annee, bool finDeMois)
{
    if (mois < 1 || mois > 12)
        return refus(messages::mois);
    if (annee < 2000)
        return refus(messages::annee);
    if (finDeMois)
        jour = QDate(annee, mois, 1).daysInMonth();
    const QDate d(annee, mois, jour);
    // Month and year are already good here, so only the day can fail, as in 31/04/2027.
    if (!d.isValid())
        return refus(QStringLiteral("Date de péremption : le %1/%2/%3 n’existe pas.")
                         .arg(jour, 2, 10, QLatin1Char('0'))
                         .arg(mois, 2, 10, QLatin1Char('0'))
                         .arg(annee));
    return {d, QString()};
}

} // namespace

LectureDate lireDateSaisie(const QString &texte)
{
    const QString t = texte.trimmed();
    // Neither date nor error: this is the state that vide() recognises.
    if (t.isEmpty())
        return {};
    // Tried before the split because the hyphen is also a separator below: 2027-11-30 would become
    // three parts and be refused for its four-digit first part.
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})$"));
    if (const auto m = iso.match(t); m.hasMatch())
        return composer(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt(), false);
    static const QRegularExpression separateurs(QStringLiteral("[/.\\-\\s]+"));
    static const QRegularExpression nombre(QStringLiteral("^\\d{1,4}$"));
    const QStringList parties = t.split(separateurs);
    // A run of separators counts as one, so « 30 / 11 / 2027 » passes, but a trailing one leaves
    // an empty part and « 30/11/ » is refused. The limit of four digits also keeps toInt from
    // overflowing.
    for (const QString &p : parties)
        if (!nombre.match(p).hasMatch())
            return refus(messages::illisible);
    if (parties.size() == 3) {
        const QString &a = parties.at(2);
        if (parties.at(0).size() > 2 || parties.at(1).size() > 2 || (a.size() != 2 && a.size() != 4))
            return refus(messages::illisible);
        const int mois = parties.at(1).toInt();
        if (mois < 1 || mois > 12)
            return refus(messages::mois);
        // Deux chiffres : le siècle en cours, les boîtes n'en impriment pas d'autre.
        const int annee = a.size() == 2 ? 2000 + a.toInt() : a.toInt();
        return composer(parties.at(0).toInt(), mois, annee, false);
    }
    if (parties.size() == 2) {
        const QString &a = parties.at(1);
        if (parties.at(0).size() > 2 || (a.size() != 2 && a.size() != 4))
            return refus(messages::illisible);
        const int mois = parties.at(0).toInt();
        if (mois < 1 || mois > 12)
            return refus(messages::mois);
        // « 03/27 » se lirait aussi jour/mois : on demande l'année entière.
        if (a.size() == 2)
            return refus(messages::anneeCourte);
        // The 1 is only a placeholder: 03/2027 becomes 31/03/2027.
        return composer(1, mois, a.toInt(), true);
    }
    return refus(messages::illisible);
}

ChampDate::ChampDate(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("champDate"));
    setCursor(Qt::PointingHandCursor);
    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(2, 0, 4, 0);
    h->setSpacing(2);
    m_saisie = new QLineEdit(this);
    m_saisie->setObjectName(QStringLiteral("saisieDate"));
    m_saisie->setPlaceholderText(QStringLiteral("jj/mm/aaaa"));
    m_saisie->setAccessibleName(QStringLiteral("Date de péremption"));
    m_saisie->setToolTip(QStringLiteral("jj/mm/aaaa, jj/mm/aa ou mm/aaaa (fin du mois) ; Alt+Bas : calendrier"));
    m_saisie->setMaxLength(20);
    m_saisie->installEventFilter(this);
    // Giving focus to the frame gives it to the field.
    setFocusProxy(m_saisie);
    h->addWidget(m_saisie, 1);
    connect(m_saisie, &QLineEdit::textChanged, this, &ChampDate::relire);
    // En quittant la case, une date lisible s'écrit en entier : on voit ce qui partira.
    connect(m_saisie, &QLineEdit::editingFinished, this, &ChampDate::mettreEnForme);
    m_effacer = new QToolButton(this);
    m_effacer->setObjectName(QStringLiteral("effacerDate"));
    m_effacer->setText(QStringLiteral("×"));
    m_effacer->setToolTip(QStringLiteral("Effacer la date"));
    m_effacer->setAccessibleName(QStringLiteral("Effacer la date"));
    // Clicking the button leaves the keyboard focus where it was.
    m_effacer->setFocusPolicy(Qt::NoFocus);
    m_effacer->setAutoRaise(true);
    connect(m_effacer, &QToolButton::clicked, this, &ChampDate::vider);
    h->addWidget(m_effacer);
    auto *icone = new QLabel(QStringLiteral("📅"), this);
    icone->setObjectName(QStringLiteral("iconeCalendrier"));
    h->addWidget(icone);
    // Must come after m_effacer is created, since relire uses it; this first call hides the button
    // while the field is empty.
    relire();
}

QString ChampDate::texte() const { return m_saisie->text(); }

void ChampDate::definirDate(const QDate &date)
{
    m_saisie->setText(date.isValid() ? date.toString(formatAffiche) : QString());
}

void ChampDate::relire()
{
    // The previous reading is kept for comparison, so dateChangee goes out only when the date or
    // the message differs. Rewriting 30/11/27 as 30/11/2027 changes the text but emits nothing.
    const LectureDate avant = m_lecture;
    m_lecture = lireDateSaisie(m_saisie->text());
    m_effacer->setVisible(!m_saisie->text().isEmpty());
    const bool invalide = !m_lecture.erreur.isEmpty();
    // The style is refreshed only when the flag flips, not at each key typed.
    if (property("invalide").toBool() != invalide) {
        setProperty("invalide", invalide);
        repolir(this);
    }
    setToolTip(m_lecture.erreur);
    if (avant.date != m_lecture.date || avant.erreur != m_lecture.erreur)
        Q_EMIT dateChangee();
}

void ChampDate::mettreEnForme()
{
    // Unreadable text is left as typed. Writing the text runs relire again through textChanged;
    // the comparison avoids a needless rewrite.
    if (m_lecture.date && m_saisie->text() != m_lecture.date->toString(formatAffiche))
        m_saisie->setText(m_lecture.date->toString(formatAffiche));
}

void ChampDate::ouvrirCalendrier()
{
    // The QPointer returns to null by itself once the closed calendar is deleted, so each opening
    // builds a new one.
    if (m_calendrier)
        return;
    // Fenêtre surgissante : se ferme d'elle-même à un clic au dehors.
    m_calendrier = new QCalendarWidget(this);
    m_calendrier->setObjectName(QStringLiteral("calendrierPeremption"));
    m_calendrier->setWindowFlags(Qt::Popup);
    m_calendrier->setAttribute(Qt::WA_DeleteOnClose);
    m_calendrier->setGridVisible(true);
    // Sa petite saisie de date au clavier donnait des dates hors de tout sens : les
    // chiffres tapés vont à la case (filtre ci-dessous).
    m_calendrier->setDateEditEnabled(false);
    m_calendrier->setMinimumDate(QDate(2000, 1, 1));
    // A date that was read is never before 2000, because composer refuses it, so it always
    // respects the minimum set above.
    m_calendrier->setSelectedDate(m_lecture.date.value_or(QDate::currentDate()));
    m_calendrier->installEventFilter(this);
    // Keys go to whichever inner widget has the focus, so filtering the calendar alone would miss
    // them.
    for (QWidget *w : m_calendrier->findChildren<QWidget *>())
        w->installEventFilter(this);
    // Un clic sur un jour, ou Entrée dans le calendrier, choisit la date et referme.
    auto choisir = [this](const QDate &d) {
        if (d.isValid())
            definirDate(d);
        // definirDate can emit dateChangee, whose receivers run before this line, hence the fresh
        // test of the pointer.
        if (m_calendrier)
            m_calendrier->close();
        m_saisie->setFocus();
    };
    connect(m_calendrier, &QCalendarWidget::activated, this, choisir);
    connect(m_calendrier, &QCalendarWidget::clicked, this, choisir);
    // A popup is a top-level window and is placed in screen coordinates, here just under the lower
    // left corner of the frame.
    m_calendrier->move(mapToGlobal(QPoint(0, height())));
    m_calendrier->show();
    m_calendrier->setFocus();
}

void ChampDate::mousePressEvent(QMouseEvent *evenement)
{
    QFrame::mousePressEvent(evenement);
    // Reached by clicks on the icon or the margins; those on the field itself go through
    // eventFilter.
    m_saisie->setFocus();
    ouvrirCalendrier();
}

bool ChampDate::eventFilter(QObject *objet, QEvent *evenement)
{
    if (objet == m_saisie) {
        if (evenement->type() == QEvent::FocusIn || evenement->type() == QEvent::FocusOut) {
            // La case entière montre le focus de sa saisie.
            setProperty("actif", evenement->type() == QEvent::FocusIn);
            repolir(this);
        } else if (evenement->type() == QEvent::MouseButtonPress) {
            // Le clic place aussi le curseur : on peut taper dès le calendrier refermé.
            ouvrirCalendrier();
        } else if (evenement->type() == QEvent::KeyPress) {
            auto *touche = static_cast<QKeyEvent *>(evenement);
            const bool altBas = touche->key() == Qt::Key_Down && (touche->modifiers() & Qt::AltModifier);
            const bool entree = touche->key() == Qt::Key_Return || touche->key() == Qt::Key_Enter;
            // Spaces alone count as an empty field, so Enter then opens the calendar instead of
            // emitting validee.
            if (altBas || touche->key() == Qt::Key_F4 || (entree && m_saisie->text().trimmed().isEmpty())) {
                ouvrirCalendrier();
                return true;
            }
            if (entree) {
                // The key is swallowed, so QLineEdit does not emit editingFinished for it;
                // formatting is done here, before receivers of validee read the text. The signal
                // also goes out for unreadable text, so they must check erreur().
                mettreEnForme();
                Q_EMIT validee();
                return true;
            }
        }
        // Other events carry on to the field, which still handles its own focus, clicks and
        // typing.
        return false;
    }
    // Le type d'abord : le calendrier en cours de destruction envoie encore des événements.
    if (evenement->type() == QEvent::KeyPress && m_calendrier
        && (objet == m_calendrier || m_calendrier->isAncestorOf(qobject_cast<QWidget *>(objet)))) {
        auto *touche = static_cast<QKeyEvent *>(evenement);
        const QString t = touche->text();
        // Arrows, Enter and the like are not matched and keep their usual role in the calendar.
        if (t.size() == 1 && (t.at(0).isDigit() || QStringLiteral("/.-").contains(t.at(0)))) {
            // Une date tapée dans le calendrier : elle s'écrit dans la case, à la place
            // de ce qui y était, et la saisie continue là.
            m_calendrier->close();
            // The typed character replaces the whole text and leaves the cursor after it: 3 typed
            // over 30/11/2027 leaves « 3 », ready for the next digit.
            m_saisie->setFocus();
            m_saisie->setText(t);
            return true;
        }
    }
    return false;
}

} // namespace cerulia
