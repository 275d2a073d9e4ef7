/*
 * Builds one order's page and runs its server calls as coroutines tied to the page's life. The
 * constructor builds the panels and starts charger, which stores the order in m_logique, refreshes
 * the display and then launches lireAnnexes for couriers and catalogue. Button signals lead to
 * agir, which takes the busy flag, calls the server, then rereads the order or goes back to the
 * list. State changes go to m_logique first and actualiser carries them to the widgets. After each
 * co_await the code checks pageFermee before touching a member, since the page may be gone.
 */
#include "ui/orders/page_commande.h"

#include "core/api/api.h"
#include "core/temps.h"
#include "core/travail.h"
#include "ui/frame/routeur.h"
#include "ui/orders/confirmation_refus.h"
#include "ui/orders/panneau_commande.h"
#include "ui/orders/vue_actions.h"
#include "ui/orders/vue_devis.h"
#include "ui/orders/vue_livraison.h"
#include "ui/widgets/attente_page.h"
#include "ui/widgets/disposition_centree.h"
#include "ui/widgets/etiquette.h"
#include "ui/widgets/formats.h"
#include "ui/widgets/repolir.h"
#include "ui/widgets/vider_disposition.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <chrono>

namespace cerulia {

namespace {

constexpr int largeurColonne = 760; // une colonne étroite, lisible d'un coup d'œil

// Une lecture que cette commande ne demande pas : une liste vide, tout de suite.
template <typename T>
QCoro::Task<QList<T>> listeVide()
{
    // Gives the skipped read the same task type as a real one, so lireAnnexes can hand two tasks
    // to ensemble in every case.
    co_return QList<T>{};
}

} // namespace

// The order of steps matters: the clock is settled before a timer is asked of it, and all the
// panels exist before charger starts, because actualiser writes to them without null checks.
PageCommande::PageCommande(DependancesCommande dependances, QString id, QWidget *parent)
    : QWidget(parent), m_dep(std::move(dependances)), m_id(std::move(id))
{
    setObjectName(QStringLiteral("pageCommande"));
    if (!m_dep.temps) {
        m_tempsPropre = std::make_unique<TempsSysteme>();
        m_dep.temps = m_tempsPropre.get();
    }
    m_minuteur = m_dep.temps->creerMinuteur(true);
    connect(m_minuteur.get(), &Minuteur::echeance, this, &PageCommande::actualiserTempsRestant);

    auto *externe = new DispositionCentree(this, largeurColonne);
    auto *colonne = new QWidget(this);
    colonne->setObjectName(QStringLiteral("colonneCommande"));
    externe->addWidget(colonne);
    auto *v = new QVBoxLayout(colonne);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(12);

    m_avant = etiquetteTexte(QStringLiteral("Chargement…"), QStringLiteral("avantCommande"), colonne, "vide");
    m_avant->setWordWrap(true);
    v->addWidget(m_avant);

    m_contenu = new QWidget(colonne);
    m_contenu->setObjectName(QStringLiteral("contenuCommande"));
    m_pile = new QVBoxLayout(m_contenu);
    m_pile->setContentsMargins(0, 0, 0, 0);
    m_pile->setSpacing(12);
    auto *retour = new QPushButton(QStringLiteral("← Retour aux commandes"), m_contenu);
    retour->setObjectName(QStringLiteral("retourCommandes"));
    retour->setProperty("variante", "lien");
    retour->setCursor(Qt::PointingHandCursor);
    connect(retour, &QPushButton::clicked, this, [this] { m_dep.routeur.naviguer(QStringLiteral("/commandes")); });
    m_retour = retour;
    m_pile->addWidget(retour, 0, Qt::AlignLeft);
    m_titre = etiquetteTexte(QString(), QStringLiteral("titreCommande"), m_contenu, "titre");
    m_pile->addWidget(m_titre);
    m_message = etiquetteTexte(QString(), QStringLiteral("messageCommande"), m_contenu, "erreur");
    m_message->setWordWrap(true);
    m_pile->addWidget(m_message);
    m_pile->addWidget(construireArticles());
    m_pile->addWidget(construireRoutage());
    construireVues();
    v->addWidget(m_contenu);
    v->addStretch(1);
    m_contenu->hide();

    charger();
}

// Child widgets are deleted by the QWidget base after this body, so m_devis can still be told here
// that the products are gone.
PageCommande::~PageCommande()
{
    // 50 000 produits du devis : libérés sur un fil de travail, pas au départ de la page.
    relacherAuTravail(m_logique.rendreCatalogue());
    m_devis->actualiserProduits(); // la liste ne montre plus rien de ce qui est parti
}

QWidget *PageCommande::construireArticles()
{
    auto *p = new QFrame(m_contenu);
    QVBoxLayout *v = preparerPanneau(p, QStringLiteral("panneauArticles"), nullptr, QStringLiteral("Articles"),
                                     QStringLiteral("titreArticles"));
    // The article lines get a layout of their own, which actualiserArticles can empty and refill
    // without touching the delivery, patient and courier labels below.
    m_lignes = new QVBoxLayout;
    m_lignes->setSpacing(4);
    v->addLayout(m_lignes);
    m_remise = etiquetteTexte(QString(), QStringLiteral("remiseCommande"), p, "discret");
    m_remise->setWordWrap(true);
    v->addWidget(m_remise);
    // Noms venus du serveur : texte brut.
    m_patient = etiquetteTexte(QString(), QStringLiteral("patientCommande"), p, "discret");
    v->addWidget(m_patient);
    m_livreurAssigne = etiquetteTexte(QString(), QStringLiteral("livreurCommande"), p, "discret");
    v->addWidget(m_livreurAssigne);
    return p;
}

QWidget *PageCommande::construireRoutage()
{
    auto *p = new QFrame(m_contenu);
    m_panneauRoutage = p;
    QVBoxLayout *v = preparerPanneau(p, QStringLiteral("panneauRoutage"), "marque",
                                     QStringLiteral("📍 Commande envoyée par le système"), QStringLiteral("titreRoutage"));
    v->addWidget(notePanneau(QStringLiteral("Un patient proche a commandé ces produits. Confirmez votre disponibilité, sinon la "
                                            "commande sera automatiquement redirigée vers une autre pharmacie."),
                             QStringLiteral("noteRoutage"), p));
    m_tempsRestant = etiquetteTexte(QString(), QStringLiteral("tempsRestant"), p, "champ");
    v->addWidget(m_tempsRestant);
    auto *boutons = new QHBoxLayout;
    m_confirmer = new QPushButton(QStringLiteral("Confirmer la disponibilité"), p);
    m_confirmer->setObjectName(QStringLiteral("confirmerDisponibilite"));
    m_refuser = new QPushButton(QStringLiteral("Refuser (rediriger)"), p);
    m_refuser->setObjectName(QStringLiteral("refuserRediriger"));
    m_refuser->setProperty("variante", "petitDanger");
    boutons->addWidget(m_confirmer);
    boutons->addWidget(m_refuser);
    boutons->addStretch(1);
    v->addLayout(boutons);
    connect(m_confirmer, &QPushButton::clicked, this, [this] {
        agir([api = &m_dep.api, id = m_id] { return api->confirmerCommande(id); }, QStringLiteral("Confirmation impossible."),
             true);
    });
    connect(m_refuser, &QPushButton::clicked, this, &PageCommande::refuserRoutage);
    return p;
}

// The order of insertion in m_pile is the order on screen. The first three views receive m_logique
// itself, while VueActions is handed the status, the actions and the busy flag by actualiser.
void PageCommande::construireVues()
{
    m_devis = new VueDevis(m_logique, m_contenu);
    connect(m_devis, &VueDevis::chiffrerDemande, this, &PageCommande::chiffrer);
    connect(m_devis, &VueDevis::lignesRebaties, this, &PageCommande::ordonnerTabulation);
    m_pile->addWidget(m_devis);

    m_ordonnance = new VueOrdonnance(m_dep, m_logique, m_contenu);
    connect(m_ordonnance, &VueOrdonnance::telechargementCommence, this, &PageCommande::actualiser);
    connect(m_ordonnance, &VueOrdonnance::telechargementFini, this, &PageCommande::ordonnanceTelechargee);
    m_pile->addWidget(m_ordonnance);

    m_livraison = new VueLivraison(m_logique, m_contenu);
    connect(m_livraison, &VueLivraison::confierDemande, this, &PageCommande::confierLivreur);
    m_pile->addWidget(m_livraison);

    m_actions = new VueActions(m_contenu);
    connect(m_actions, &VueActions::actionDemandee, this, &PageCommande::demanderTransition);
    m_pile->addWidget(m_actions);
}

// --- Lecture ---------------------------------------------------------------------------

QCoro::Task<void> PageCommande::charger()
{
    ++m_lectures;
    auto lue = co_await dans(this, m_dep.api.commande(m_id));
    if (lue.pageFermee())
        co_return;
    --m_lectures;
    if (lue)
        m_logique.commandeLue(std::move(*lue));
    else
        m_logique.lectureEchouee(lue.message(QStringLiteral("Erreur de chargement.")));
    // Runs on failure too, since the message has to appear. During a reread from agir the busy
    // flag is still set, so the routing buttons refreshed here remain disabled.
    actualiser();
    Q_EMIT charge();
    // Not awaited: charge() and the end of charger do not wait for couriers or catalogue, which
    // fill in later.
    if (lue)
        lireAnnexes();
}

QCoro::Task<void> PageCommande::lireAnnexes()
{
    // Both needs are fixed before the first wait, so the results are handled according to the
    // order that prompted them even if another read replaces it meanwhile.
    const bool livreurs = m_logique.doitLireLivreurs();
    const bool catalogue = m_logique.doitLireCatalogue();
    if (!livreurs && !catalogue)
        co_return;
    // Lus ensemble ; un échec donne une liste vide, sans message.
    QCoro::Task<QList<Livreur>> lectureLivreurs = livreurs ? m_dep.api.livreurs() : listeVide<Livreur>();
    QCoro::Task<QList<Medicament>> lectureCatalogue = catalogue ? m_dep.api.catalogue() : listeVide<Medicament>();
    auto lu = co_await ensemble(this, std::move(lectureLivreurs), std::move(lectureCatalogue));
    if (lu.pageFermee())
        co_return;
    auto &[livreursLus, produitsLus] = lu.issues;
    if (livreurs) {
        m_logique.definirLivreurs(std::move(livreursLus).valeurOu({}));
        m_livraison->montrerLivreurs();
    }
    if (!catalogue)
        co_return;
    // 50 000 produits à plier : hors du fil de l'interface.
    auto preparer = [produits = std::move(produitsLus).valeurOu({})]() mutable {
        return LogiqueCommande::preparerCatalogue(std::move(produits));
    };
    auto pret = co_await dans(this, auTravail(std::move(preparer)));
    // The prepared catalogue can arrive after the page has closed; it is still released on a
    // worker thread, and no member is touched.
    if (pret.pageFermee()) {
        if (pret)
            relacherAuTravail(std::move(*pret));
        co_return;
    }
    if (pret) {
        // The old catalogue is taken out before the new one goes in; otherwise definirCatalogue
        // would free it on the interface thread.
        relacherAuTravail(m_logique.rendreCatalogue()); // celui d'une lecture précédente
        m_logique.definirCatalogue(std::move(*pret));
    }
    m_devis->actualiserProduits();
    actualiser(); // les lignes prennent le dosage du catalogue
}

// --- Actions ---------------------------------------------------------------------------

QCoro::Task<void> PageCommande::agir(std::function<QCoro::Task<void>()> appel, QString repli, bool relire)
{
    if (!m_logique.commencerAction())
        co_return;
    // Désactivé pendant l'action, le bouton cliqué passe le focus au bandeau (« Passer hors
    // ligne ») : il revient dans la page à la fin.
    // La boîte de refus compte : elle est fille de la page.
    QWidget *focus = QApplication::focusWidget();
    // The focus is recorded before actualiser disables the buttons, and climbing the parents tells
    // whether it was inside this page; focus held elsewhere is left alone at the end.
    bool focusDansLaPage = false;
    for (QWidget *w = focus; w && !focusDansLaPage; w = w->parentWidget())
        focusDansLaPage = w == this;
    // A QPointer, because the refresh and the reread can delete the focused widget, and it then
    // reads as null.
    QPointer<QWidget> focusAvant = focusDansLaPage ? focus : nullptr;
    actualiser();
    // appel is a by-value parameter, so it and its captures live in the coroutine's frame until
    // the request ends.
    auto fait = co_await dans(this, appel());
    if (fait.pageFermee())
        co_return;
    if (!fait) {
        m_logique.actionEchouee(fait.message(repli), repli);
        // The flag is dropped before actualiser, which enables buttons from it, and the focus is
        // returned after that, since rendreFocus passes over a disabled widget.
        m_logique.actionTerminee();
        actualiser();
        if (focusDansLaPage)
            rendreFocus(focusAvant);
        montrerMessage();
        Q_EMIT actionFinie();
        co_return;
    }
    if (!relire) {
        // La commande routée refusée quitte l'officine : retour à la liste (la page part).
        m_logique.actionTerminee();
        // Nothing of the page is used after naviguer, which may destroy it; actionFinie is not
        // emitted on this path.
        m_dep.routeur.naviguer(QStringLiteral("/commandes"));
        co_return;
    }
    // Only on success: after a failure the quote lines remain for another try.
    m_logique.viderSelection(); // le devis envoyé est celui que le serveur renverra
    // The outcome of the reread is not tested: on failure charger has already stored a message and
    // the last order read stays on screen. The busy flag is held throughout, so no other action
    // starts between the server's change and its display.
    auto relue = co_await dans(this, charger());
    if (relue.pageFermee())
        co_return;
    m_logique.actionTerminee();
    actualiser();
    if (focusDansLaPage)
        rendreFocus(focusAvant);
    Q_EMIT actionFinie();
}

void PageCommande::rendreFocus(QWidget *avant)
{
    // Le widget d'avant s'il est encore là (échec, devis gardé), sinon la première action
    // offerte, sinon le retour à la liste : jamais un refus en premier.
    QWidget *cible = avant && avant->isVisible() && avant->isEnabled() ? avant : nullptr;
    if (!cible) {
        // Status buttons are tried in the order boutons() gives, skipping those marked danger;
        // with none left, focus goes to m_retour.
        for (QPushButton *b : m_actions->boutons())
            if (b->isVisible() && b->isEnabled() && b->property("variante").toString() != QLatin1String("danger")) {
                cible = b;
                break;
            }
    }
    (cible ? cible : m_retour)->setFocus(Qt::OtherFocusReason);
}

void PageCommande::chiffrer()
{
    // The id and quantity pairs are taken when the request is made, so what is sent does not
    // change if the selection does during the call.
    agir([api = &m_dep.api, id = m_id, lignes = m_logique.lignesDevis()] { return api->definirLignes(id, lignes); },
         QStringLiteral("Enregistrement impossible."), true);
}

void PageCommande::confierLivreur()
{
    agir([api = &m_dep.api, id = m_id, livreur = m_logique.livreurChoisi()] { return api->assignerLivreur(id, livreur); },
         QStringLiteral("Assignation impossible."), true);
}

// La boîte de refus est fille de la page : sa suite ne court jamais après la page.
void PageCommande::refuserRoutage()
{
    // Once the deadline has passed the order has gone elsewhere, so the question is not even
    // asked; the flag dates from the last actualiserTempsRestant.
    if (m_logique.occupe() || m_routageExpire)
        return;
    // L'API du routage ne porte aucun motif : simple confirmation.
    demanderRefus(this,
                  {QStringLiteral("Refuser cette commande ? Elle sera redirigée vers une autre pharmacie et quittera "
                                  "votre officine ; ce choix ne peut pas être annulé."),
                   QStringLiteral("Refuser (rediriger)"), false},
                  [this](std::optional<QString> motif) {
                      // No value means the box was dismissed, so focus returns to the button that
                      // opened it; a value, even an empty one, confirms.
                      if (!motif) {
                          m_refuser->setFocus();
                          return;
                      }
                      // No reread afterwards: false makes agir return to the list, the order
                      // having left the pharmacy.
                      agir([api = &m_dep.api, id = m_id] { return api->refuserCommande(id); }, QStringLiteral("Action impossible."),
                           false);
                  });
}

void PageCommande::demanderTransition(const ActionStatut &action)
{
    if (m_logique.occupe())
        return;
    // Copied because the callback can run after the action reference has ceased to be valid.
    const QString cible = action.cible;
    if (!action.danger) {
        agir([api = &m_dep.api, id = m_id, cible] { return api->transition(id, cible); }, QStringLiteral("Action impossible."),
             true);
        return;
    }
    // Un refus d'ordonnance est définitif et le patient perd sa commande : il se confirme,
    // avec un motif facultatif que le serveur garde (« commentaire »).
    demanderRefus(this,
                  {QStringLiteral("%1 ? Le patient perd sa commande et ce refus ne peut pas être annulé.").arg(action.libelle),
                   action.libelle, true},
                  [this, cible](std::optional<QString> motif) {
                      if (!motif) {
                          m_actions->focaliser(cible);
                          return;
                      }
                      agir([api = &m_dep.api, id = m_id, cible, commentaire = *motif] {
                          return api->transition(id, cible, commentaire);
                      },
                           QStringLiteral("Action impossible."), true);
                  });
}

void PageCommande::ordonnanceTelechargee()
{
    actualiser();
    montrerMessage();
    Q_EMIT telechargementFini();
}

void PageCommande::montrerMessage()
{
    if (m_logique.message().isEmpty())
        return;
    // La page vit dans la zone défilante du cadre : le message y est amené en vue.
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *defilement = qobject_cast<QScrollArea *>(w)) {
            // Only the nearest scroll area moves, with a 40 pixel margin kept above and below the
            // message; outside a scroll area nothing happens.
            defilement->ensureWidgetVisible(m_message, 0, 40);
            break;
        }
}

// --- Affichage -------------------------------------------------------------------------

void PageCommande::actualiser()
{
    const std::optional<Commande> &commande = m_logique.commande();
    // Before the first successful read only m_avant changes. Once an order is known this branch is
    // not taken again, as a failed reread keeps the old order.
    if (!commande) {
        m_avant->setText(m_logique.message().isEmpty() ? QStringLiteral("Chargement…") : m_logique.message());
        m_avant->setProperty("role", m_logique.message().isEmpty() ? "vide" : "erreur");
        repolir(m_avant);
        return;
    }
    m_avant->hide();
    m_contenu->show();
    m_titre->setText(QStringLiteral("Commande · ") + formaterMontant(commande->montantTotal));
    m_message->setText(m_logique.message());
    m_message->setVisible(!m_logique.message().isEmpty());
    actualiserArticles(*commande);

    m_panneauRoutage->setVisible(m_logique.afficheRoutage());
    if (m_logique.afficheRoutage()) {
        // Started only when idle: restarting at each refresh would push the next tick back by a
        // full second.
        if (!m_minuteur->actif())
            m_minuteur->demarrer(std::chrono::seconds(1));
    } else {
        m_minuteur->arreter();
    }
    // Called whether or not the routing panel shows, since it also records m_routageExpire and
    // sets the two routing buttons from the busy flag.
    actualiserTempsRestant();

    m_devis->setVisible(m_logique.afficheChiffrage());
    m_devis->actualiserSelection();
    m_ordonnance->setVisible(m_logique.afficheOrdonnance());

    m_livraison->setVisible(m_logique.afficheLivraison());
    m_livraison->actualiser();

    m_actions->actualiser(commande->status, m_logique.actions(), m_logique.occupe());
    // Comes last, once the views hold their current widgets, whose order it reads.
    ordonnerTabulation();
}

void PageCommande::actualiserArticles(const Commande &commande)
{
    // All the lines are rebuilt, because a reread can change them and a catalogue can add dosages
    // to their labels.
    viderDisposition(m_lignes);
    for (const LigneCommande &l : commande.lignes) {
        auto *ligne = new QHBoxLayout;
        auto *libelle = etiquetteTexte(QStringLiteral("%1 × %2").arg(m_logique.libelleLigne(l)).arg(l.quantite),
                                       QStringLiteral("ligneArticle"), m_contenu);
        libelle->setWordWrap(true);
        ligne->addWidget(libelle, 1);
        auto *montant = etiquetteTexte(formaterMontant(l.prix * l.quantite), QStringLiteral("montantArticle"), m_contenu);
        montant->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        ligne->addWidget(montant);
        m_lignes->addLayout(ligne);
    }
    // A delivery without an address shows just the prefix « Livraison — »; the patient and courier
    // labels are hidden instead when their name is missing.
    m_remise->setText(commande.estLivraison() ? QStringLiteral("Livraison — ") + commande.adresse.value_or(QString())
                                              : QStringLiteral("Retrait en pharmacie"));
    m_patient->setText(commande.patientNom ? QStringLiteral("Patient : ") + *commande.patientNom : QString());
    m_patient->setVisible(commande.patientNom.has_value());
    m_livreurAssigne->setText(commande.livreurNom ? QStringLiteral("Livreur : ") + *commande.livreurNom : QString());
    m_livreurAssigne->setVisible(commande.livreurNom.has_value());
}

void PageCommande::actualiserTempsRestant()
{
    // One reading of the clock serves both the text and the expiry test, so they agree at the
    // limit: with 1 second left the buttons can still be used, at 0 the text turns to the
    // redirection notice and both are disabled.
    const QDateTime maintenant = m_dep.temps->maintenant();
    m_tempsRestant->setText(m_logique.texteTempsRestant(maintenant));
    m_tempsRestant->setVisible(!m_tempsRestant->text().isEmpty());
    // Échéance passée : le serveur a redirigé la commande, ni confirmer ni refuser n'ont
    // plus de sens (« Commande introuvable. » sinon).
    m_routageExpire = m_logique.routageExpire(maintenant);
    m_tempsRestant->setProperty("role", m_routageExpire ? "erreur" : "champ");
    repolir(m_tempsRestant);
    m_confirmer->setEnabled(!m_logique.occupe() && !m_routageExpire);
    m_refuser->setEnabled(!m_logique.occupe() && !m_routageExpire);
}

void PageCommande::ordonnerTabulation()
{
    // Les produits, les lignes du devis et les boutons de statut naissent après la
    // lecture : sans cela ils finiraient au bout de la chaîne, après les boutons de statut.
    QList<QWidget *> ordre{m_retour, m_confirmer, m_refuser};
    ordre += m_devis->focalisables();
    ordre += m_ordonnance->focalisables();
    ordre += m_livraison->focalisables();
    for (QPushButton *b : m_actions->boutons())
        ordre << b;
    // Each widget is linked to the one before it: m_retour to m_confirmer, m_confirmer to
    // m_refuser, and so on to the last status button.
    for (qsizetype i = 1; i < ordre.size(); ++i)
        QWidget::setTabOrder(ordre[i - 1], ordre[i]);
}

} // namespace cerulia
