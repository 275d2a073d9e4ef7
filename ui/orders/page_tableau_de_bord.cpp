/*
 * Shows the pharmacy's figures of the day, the online orders to handle and the stock alerts, all
 * taken from one dashboard read repeated by a timer. lire() waits for the answer and records
 * either the new figures in m_tableau or an error text in m_message; afficher() then redraws the
 * page from those two members. An error takes the place of the whole content, while the last good
 * figures stay in m_tableau. Buttons and alert cards change page through m_dep.routeur. Resizing
 * the page moves the four figure cards between one row and two.
 */
#include "ui/orders/page_tableau_de_bord.h"

#include "core/api/api.h"
#include "core/temps.h"
#include "ui/widgets/attente_page.h"
#include "ui/widgets/carte_chiffre.h"
#include "ui/widgets/etiquette.h"
#include "ui/widgets/formats.h"
#include "ui/widgets/repolir.h"
#include "ui/widgets/vider_disposition.h"
#include "ui/frame/routeur.h"
#include "ui/orders/statuts_commande.h"
#include "ui/orders/tableau_de_bord.h"

#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <chrono>

namespace cerulia {

namespace {

constexpr int largeurQuatreCartes = 760; // en deçà : deux cartes par rangée

// Une carte qui mène à une page : clic, Entrée ou Espace.
class CarteLien : public QFrame
{
public:
    // suivre is called without a test, so it must hold a callable function.
    CarteLien(std::function<void()> suivre, QWidget *parent) : QFrame(parent), m_suivre(std::move(suivre))
    {
        setCursor(Qt::PointingHandCursor);
        // A QFrame takes no focus by default; without this policy, Tab would skip the card and
        // keyPressEvent would receive nothing.
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *) override { m_suivre(); }
    void keyPressEvent(QKeyEvent *e) override
    {
        // Key_Return is the main key and Key_Enter the one on the keypad. Other keys go to the
        // base class, so that a parent widget can still handle them.
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space)
            m_suivre();
        else
            QFrame::keyPressEvent(e);
    }

private:
    std::function<void()> m_suivre;
};

// Fills the frame and returns its value label, which afficher() later writes to. Cards given a
// list are the ones disposerCartes() arranges; the alert cards pass none, since they sit in a
// fixed row.
QLabel *carte(QFrame *cadre, const QString &nom, const QString &libelle, const char *accent, QList<QWidget *> *liste = nullptr)
{
    const CarteChiffre c = remplirCarteChiffre(cadre, nom, libelle, accent);
    if (liste)
        liste->append(c.cadre);
    return c.valeur;
}

} // namespace

PageTableauDeBord::PageTableauDeBord(DependancesTableauDeBord dependances, QWidget *parent)
    : QWidget(parent), m_dep(std::move(dependances))
{
    setObjectName(QStringLiteral("pageTableauDeBord"));
    // From here on m_dep.temps is not null, which the creation of the timer below relies on.
    // m_tempsPropre owns the clock when the caller gave none.
    if (!m_dep.temps) {
        m_tempsPropre = std::make_unique<TempsSysteme>();
        m_dep.temps = m_tempsPropre.get();
    }
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(16);
    m_etat = etiquetteTexte(QStringLiteral("Chargement…"), QStringLiteral("etatTableau"), this, "vide");
    m_etat->setWordWrap(true);
    v->addWidget(m_etat);

    m_contenu = new QWidget(this);
    m_contenu->setObjectName(QStringLiteral("contenuTableau"));
    auto *c = new QVBoxLayout(m_contenu);
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(16);
    c->addWidget(etiquetteTexte(QStringLiteral("Tableau de bord"), QStringLiteral("titrePage"), m_contenu, "titre"));

    // Les commandes en ligne à traiter.
    auto *bloc = new QFrame(m_contenu);
    bloc->setObjectName(QStringLiteral("blocCommandes"));
    // Kept because afficher() shows or hides the block as a whole and makes it the parent of the
    // urgent rows.
    m_blocCommandes = bloc;
    auto *vb = new QVBoxLayout(bloc);
    vb->setContentsMargins(18, 14, 18, 14);
    vb->setSpacing(8);
    auto *tete = new QHBoxLayout;
    m_entete = etiquetteTexte(QString(), QStringLiteral("enteteCommandes"), bloc);
    tete->addWidget(m_entete, 1);
    auto *traiter = new QPushButton(QStringLiteral("Traiter maintenant →"), bloc);
    traiter->setObjectName(QStringLiteral("traiterMaintenant"));
    traiter->setProperty("variante", "danger");
    traiter->setCursor(Qt::PointingHandCursor);
    connect(traiter, &QPushButton::clicked, this, [this] { m_dep.routeur.naviguer(QStringLiteral("/commandes")); });
    tete->addWidget(traiter);
    vb->addLayout(tete);
    m_confirmation = etiquetteTexte(QString(), QStringLiteral("ligneConfirmation"), bloc);
    m_confirmation->setWordWrap(true);
    auto *ligneConfirmation = new QHBoxLayout;
    ligneConfirmation->addWidget(m_confirmation, 1);
    // Les commandes routées sont en tête de la liste : ce lien y mène.
    m_voirAConfirmer = new QPushButton(QStringLiteral("Les confirmer →"), bloc);
    m_voirAConfirmer->setObjectName(QStringLiteral("voirAConfirmer"));
    m_voirAConfirmer->setProperty("variante", "lien");
    m_voirAConfirmer->setCursor(Qt::PointingHandCursor);
    connect(m_voirAConfirmer, &QPushButton::clicked, this, [this] { m_dep.routeur.naviguer(QStringLiteral("/commandes")); });
    ligneConfirmation->addWidget(m_voirAConfirmer, 0, Qt::AlignTop);
    vb->addLayout(ligneConfirmation);
    // Holds no row yet: afficher() empties and refills this layout at every display.
    m_urgentes = new QVBoxLayout;
    m_urgentes->setSpacing(6);
    vb->addLayout(m_urgentes);
    c->addWidget(bloc);
    m_aucuneCommande = etiquetteTexte(QStringLiteral("✅ Aucune commande en ligne en attente."), QStringLiteral("aucuneCommande"),
                                      m_contenu);
    c->addWidget(m_aucuneCommande);

    // Les chiffres du jour.
    m_grilleCartes = new QGridLayout;
    m_grilleCartes->setSpacing(12);
    // The order of these four calls is the order of the cards in m_cartes, hence their order on
    // screen. They join the grid later, in disposerCartes().
    m_ventesDuJour = carte(new QFrame(m_contenu), QStringLiteral("carteVentesDuJour"), QStringLiteral("Ventes du jour"), "marque", &m_cartes);
    m_nombreVentes = carte(new QFrame(m_contenu), QStringLiteral("carteNombreVentes"), QStringLiteral("Nb ventes du jour"), "marque", &m_cartes);
    m_valeurStock = carte(new QFrame(m_contenu), QStringLiteral("carteValeurStock"), QStringLiteral("Valeur du stock"), "marque", &m_cartes);
    m_credits = carte(new QFrame(m_contenu), QStringLiteral("carteCredits"), QStringLiteral("Crédits en cours"), "ambre", &m_cartes);
    c->addLayout(m_grilleCartes);

    // Les alertes, chacune menant à sa page.
    auto *alertes = new QHBoxLayout;
    alertes->setSpacing(12);
    // Builds the click action of a card. The lambda keeps the bare pointer, not the text, so
    // chemin must be a string literal or something else that outlives the card.
    auto vers = [this](const char *chemin) { return [this, chemin] { m_dep.routeur.naviguer(QString::fromLatin1(chemin)); }; };
    auto *rupture = new CarteLien(vers("/stock"), m_contenu);
    m_carteRupture = rupture;
    m_rupture = carte(rupture, QStringLiteral("carteRupture"), QStringLiteral("Ruptures / stock bas"), "rouge");
    auto *peremption = new CarteLien(vers("/stock"), m_contenu);
    m_cartePeremption = peremption;
    m_peremption = carte(peremption, QStringLiteral("cartePeremption"), QStringLiteral("Lots proches péremption (90j)"), "ambre");
    auto *carteEnCours = new CarteLien(vers("/commandes"), m_contenu);
    m_enCours = carte(carteEnCours, QStringLiteral("carteEnCours"), QStringLiteral("Commandes en ligne en cours"), "marque");
    // Vendus sans stock connu (ventes hors ligne de deux comptoirs) : le rayon est à compter.
    auto *survendu = new CarteLien(vers("/stock"), m_contenu);
    m_carteSurvendu = survendu;
    m_survendu = carte(survendu, QStringLiteral("carteSurvendu"), QStringLiteral("Survendu : rayon à compter"), "rouge");
    // Set once, unlike the backgrounds of the shortage and expiry cards, because this card is
    // visible only when its count is above zero.
    survendu->setProperty("fond", "rouge");
    survendu->hide();
    // A braced list in a range-for needs a single element type; the cast brings the CarteLien
    // pointer to QWidget *, like the others.
    for (QWidget *w : {m_carteRupture, m_cartePeremption, m_carteSurvendu, static_cast<QWidget *>(carteEnCours)})
        alertes->addWidget(w, 1);
    c->addLayout(alertes);

    auto *boutons = new QHBoxLayout;
    auto *vente = new QPushButton(QStringLiteral("+ Nouvelle vente"), m_contenu);
    vente->setObjectName(QStringLiteral("nouvelleVente"));
    connect(vente, &QPushButton::clicked, this, [this] { m_dep.routeur.naviguer(QStringLiteral("/vente")); });
    auto *reception = new QPushButton(QStringLiteral("Réceptionner du stock"), m_contenu);
    reception->setObjectName(QStringLiteral("receptionnerStock"));
    reception->setProperty("variante", "secondaire");
    connect(reception, &QPushButton::clicked, this, [this] { m_dep.routeur.naviguer(QStringLiteral("/stock")); });
    boutons->addWidget(vente);
    boutons->addWidget(reception);
    boutons->addStretch(1);
    c->addLayout(boutons);
    v->addWidget(m_contenu);
    v->addStretch(1);
    // Until the first answer, only m_etat and its "Chargement…" are visible.
    m_contenu->hide();
    // Gives the cards a first place. The page does not have its final width yet; resizeEvent
    // corrects the number of columns when it does.
    disposerCartes();

    // La minuterie appartient à la page : elle s'arrête quand la page part.
    m_minuteur = m_dep.temps->creerMinuteur(true);
    connect(m_minuteur.get(), &Minuteur::echeance, this, [this] {
        // Une lecture peut durer plus de 30 s : le tic suivant attend qu'elle finisse.
        if (!m_lectureEnCours)
            lire();
    });
    m_minuteur->demarrer(std::chrono::milliseconds(intervalleMs));
    // The first read starts now rather than after a full interval. It comes last because its
    // result is displayed in the widgets built above.
    lire();
}

PageTableauDeBord::~PageTableauDeBord() = default;

QCoro::Task<void> PageTableauDeBord::lire()
{
    m_lectureEnCours = true;
    ++m_lecturesLancees;
    auto lu = co_await dans(this, m_dep.api.dashboard());
    // The page may be gone after the wait: leave before touching any member, m_lectureEnCours
    // included.
    if (lu.pageFermee())
        co_return;
    m_lectureEnCours = false;
    // Une lecture réussie efface le message d'un échec précédent.
    m_message = lu ? QString() : lu.message(QStringLiteral("Erreur."));
    if (lu) {
        // The count goes to m_hausse first, so it is recorded at every successful read even when
        // no notifier is set. Swapping the two conditions would lose it in that case. This also
        // has to come before the move below, which empties *lu.
        if (m_hausse.lire(tableau::commandesATraiter(*lu)) && m_dep.notifier)
            m_dep.notifier(QStringLiteral("Nouvelle commande en ligne à traiter"));
        // Reached on success only; after a failure the previous figures remain, though afficher()
        // hides them behind the message.
        m_tableau = std::move(*lu);
    }
    afficher();
    Q_EMIT charge();
}

void PageTableauDeBord::afficher()
{
    // The message wins over existing figures: if the second read fails after a good first one, the
    // page shows the error, and the content returns with the next success.
    if (!m_message.isEmpty() || !m_tableau) {
        m_etat->setText(m_message.isEmpty() ? QStringLiteral("Chargement…") : m_message);
        m_etat->setProperty("role", m_message.isEmpty() ? "vide" : "erreur");
        // Changing a dynamic property does not make Qt evaluate the style sheet again, so the
        // label would keep the look of its former role.
        repolir(m_etat);
        m_etat->show();
        m_contenu->hide();
        return;
    }
    m_etat->hide();
    m_contenu->show();
    const TableauDeBord &t = *m_tableau;
    const int aTraiter = tableau::commandesATraiter(t);
    // The block and the "Aucune commande" line exclude each other: 3 orders to handle show the
    // block, 0 shows the line.
    m_blocCommandes->setVisible(aTraiter > 0);
    m_aucuneCommande->setVisible(aTraiter == 0);
    m_entete->setText(tableau::enteteCommandes(aTraiter));
    m_confirmation->setText(tableau::ligneConfirmation(t.commandesAConfirmer));
    m_confirmation->setVisible(t.commandesAConfirmer > 0);
    m_voirAConfirmer->setVisible(t.commandesAConfirmer > 0);
    // The rows are rebuilt from scratch; without this step, each read would add its rows under the
    // previous ones.
    viderDisposition(m_urgentes);
    for (const Commande &c : tableau::urgentesAffichees(t)) {
        auto *ligne = new QFrame(m_blocCommandes);
        ligne->setObjectName(QStringLiteral("urgente"));
        ligne->setProperty("role", "ligneUrgente");
        auto *h = new QHBoxLayout(ligne);
        h->setContentsMargins(12, 6, 8, 6);
        h->setSpacing(8);
        h->addWidget(etiquetteTexte(libelleStatutTableau(c.status), QStringLiteral("statutUrgente"), ligne));
        // The badge appears only for an order that has a prescription attached.
        if (c.ordonnanceId) {
            auto *badge = etiquetteTexte(QStringLiteral("ordonnance"), QStringLiteral("badgeOrdonnance"), ligne, "pastille");
            badge->setProperty("ton", "ambre");
            h->addWidget(badge);
        }
        h->addWidget(etiquetteTexte(c.estLivraison() ? QStringLiteral("Livraison") : QStringLiteral("Retrait"),
                                    QStringLiteral("remiseUrgente"), ligne, "discret"));
        h->addStretch(1);
        h->addWidget(etiquetteTexte(formaterMontant(c.montantTotal), QStringLiteral("montantUrgente"), ligne, "fort"));
        auto *ouvrir = new QPushButton(QStringLiteral("Ouvrir"), ligne);
        ouvrir->setObjectName(QStringLiteral("ouvrir_") + c.id);
        ouvrir->setProperty("variante", "lien");
        ouvrir->setCursor(Qt::PointingHandCursor);
        // The lambda runs long after the loop, when c no longer refers to anything; it needs its
        // own copy of the identifier.
        const QString id = c.id;
        connect(ouvrir, &QPushButton::clicked, this, [this, id] { m_dep.routeur.naviguer(QStringLiteral("/commandes/") + id); });
        h->addWidget(ouvrir);
        m_urgentes->addWidget(ligne);
    }

    m_ventesDuJour->setText(formaterMontant(t.ventesDuJour.total));
    m_nombreVentes->setText(QString::number(t.ventesDuJour.nombre));
    m_valeurStock->setText(formaterMontant(t.valeurStock));
    m_credits->setText(formaterMontant(t.creditsEnCours));
    m_rupture->setText(QString::number(t.alertes.rupture));
    m_peremption->setText(QString::number(t.alertes.peremption));
    m_survendu->setText(QString::number(t.alertes.survendu));
    // At zero the card disappears and the other three share the row.
    m_carteSurvendu->setVisible(t.alertes.survendu > 0);
    m_enCours->setText(QString::number(t.commandesEnLigneEnCours));
    // The background follows the count both ways: 2 shortages give "rouge", and a later read with
    // 0 returns to "blanc". The new value takes effect with the repolir calls below.
    m_carteRupture->setProperty("fond", t.alertes.rupture > 0 ? "rouge" : "blanc");
    m_cartePeremption->setProperty("fond", t.alertes.peremption > 0 ? "ambre" : "blanc");
    repolir(m_carteRupture);
    repolir(m_cartePeremption);
}

void PageTableauDeBord::resizeEvent(QResizeEvent *evenement)
{
    QWidget::resizeEvent(evenement);
    // Called for every size change, but disposerCartes() does nothing unless the number of columns
    // changes.
    disposerCartes();
}

void PageTableauDeBord::disposerCartes()
{
    // The limit itself counts as wide: 760 pixels give four columns, 759 give two. Going from 900
    // to 800 keeps four, and the return below spares the grid a useless rebuild.
    const int colonnes = width() >= largeurQuatreCartes ? 4 : 2;
    if (colonnes == m_colonnesCartes)
        return;
    m_colonnesCartes = colonnes;
    disposerEnGrille(m_grilleCartes, m_cartes, colonnes);
}

} // namespace cerulia
