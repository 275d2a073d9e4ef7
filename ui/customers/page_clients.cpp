/*
 * Shows the customer list, the form to create or edit a customer and the record of one customer,
 * and makes the API calls behind them. Each call is a coroutine that waits, stops at once if the
 * page was closed meanwhile, stores the outcome in the members and calls actualiser to bring the
 * widgets in line. Saving and settling share m_occupee, so one can't start while the other runs. A
 * signal marks the end of each operation.
 */
#include "ui/customers/page_clients.h"

#include "core/api/api.h"
#include "ui/customers/fiche_client.h"
#include "ui/widgets/attente_page.h"
#include "ui/widgets/boites_dialogue.h"
#include "ui/widgets/etiquette.h"
#include "ui/widgets/modale.h"
#include "ui/widgets/saisie_nombres.h"
#include "ui/widgets/table_liste.h"
#include "ui/widgets/vue_formulaire_client.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace cerulia {

PageClients::PageClients(Api &api, QWidget *parent) : QWidget(parent), m_api(api)
{
    setObjectName(QStringLiteral("pageClients"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(16);

    auto *tete = new QHBoxLayout;
    tete->addWidget(etiquetteTexte(QStringLiteral("Clients"), QStringLiteral("titrePage"), this, "titre"), 1);
    auto *nouveau = new QPushButton(QStringLiteral("+ Nouveau client"), this);
    nouveau->setObjectName(QStringLiteral("boutonNouveauClient"));
    nouveau->setCursor(Qt::PointingHandCursor);
    connect(nouveau, &QPushButton::clicked, this, &PageClients::ouvrirCreation);
    tete->addWidget(nouveau);
    v->addLayout(tete);

    m_ligneMessage = etiquetteTexte(QString(), QStringLiteral("messageClients"), this, "erreur");
    m_ligneMessage->setWordWrap(true);
    v->addWidget(m_ligneMessage);

    auto *ligneRecherche = new QHBoxLayout;
    ligneRecherche->setSpacing(8);
    m_recherche = new QLineEdit(this);
    m_recherche->setObjectName(QStringLiteral("rechercheClient"));
    m_recherche->setPlaceholderText(QStringLiteral("Rechercher un client (nom ou téléphone)…"));
    // Le texte part tel que saisi : la correspondance est l'affaire du serveur.
    connect(m_recherche, &QLineEdit::returnPressed, this, [this] { charger(m_recherche->text()); });
    ligneRecherche->addWidget(m_recherche, 1);
    auto *rechercher = new QPushButton(QStringLiteral("Rechercher"), this);
    rechercher->setObjectName(QStringLiteral("boutonRechercher"));
    rechercher->setProperty("variante", "secondaire");
    rechercher->setCursor(Qt::PointingHandCursor);
    connect(rechercher, &QPushButton::clicked, this, [this] { charger(m_recherche->text()); });
    ligneRecherche->addWidget(rechercher);
    v->addLayout(ligneRecherche);

    auto *panneau = new QFrame(this);
    panneau->setObjectName(QStringLiteral("panneauClients"));
    panneau->setProperty("role", "carte");
    auto *vp = new QVBoxLayout(panneau);
    vp->setContentsMargins(1, 1, 1, 1);
    m_aucunClient = etiquetteTexte(
        QStringLiteral("Aucun client. Créez-en un, ou ajoutez-le directement depuis le point de vente."),
        QStringLiteral("aucunClient"), panneau, "vide");
    m_aucunClient->setAlignment(Qt::AlignCenter);
    m_aucunClient->setWordWrap(true);
    vp->addWidget(m_aucunClient);
    m_modele = new ModeleClients(this);
    m_table = creerTableListe(QStringLiteral("tableClients"), m_modele, ModeleClients::Adresse, panneau);
    vp->addWidget(m_table);
    v->addWidget(panneau);
    v->addStretch(1);

    // Must follow the creation of the labels, the model and the table, which it uses without a
    // null test.
    actualiser();
    // The returned task is dropped on purpose: a QCoro task starts when called and carries on
    // without its handle.
    charger(QString());
}

// A box never opened or already closed has a null pointer here, for which delete does nothing.
PageClients::~PageClients()
{
    // Les boîtes sont posées sur la fenêtre : elles partent avec la page.
    delete m_dialogue;
    delete m_fiche;
}

// The search text is taken by value: the coroutine goes on after its caller has returned, when a
// reference to the field's temporary text would dangle.
QCoro::Task<void> PageClients::charger(QString recherche)
{
    // La liste entière, filtrée ici : une recherche sans accents trouve « Diakité »,
    // et hors ligne la liste gardée sert à toutes les recherches.
    auto lus = co_await dans(this, m_api.clients());
    // The page may have been destroyed during the wait, so no member may be touched before this
    // test.
    if (lus.pageFermee())
        co_return;
    if (!lus) {
        // A failed read only sets the message; the rows already listed stay.
        m_message = lus.message(QStringLiteral("Erreur de chargement."));
    } else {
        m_modele->definir(filtrerClients(*lus, recherche));
        // Has to come after definir, since the model reset removes the buttons of the previous
        // rows.
        poserActions();
    }
    actualiser();
    Q_EMIT charge();
}

void PageClients::ouvrirCreation()
{
    // An empty m_idEdite is what marks a creation: the dialog title and the choice between
    // creerClient and majClient depend on it.
    m_idEdite.reset();
    m_formulaire = {};
    ouvrirDialogue();
}

void PageClients::ouvrirModification(const Client &client)
{
    // Le formulaire part de la ligne de la liste : la fiche n'est pas relue.
    m_idEdite = client.id;
    m_formulaire = FormulaireClient::depuis(client);
    ouvrirDialogue();
}

void PageClients::ouvrirDialogue()
{
    // A box that is already open is reused and only gets a new title and new content.
    if (!m_dialogue) {
        m_dialogue = new Modale(this);
        m_dialogue->onClose = [this] { fermerDialogue(); };
    }
    m_dialogue->setTitre(m_idEdite ? QStringLiteral("Modifier le client") : QStringLiteral("Nouveau client"));

    auto *contenu = new VueFormulaireClient(m_formulaire, true, QStringLiteral("Enregistrer"));
    // m_formulaire follows the entry as it changes; it is what enregistrer sends and what decides
    // whether saving is possible.
    connect(contenu, &VueFormulaireClient::saisie, this, [this](const FormulaireClient &f) {
        m_formulaire = f;
        actualiser();
    });
    connect(contenu, &VueFormulaireClient::enregistrement, this, [this] { enregistrer(); });
    // Set before the actualiser call below, which uses it to give the new form's save button its
    // state.
    m_vueFormulaire = contenu;
    m_dialogue->setContenu(contenu);
    m_dialogue->setOpen(true);
    contenu->champNom()->setFocus();
    actualiser();
}

void PageClients::fermerDialogue()
{
    // Le formulaire est gardé jusqu'à la prochaine ouverture, qui le remet à neuf.
    if (m_dialogue) {
        m_dialogue->setOpen(false);
        // Deferred because this also runs from the box's own onClose, where an immediate delete
        // would destroy the object still executing. The pointers are cleared at once, so
        // actualiser skips the old form and the next opening creates a new box.
        m_dialogue->deleteLater();
        m_dialogue = nullptr;
        m_vueFormulaire = nullptr;
    }
}

QCoro::Task<void> PageClients::enregistrer()
{
    // Repeats the conditions that enable the save button, so a second signal during a request
    // sends nothing.
    if (m_occupee || !m_formulaire.nomValable())
        co_return;
    m_occupee = true;
    m_message.reset();
    actualiser();
    const QJsonObject corps = m_formulaire.donnees().versJson();
    // Pas de « ? : » dans l'expression attendue : g++ 12 y perd ses temporaires.
    QCoro::Task<Client> ecriture = m_idEdite ? m_api.majClient(*m_idEdite, corps) : m_api.creerClient(corps);
    auto fait = co_await dans(this, std::move(ecriture));
    if (fait.pageFermee())
        co_return;
    // Released before the outcome is examined, so that a failure also lets the user try again.
    m_occupee = false;
    if (!fait) {
        // La boîte reste ouverte avec sa saisie ; le message est sur la page.
        m_message = fait.message(QStringLiteral("Enregistrement impossible."));
        actualiser();
        Q_EMIT actionTerminee();
        co_return;
    }
    fermerDialogue();
    actualiser();
    Q_EMIT actionTerminee();
    // The list is read again with the text now in the search field, so a customer just saved
    // appears only if it matches. actionTerminee has already gone out; the end of this read is
    // told by charge.
    co_await charger(m_recherche->text());
}

// Détail et crédits du client lus ensemble ; un échec des crédits vaut une liste vide.
QCoro::Task<void> PageClients::lireFiche(QString id)
{
    auto lu = co_await ensemble(this, m_api.clientDetail(id), m_api.credits(id));
    if (lu.pageFermee())
        co_return;
    auto &[detail, credits] = lu.issues;
    if (!detail) {
        // Une fiche ouverte garde son contenu.
        m_message = detail.message(QStringLiteral("Fiche indisponible."));
        actualiser();
        Q_EMIT ficheLue();
        co_return;
    }
    m_detail = *detail;
    m_creditsFiche = std::move(credits).valeurOu({});
    if (!m_fiche) {
        // The box is created once and kept while open, so a reread after a repayment changes its
        // content in place; the isOpen test below avoids opening it twice.
        m_fiche = new Modale(this);
        m_fiche->setLarge(true);
        m_fiche->onClose = [this] { fermerFiche(); };
    }
    m_fiche->setTitre(m_detail->client.nom.isEmpty() ? QStringLiteral("Client") : m_detail->client.nom);
    // A record widget shows one set of data, so each read builds another and its signal has to be
    // connected again.
    m_contenuFiche = new FicheClient(*m_detail, m_creditsFiche);
    connect(m_contenuFiche, &FicheClient::reglement, this, &PageClients::demanderRemboursement);
    m_fiche->setContenu(m_contenuFiche);
    if (!m_fiche->isOpen())
        m_fiche->setOpen(true);
    actualiser();
    Q_EMIT ficheLue();
}

void PageClients::fermerFiche()
{
    // An empty m_detail also tells a repayment still under way that no record is left to reread.
    m_detail.reset();
    if (m_fiche) {
        m_fiche->setOpen(false);
        m_fiche->deleteLater();
        m_fiche = nullptr;
        m_contenuFiche = nullptr;
    }
}

void PageClients::demanderRemboursement(const QString &venteId, Montant restant)
{
    // Réponse préremplie en chiffres seuls : ni groupes, ni devise, ni exposant.
    QPointer<PageClients> vivante(this);
    // The prompt starts with the whole amount left, so confirming it unchanged asks to settle the
    // credit in full.
    demanderTexte(this, questionRemboursement(restant), ecrireMontantSaisie(restant),
                  [this, vivante, venteId](std::optional<QString> reponse) {
                      // The QPointer turns null if the page is destroyed before the answer comes;
                      // this must not be used until that is checked.
                      if (!vivante)
                          return;
                      // A cancelled or unusable answer gives no amount, and the request is dropped
                      // without a message.
                      if (const std::optional<Montant> montant = montantRemboursement(reponse))
                          regler(venteId, *montant);
                  });
}

// Sends one repayment, then rereads the record if it succeeded and the record is still open, which
// may have changed during the wait. lireFiche takes the id by value because m_detail, where it
// comes from, is replaced while it runs.
QCoro::Task<void> PageClients::regler(QString venteId, Montant montant)
{
    if (m_occupee)
        co_return;
    m_occupee = true;
    m_message.reset();
    actualiser();
    auto fait = co_await dans(this, m_api.reglerCredit(venteId, montant));
    if (fait.pageFermee())
        co_return;
    m_occupee = false;
    if (!fait)
        m_message = fait.message(QStringLiteral("Règlement impossible."));
    actualiser();
    Q_EMIT actionTerminee();
    // La fiche ouverte est relue : tuiles, crédits et historique à jour.
    if (fait && m_detail)
        co_await lireFiche(m_detail->client.id);
}

// Works everything out from the members, so it can be called after any change to them. The form
// and the record exist only while their boxes are open, hence the null tests.
void PageClients::actualiser()
{
    m_ligneMessage->setText(m_message.value_or(QString()));
    m_ligneMessage->setVisible(m_message.has_value());
    // The empty notice and the table exclude each other; a search without a match shows the notice
    // too.
    const bool vide = m_modele->rowCount() == 0;
    m_aucunClient->setVisible(vide);
    m_table->setVisible(!vide);
    ajusterTable(m_table, ModeleClients::Actions);
    if (m_vueFormulaire)
        m_vueFormulaire->definirEnregistrable(!m_occupee && m_formulaire.nomValable());
    // Also gives a record just built the current lock, as its buttons start enabled.
    if (m_contenuFiche)
        m_contenuFiche->definirOccupee(m_occupee);
}

void PageClients::poserActions()
{
    for (int rang = 0; rang < m_modele->rowCount(); ++rang) {
        const Client &c = m_modele->clients().at(rang);
        QWidget *actions = celluleActions();
        // The cast is unchecked: celluleActions must return a widget whose layout is a
        // QHBoxLayout.
        auto *h = static_cast<QHBoxLayout *>(actions->layout());
        const QString id = c.id;
        auto *fiche = boutonLien(QStringLiteral("Fiche"), QStringLiteral("lienFiche"), id, actions);
        connect(fiche, &QPushButton::clicked, this, [this, id] { lireFiche(id); });
        h->addWidget(fiche);
        auto *modifier = boutonLien(QStringLiteral("Modifier"), QStringLiteral("lienModifier"), id, actions);
        // The customer is captured as a copy, since c refers to the model's list, which the next
        // load replaces. The same goes for the id above: a row number would point at someone else
        // after a new search.
        connect(modifier, &QPushButton::clicked, this, [this, c] { ouvrirModification(c); });
        h->addWidget(modifier);
        // The view takes ownership of the cell widget and removes it at the next model reset.
        m_table->setIndexWidget(m_modele->index(rang, ModeleClients::Actions), actions);
    }
}

} // namespace cerulia
