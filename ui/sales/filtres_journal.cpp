/*
 * Builds a filter bar with two dates, a client text, a payment mode and a status, and reports
 * edits through a signal without arguments. Field changes go to changer(), which refreshes the
 * clear button and emits filtresChanges(); filtres() then reads the values straight from the
 * widgets, so no copy can go stale. One message line serves both unreadable dates and the text
 * given to definirMessage(), with montrerMessage() choosing between them.
 */
#include "ui/sales/filtres_journal.h"

#include "ui/widgets/champ_date.h"
#include "ui/widgets/etiquette.h"
#include "ui/widgets/formats.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace cerulia {

namespace {

const QString dateIllisible = QStringLiteral("Date illisible : écrivez jj/mm/aaaa (ex. 19/12/2026).");

} // namespace

BarreFiltresJournal::BarreFiltresJournal(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("filtresJournal"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    auto *h = new QHBoxLayout;
    h->setSpacing(8);
    // Each call also appends the label and field to the row, so the order of the calls is the
    // order on screen.
    const auto date = [&](const QString &nom, const QString &libelle) {
        h->addWidget(etiquetteTexte(libelle, nom + QStringLiteral("Libelle"), this, "libelleCaisse"));
        auto *champ = new ChampDate(this);
        champ->setObjectName(nom);
        champ->saisie()->setPlaceholderText(QStringLiteral("jj/mm/aaaa"));
        champ->setFixedWidth(172); // « 16/12/2025 », « × » et le calendrier
        connect(champ, &ChampDate::dateChangee, this, &BarreFiltresJournal::changer);
        h->addWidget(champ);
        return champ;
    };
    m_du = date(QStringLiteral("filtreDu"), QStringLiteral("Du"));
    m_au = date(QStringLiteral("filtreAu"), QStringLiteral("au"));
    m_client = new QLineEdit(this);
    m_client->setObjectName(QStringLiteral("filtreClient"));
    m_client->setPlaceholderText(QStringLiteral("Client"));
    m_client->setClearButtonEnabled(true);
    connect(m_client, &QLineEdit::textChanged, this, &BarreFiltresJournal::changer);
    h->addWidget(m_client, 1);
    m_mode = new QComboBox(this);
    m_mode->setObjectName(QStringLiteral("filtreMode"));
    // The neutral choice carries an empty code and must stay at index 0, where effacer() returns.
    m_mode->addItem(QStringLiteral("Tous les modes"), QString());
    for (const ModePaiement &m : modesPaiement())
        m_mode->addItem(m.libelle, m.code);
    // Connected only after filling: the first item added to an empty combo moves the index from -1
    // to 0, and changer() would then use m_statut and m_effacer before they exist. The status
    // combo below follows the same order.
    connect(m_mode, &QComboBox::currentIndexChanged, this, &BarreFiltresJournal::changer);
    h->addWidget(m_mode);
    m_statut = new QComboBox(this);
    m_statut->setObjectName(QStringLiteral("filtreStatut"));
    m_statut->addItem(QStringLiteral("Tous les statuts"), QString());
    m_statut->addItem(QStringLiteral("Payée"), QStringLiteral("PAYEE"));
    m_statut->addItem(QStringLiteral("Crédit"), QStringLiteral("CREDIT"));
    m_statut->addItem(QStringLiteral("Annulée"), QStringLiteral("ANNULEE"));
    connect(m_statut, &QComboBox::currentIndexChanged, this, &BarreFiltresJournal::changer);
    h->addWidget(m_statut);
    m_effacer = new QPushButton(QStringLiteral("Effacer les filtres"), this);
    m_effacer->setObjectName(QStringLiteral("effacerFiltres"));
    m_effacer->setProperty("variante", "secondaire");
    m_effacer->setEnabled(false);
    connect(m_effacer, &QPushButton::clicked, this, [this] {
        effacer();
        m_client->setFocus(); // le bouton devient inactif : le clavier reste dans la barre
    });
    h->addWidget(m_effacer);
    v->addLayout(h);
    m_message = etiquetteTexte(QString(), QStringLiteral("messageFiltres"), this, "erreur");
    m_message->setWordWrap(true);
    m_message->hide();
    v->addWidget(m_message);

    setTabOrder(m_du, m_au);
    setTabOrder(m_au, m_client);
    setTabOrder(m_client, m_mode);
    setTabOrder(m_mode, m_statut);
    setTabOrder(m_statut, m_effacer);
    // Échap dans la barre efface tout (un calendrier ouvert se ferme d'abord, à lui).
    auto *echap = new QShortcut(QKeySequence(Qt::Key_Escape), this, this, [this] {
        // The date fields are also tested for being empty, so that text left in them can be
        // cleared even when filtres() reports nothing active.
        if (filtres().actifs() || !m_du->estVide() || !m_au->estVide())
            effacer();
    });
    // Limits Échap to moments when the focus is inside the bar, leaving the key to the rest of the
    // window otherwise.
    echap->setContext(Qt::WidgetWithChildrenShortcut);
    // The signal covers the whole application, so moves that neither leave nor enter a date input
    // are ignored. Either widget may be null; they are only compared, not dereferenced.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *avant, QWidget *apres) {
        for (QWidget *w : {avant, apres})
            if (w == m_du->saisie() || w == m_au->saisie()) {
                montrerMessage();
                return;
            }
    });
}

FiltresJournal BarreFiltresJournal::filtres() const
{
    FiltresJournal f;
    f.du = m_du->date();
    f.au = m_au->date();
    f.client = m_client->text();
    f.mode = m_mode->currentData().toString();
    f.statut = m_statut->currentData().toString();
    return f;
}

void BarreFiltresJournal::effacer()
{
    // Un seul signal pour les cinq champs remis à vide.
    m_enEffacement = true;
    // Each reset may trigger changer(), which returns at once while the flag is set. The explicit
    // call at the end then announces the final state, even if the fields were already empty.
    m_du->vider();
    m_au->vider();
    m_client->clear();
    m_mode->setCurrentIndex(0);
    m_statut->setCurrentIndex(0);
    m_enEffacement = false;
    changer();
}

void BarreFiltresJournal::definirMessage(const QString &message)
{
    // Kept apart from the label, so that this text can come back once a date error no longer hides
    // it.
    m_messageLogique = message;
    montrerMessage();
}

// Une date en cours de frappe (« 1 », « 16/1 ») n'est pas encore fausse : elle n'est dite
// illisible qu'une fois le champ quitté.
void BarreFiltresJournal::montrerMessage()
{
    const auto illisible = [](const ChampDate *champ) {
        return !champ->erreur().isEmpty() && !champ->saisie()->hasFocus();
    };
    // A date error takes priority over the stored message. With an unreadable "16/1", the stored
    // message stays while the cursor is in the field, and the date error replaces it on leaving.
    const QString texte = illisible(m_du) || illisible(m_au) ? dateIllisible : m_messageLogique;
    m_message->setText(texte);
    m_message->setVisible(!texte.isEmpty());
}

QWidget *BarreFiltresJournal::premierChamp() const
{
    return m_du;
}

QWidget *BarreFiltresJournal::dernierChamp() const
{
    return m_effacer;
}

void BarreFiltresJournal::changer()
{
    if (m_enEffacement)
        return;
    // Runs before the signal, so listeners find the button already up to date.
    m_effacer->setEnabled(filtres().actifs() || !m_du->estVide() || !m_au->estVide());
    Q_EMIT filtresChanges();
}

} // namespace cerulia
