/*
 * Draws the connection state of m_synchro as one of three stacked forms, of which one is visible
 * at a time. The constructor builds the three with their buttons, then rafraichir() picks the
 * form, fills the labels, hidden forms included, and moves the single refusal badge into the
 * visible one. It runs again on etatChange, on prechargementChange and after a replay started
 * here. The buttons open a dialog, switch the forced offline mode or start a replay; they keep no
 * state of their own, so the display follows m_synchro.
 */
#include "ui/frame/barre_connectivite.h"

#include "ui/widgets/etiquette.h"
#include "core/session/offline_provider.h"
#include "ui/widgets/attente_page.h"
#include "ui/frame/dialogue_attente.h"
#include "ui/frame/dialogue_refus.h"
#include "ui/widgets/modale.h"
#include "ui/widgets/formats.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QVBoxLayout>


namespace cerulia {

namespace {

QPushButton *bouton(const QString &t, const char *nom, const char *variante, QWidget *parent)
{
    auto *b = new QPushButton(t, parent);
    b->setObjectName(QString::fromLatin1(nom));
    b->setProperty("variante", variante);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// ligne is an output: it receives the row layout installed on the new frame. The constructor keeps
// it, because placerBadge() later needs the layout to insert the badge and its parentWidget() to
// find the frame.
QFrame *creerForme(const char *nom, QHBoxLayout *&ligne, QWidget *parent)
{
    auto *f = new QFrame(parent);
    f->setObjectName(QString::fromLatin1(nom));
    f->setAttribute(Qt::WA_StyledBackground);
    // Même hauteur pour les trois formes : le cadre ne saute pas quand la forme change.
    f->setFixedHeight(hauteurBarreConnectivite);
    ligne = new QHBoxLayout(f);
    ligne->setContentsMargins(16, 0, 16, 0);
    ligne->setSpacing(8);
    return f;
}

} // namespace

// Both dialogs are children of the bar and are destroyed with it. cache is moved into the
// waiting-list dialog, so the constructor body must not use it.
BarreConnectivite::BarreConnectivite(OfflineProvider &synchro, Outbox &outbox, QWidget *parent, LectureCache cache)
    : QFrame(parent)
    , m_synchro(synchro)
    , m_dialogue(new DialogueRefus(synchro, outbox, this))
    , m_dialogueAttente(new DialogueAttente(synchro, outbox, this, std::move(cache)))
{
    setObjectName(QStringLiteral("barreConnectivite"));
    auto *pile = new QVBoxLayout(this);
    pile->setContentsMargins(0, 0, 0, 0);
    pile->setSpacing(0);

    // Created on the bar itself and in no layout yet: the first rafraichir() puts it in a row.
    m_badge = bouton(QString(), "badgeRefus", "badgeRefus", this);
    m_badge->setToolTip(QStringLiteral("Des opérations faites hors ligne ont été refusées par le serveur."));
    connect(m_badge, &QPushButton::clicked, this, [this] { m_dialogue->ouvrir(); });

    // Hors ligne : point ambre, « Hors ligne », explication au survol, puis à droite la
    // pastille des opérations en attente, le badge et le retour en ligne.
    m_horsLigne = creerForme("barreHorsLigne", m_ligneHorsLigne, this);
    m_ligneHorsLigne->addWidget(etiquetteTexte(QStringLiteral("●"), "pointAmbre", m_horsLigne));
    m_ligneHorsLigne->addWidget(etiquetteTexte(QStringLiteral("Hors ligne"), "texteHorsLigne", m_horsLigne));
    auto *travail = etiquetteTexte(QStringLiteral("— travail enregistré sur ce poste"), "travailEnregistre", m_horsLigne);
    travail->setToolTip(QStringLiteral(
        "Vous pouvez continuer à travailler : ventes, stock, clients, caisse. Tout est conservé sur ce "
        "poste et envoyé au serveur dès que la connexion revient. Les commandes en ligne des patients ne "
        "sont pas reçues tant que vous êtes hors ligne."));
    m_ligneHorsLigne->addWidget(travail);
    m_ligneHorsLigne->addStretch(1);
    m_pastilleAttente = etiquetteTexte(QString(), "pastilleAttente", m_horsLigne);
    m_pastilleAttente->setProperty("role", "pastille");
    m_pastilleAttente->setProperty("ton", "ambre");
    // Hauteur du texte seulement : la barre, de hauteur fixe, ne l'étire pas.
    m_pastilleAttente->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_ligneHorsLigne->addWidget(m_pastilleAttente);
    // Ce qui attend se voit : la liste des opérations en file, en lecture seule.
    m_voirAttenteHorsLigne = bouton(QStringLiteral("Voir la liste"), "boutonVoirAttente", "lienBarre", m_horsLigne);
    m_ligneHorsLigne->addWidget(m_voirAttenteHorsLigne);
    connect(m_voirAttenteHorsLigne, &QPushButton::clicked, this, [this] { m_dialogueAttente->ouvrir(); });
    m_repasserEnLigne = bouton(QStringLiteral("Repasser en ligne"), "boutonRepasserEnLigne", "lienBarre", m_horsLigne);
    m_ligneHorsLigne->addWidget(m_repasserEnLigne);
    connect(m_repasserEnLigne, &QPushButton::clicked, this, [this] { m_synchro.forcerHorsLigne(false); });

    // En attente : bandeau ambre, le nombre d'opérations, le badge, « Synchroniser maintenant ».
    m_attente = creerForme("barreAttente", m_ligneAttente, this);
    m_texteAttente = etiquetteTexte(QString(), "texteAttente", m_attente);
    m_ligneAttente->addWidget(m_texteAttente);
    // Same object name as the list button of the offline form: a lookup by name must start from
    // one form's frame to tell them apart.
    m_voirAttente = bouton(QStringLiteral("Voir la liste"), "boutonVoirAttente", "lienBarre", m_attente);
    m_ligneAttente->addWidget(m_voirAttente);
    connect(m_voirAttente, &QPushButton::clicked, this, [this] { m_dialogueAttente->ouvrir(); });
    m_ligneAttente->addStretch(1);
    m_synchroniser = bouton(QStringLiteral("Synchroniser maintenant"), "boutonSynchroniser", "blanc", m_attente);
    m_ligneAttente->addWidget(m_synchroniser);
    connect(m_synchroniser, &QPushButton::clicked, this, [this] { synchroniser(); });

    // En ligne : bandeau vert pâle, l'heure de la dernière synchronisation, « Passer hors ligne ».
    m_enLigne = creerForme("barreEnLigne", m_ligneEnLigne, this);
    m_ligneEnLigne->addWidget(etiquetteTexte(QStringLiteral("● En ligne"), "texteEnLigne", m_enLigne));
    m_texteSynchronise = etiquetteTexte(QStringLiteral("Données synchronisées."), "texteSynchronise", m_enLigne);
    m_ligneEnLigne->addWidget(m_texteSynchronise);
    m_ligneEnLigne->addStretch(1);
    m_derniereSynchro = etiquetteTexte(QString(), "derniereSynchro", m_enLigne);
    m_ligneEnLigne->addWidget(m_derniereSynchro);
    m_passerHorsLigne = bouton(QStringLiteral("Passer hors ligne"), "boutonPasserHorsLigne", "lienBarre", m_enLigne);
    m_passerHorsLigne->setToolTip(QStringLiteral("Basculer volontairement en mode hors ligne"));
    m_ligneEnLigne->addWidget(m_passerHorsLigne);
    connect(m_passerHorsLigne, &QPushButton::clicked, this, [this] { m_synchro.forcerHorsLigne(true); });

    // Hidden widgets take no room in the layout and its spacing is zero, so the bar keeps the
    // height of one form, 30 px.
    pile->addWidget(m_horsLigne);
    pile->addWidget(m_attente);
    pile->addWidget(m_enLigne);

    // Connected last, because rafraichir() dereferences the widgets of all three forms and their
    // pointers have no initial value in the class.
    connect(&m_synchro, &OfflineProvider::etatChange, this, &BarreConnectivite::rafraichir);
    connect(&m_synchro, &OfflineProvider::prechargementChange, this, &BarreConnectivite::rafraichir);
    rafraichir();
}

BarreConnectivite::~BarreConnectivite() = default;

// Moves the badge to the row ligne, just after apres. It leaves its former layout first; on the
// first call that is the bar's own layout, which never held it, and removeWidget() then has
// nothing to take out.
void BarreConnectivite::placerBadge(QHBoxLayout *ligne, QWidget *apres)
{
    // Un seul badge, porté par la forme montrée.
    if (QLayout *ancienne = m_badge->parentWidget() ? m_badge->parentWidget()->layout() : nullptr)
        ancienne->removeWidget(m_badge);
    // Changing the parent hides a widget in Qt, so the caller has to set the badge's visibility
    // after this.
    if (m_badge->parentWidget() != ligne->parentWidget())
        m_badge->setParent(ligne->parentWidget());
    // The index counts stretches too: offline, the list button is item 5, so the badge lands at 6
    // and pushes the return button to 7.
    ligne->insertWidget(ligne->indexOf(apres) + 1, m_badge);
}

void BarreConnectivite::rafraichir()
{
    const int enAttente = m_synchro.pending();
    const auto nombreRefus = m_synchro.echecs().size();
    // Offline wins over pending work: with 3 operations waiting the bar shows HorsLigne while
    // offline() is true, then Attente, and EnLigne only once the count is 0.
    m_forme = m_synchro.offline() ? Forme::HorsLigne : enAttente > 0 ? Forme::Attente : Forme::EnLigne;

    m_badge->setText(QStringLiteral("%1 refusée(s) — voir").arg(nombreRefus));
    switch (m_forme) {
    case Forme::HorsLigne:
        placerBadge(m_ligneHorsLigne, m_voirAttenteHorsLigne);
        break;
    case Forme::Attente:
        placerBadge(m_ligneAttente, m_voirAttente);
        break;
    case Forme::EnLigne:
        placerBadge(m_ligneEnLigne, m_texteSynchronise);
        break;
    }
    // Must follow the switch, since a change of parent has just hidden the badge. With no refusal
    // it is placed all the same, but stays hidden.
    m_badge->setVisible(nombreRefus > 0);

    m_pastilleAttente->setText(QStringLiteral("%1 en attente").arg(enAttente));
    m_pastilleAttente->setVisible(enAttente > 0);
    m_voirAttenteHorsLigne->setVisible(enAttente > 0);
    // The button lifts the forced mode and nothing else, so it is offered only when that mode is
    // on and online() holds.
    m_repasserEnLigne->setVisible(m_synchro.forced() && m_synchro.online());

    m_texteAttente->setText(QStringLiteral("%1 opération(s) faite(s) hors ligne à synchroniser.").arg(enAttente));
    m_synchroniser->setText(m_synchro.syncing() ? QStringLiteral("Synchronisation…")
                                                : QStringLiteral("Synchroniser maintenant"));
    // Disabled during a replay, so a second click cannot start another one from here.
    m_synchroniser->setEnabled(!m_synchro.syncing());

    // Pendant la lecture d'avance, son avancement à la place de « Données synchronisées. ».
    if (const auto &progression = m_synchro.prechargement())
        m_texteSynchronise->setText(QStringLiteral("Mise à jour des données : %1 / %2")
                                        .arg(progression->faites)
                                        .arg(progression->total));
    else
        m_texteSynchronise->setText(QStringLiteral("Données synchronisées."));

    const auto &derniere = m_synchro.lastSync();
    m_derniereSynchro->setText(derniere ? QStringLiteral("Dernière synchro : ") + formaterDateHeure(*derniere)
                                        : QString());
    m_derniereSynchro->setVisible(derniere.has_value());

    m_horsLigne->setVisible(m_forme == Forme::HorsLigne);
    m_attente->setVisible(m_forme == Forme::Attente);
    m_enLigne->setVisible(m_forme == Forme::EnLigne);
}

// Started by a click whose lambda drops the task; QCoro runs it at once up to its first wait, and
// it goes on by itself.
QCoro::Task<void> BarreConnectivite::synchroniser()
{
    // Un rejeu arrêté laisse les opérations en file : la barre les compte, sans message.
    const auto fait = co_await dans(this, m_synchro.synchroniser(true));
    // The result is not examined: after success or failure, rafraichir() counts again what is left
    // in the queue. If the page has closed, no member is touched.
    if (!fait.pageFermee())
        rafraichir();
}

} // namespace cerulia
