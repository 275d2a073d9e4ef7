#include "ui/sales/page_ventes.h"

#include "core/api/api.h"
#include "core/travail.h"
#include "ui/receipt/impression_facture.h"
#include "ui/receipt/lecture_facture.h"
#include "ui/receipt/vue_facture.h"
#include "ui/sales/filtres_journal.h"
#include "ui/sales/journal_ventes.h"
#include "ui/widgets/attente_page.h"
#include "ui/widgets/etiquette.h"
#include "ui/widgets/formats.h"
#include "ui/widgets/modale.h"
#include "ui/widgets/saisie_nombres.h"
#include "ui/widgets/table_liste.h"
#include "ui/widgets/vider_disposition.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace cerulia {

namespace {

// Quatre lignes de crédit et demie : le panneau dit qu'il y en a d'autres, le journal
// reste sur le premier écran (1366 × 768).
constexpr int hauteurMaxCredits = 190;
// Lignes dont les boutons se posent dès la lecture (le premier écran et plus), puis à
// chaque tour de boucle : chaque ligne coûte près d'une ms (boutons bâtis et polis).
constexpr int actionsPremierTour = 20;
constexpr int actionsParTour = 8;
// Lignes de crédit bâties dès la lecture (plus que le panneau n'en montre), puis à chaque tour.
constexpr int creditsPremierTour = 6;
constexpr int creditsParTour = 2;

} // namespace

PageVentes::PageVentes(DependancesVentes dependances, QWidget *parent) : QWidget(parent), m_dep(dependances)
{
    setObjectName(QStringLiteral("pageVentes"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(16);
    v->addWidget(etiquetteTexte(QStringLiteral("Journal des ventes"), QStringLiteral("titrePage"), this, "titre"));
    m_ligneErreur = etiquetteTexte(QString(), QStringLiteral("erreurVentes"), this, "erreur");
    m_ligneErreur->setWordWrap(true);
    v->addWidget(m_ligneErreur);
    m_ligneSucces = etiquetteTexte(QString(), QStringLiteral("succesVentes"), this, "info");
    v->addWidget(m_ligneSucces);
    v->addWidget(construirePanneauCredits());
    m_filtres = new BarreFiltresJournal(this);
    connect(m_filtres, &BarreFiltresJournal::filtresChanges, this, [this] {
        m_logique.definirFiltres(m_filtres->filtres());
        actualiserJournal();
    });
    v->addWidget(m_filtres);
    v->addWidget(construireCarteJournal());
    v->addStretch(1);

    actualiserMessages();
    actualiserCredits();
    actualiserJournal();
    charger();
}

PageVentes::~PageVentes()
{
    // Les boîtes sont posées sur la fenêtre : elles partent avec la page.
    delete m_modaleFacture;
    delete m_modaleReglement;
}

// Crédits en cours, sur fond ambre.
QFrame *PageVentes::construirePanneauCredits()
{
    m_panneauCredits = new QFrame(this);
    m_panneauCredits->setObjectName(QStringLiteral("panneauCredits"));
    m_panneauCredits->setProperty("role", "panneauAmbre");
    auto *vc = new QVBoxLayout(m_panneauCredits);
    vc->setContentsMargins(16, 14, 16, 14);
    vc->setSpacing(8);
    auto *tete = new QHBoxLayout;
    m_teteCredits = etiquetteTexte(QString(), QStringLiteral("teteCredits"), m_panneauCredits, "teteAmbre");
    m_totalCredits = etiquetteTexte(QString(), QStringLiteral("totalCredits"), m_panneauCredits, "totalAmbre");
    m_totalCredits->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    tete->addWidget(m_teteCredits, 1);
    tete->addWidget(m_totalCredits);
    vc->addLayout(tete);
    // Les lignes défilent dans le panneau, en-tête et total toujours visibles : avec des
    // dizaines de crédits, le journal reste sur le premier écran.
    m_defilementCredits = new QScrollArea(m_panneauCredits);
    m_defilementCredits->setObjectName(QStringLiteral("defilementCredits"));
    m_defilementCredits->setFrameShape(QFrame::NoFrame);
    m_defilementCredits->setWidgetResizable(true);
    m_defilementCredits->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *contenuCredits = new QWidget(m_defilementCredits);
    contenuCredits->setObjectName(QStringLiteral("contenuCredits"));
    m_lignesCredits = new QVBoxLayout(contenuCredits);
    m_lignesCredits->setContentsMargins(0, 0, 0, 0);
    m_lignesCredits->setSpacing(6);
    m_defilementCredits->setWidget(contenuCredits);
    vc->addWidget(m_defilementCredits);
    return m_panneauCredits;
}

// Le journal : ses totaux, puis un seul de chargement, vide, aucun résultat ou la table.
QFrame *PageVentes::construireCarteJournal()
{
    auto *carte = new QFrame(this);
    carte->setObjectName(QStringLiteral("carteJournal"));
    carte->setProperty("role", "carte");
    auto *vj = new QVBoxLayout(carte);
    vj->setContentsMargins(1, 1, 1, 1);
    m_totaux = etiquetteTexte(QString(), QStringLiteral("totauxJournal"), carte, "discret");
    m_totaux->setContentsMargins(12, 8, 12, 0);
    vj->addWidget(m_totaux);
    const auto etat = [&](const QString &texte, const QString &nom) {
        QLabel *l = etiquetteTexte(texte, nom, carte, "vide");
        l->setAlignment(Qt::AlignCenter);
        vj->addWidget(l);
        return l;
    };
    m_chargement = etat(QStringLiteral("Chargement…"), QStringLiteral("chargementVentes"));
    m_aucuneVente = etat(QStringLiteral("Aucune vente enregistrée."), QStringLiteral("aucuneVente"));
    m_aucunResultat = etat(QStringLiteral("Aucune vente ne correspond à ces filtres."), QStringLiteral("aucunResultat"));
    m_modele = new ModeleJournal(this);
    m_table = creerTableListe(QStringLiteral("tableJournal"), m_modele, ModeleJournal::ClientCol, carte);
    m_table->setItemDelegateForColumn(ModeleJournal::Statut, new DeleguePastille(m_table));
    vj->addWidget(m_table);
    setTabOrder(m_filtres->dernierChamp(), m_table);
    return carte;
}

// Ventes et crédits lus ensemble ; un échec des crédits vaut une liste vide, sans message.
// Les lignes se bâtissent sur un fil de travail, à partir de copies : la fenêtre ne gèle
// pas sur un long journal, et la page reste « Chargement… » jusqu'à leur retour.
QCoro::Task<void> PageVentes::charger()
{
    const quint64 generation = ++m_generation;
    auto lu = co_await ensemble(this, m_dep.api.ventes(), m_dep.api.credits());
    if (lu.pageFermee())
        co_return;
    auto &[lectureVentes, lectureCredits] = lu.issues;
    if (!lectureVentes) {
        if (generation == m_generation) {
            m_logique.lectureEchouee(lectureVentes.message(QStringLiteral("Erreur.")));
            actualiserMessages();
            actualiserJournal();
            Q_EMIT charge();
        }
        co_return;
    }
    QList<Vente> ventes = std::move(*lectureVentes);
    QList<Credit> credits = std::move(lectureCredits).valeurOu({});
    auto batir = [ventes, credits] { return LogiqueJournal::batirLignes(ventes, credits); };
    auto lignes = co_await dans(this, auTravail(std::move(batir)));
    if (lignes.pageFermee() || generation != m_generation)
        co_return; // une lecture plus récente est partie : elle seule compte
    m_logique.definir(std::move(ventes), std::move(credits), std::move(lignes).valeurOu({}));
    actualiserMessages();
    actualiserCredits();
    actualiserJournal();
    Q_EMIT charge();
}

QCoro::Task<void> PageVentes::montrerFacture(QString venteId)
{
    // Les dosages que la plateforme ne donne pas sur la ligne sont pris au catalogue.
    auto lue = co_await dans(this, lireVentePourFacture(m_dep.api, venteId));
    if (lue.pageFermee())
        co_return;
    if (!lue) {
        m_logique.definirErreur(lue.message(QStringLiteral("Facture indisponible.")));
        actualiserMessages();
        co_return;
    }
    m_venteFacture = *lue;
    if (!m_modaleFacture) {
        m_modaleFacture = new Modale(this);
        m_modaleFacture->setLarge(true);
        m_modaleFacture->setTitre(QStringLiteral("Facture"));
        m_modaleFacture->onClose = [this] { fermerFacture(); };
    }
    auto *contenu = new QWidget;
    contenu->setObjectName(QStringLiteral("contenuFactureJournal"));
    auto *v = new QVBoxLayout(contenu);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(16);
    m_vue = new VueFacture(m_dep.parametres, contenu);
    m_vue->setVente(*lue);
    v->addWidget(m_vue);
    // Le bouton reste en vue sous une longue vente : pied de la boîte, hors du défilement.
    auto *imprimer = new QPushButton(QStringLiteral("🖨️ Imprimer la facture"));
    imprimer->setObjectName(QStringLiteral("boutonImprimerFacture"));
    imprimer->setCursor(Qt::PointingHandCursor);
    connect(imprimer, &QPushButton::clicked, this, &PageVentes::imprimer);
    m_modaleFacture->setContenu(contenu);
    m_modaleFacture->setPied(imprimer);
    m_modaleFacture->setOpen(true);
}

void PageVentes::fermerFacture()
{
    m_venteFacture.reset();
    if (m_modaleFacture) {
        m_modaleFacture->setOpen(false);
        // Différé : la fermeture vient d'un bouton de la boîte.
        m_modaleFacture->deleteLater();
        m_modaleFacture = nullptr;
        m_vue = nullptr;
    }
}

void PageVentes::imprimer()
{
    if (!m_venteFacture)
        return;
    if (!m_dep.imprimante) {
        m_imprimantePropre = std::make_unique<ImprimanteSysteme>(window(), &m_dep.parametres);
        m_dep.imprimante = m_imprimantePropre.get();
    }
    imprimerFacture(m_vue, m_venteFacture->numeroFacture, std::nullopt, m_dep.parametres, *m_dep.imprimante);
}

void PageVentes::ouvrirReglement(const QString &venteId)
{
    m_aRegler = m_logique.credit(venteId);
    if (!m_aRegler)
        return;
    m_logique.definirSucces(std::nullopt);
    actualiserMessages();
    const Credit &credit = *m_aRegler;
    const QString restant = formaterMontant(credit.restant);

    if (!m_modaleReglement) {
        m_modaleReglement = new Modale(this);
        m_modaleReglement->setTitre(QStringLiteral("Régler un crédit"));
        m_modaleReglement->onClose = [this] { fermerReglement(); };
    }
    auto *contenu = new QWidget;
    contenu->setObjectName(QStringLiteral("contenuReglement"));
    auto *v = new QVBoxLayout(contenu);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(12);
    auto *ligneClient = new QHBoxLayout;
    ligneClient->setSpacing(0);
    ligneClient->addWidget(etiquetteTexte(QStringLiteral("Client : "), QStringLiteral("libelleClientReglement"), contenu));
    ligneClient->addWidget(etiquetteTexte(nomClientVente(credit.vente, QStringLiteral("—")),
                                          QStringLiteral("clientReglement"), contenu, "fort"), 1);
    v->addLayout(ligneClient);

    auto *encadre = new QFrame(contenu);
    encadre->setObjectName(QStringLiteral("encadreReste"));
    encadre->setProperty("role", "panneauAmbre");
    auto *he = new QHBoxLayout(encadre);
    he->setContentsMargins(14, 10, 14, 10);
    he->addWidget(etiquetteTexte(QStringLiteral("Reste à payer"), QStringLiteral("libelleReste"), encadre, "teteAmbre"), 1);
    auto *reste = etiquetteTexte(restant, QStringLiteral("resteReglement"), encadre, "totalAmbre");
    reste->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    he->addWidget(reste);
    v->addWidget(encadre);

    m_montant = new QLineEdit(contenu);
    m_montant->setObjectName(QStringLiteral("montantVerse"));
    m_montant->setPlaceholderText(QStringLiteral("Montant versé"));
    m_montant->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // Chiffres seuls : 1 234 567 GNF restants se préremplissent « 1234567 ».
    m_montant->setText(ecrireMontantSaisie(credit.restant));
    connect(m_montant, &QLineEdit::textChanged, this, &PageVentes::actualiserReglement);
    connect(m_montant, &QLineEdit::returnPressed, this, [this] {
        if (m_enregistrer && m_enregistrer->isEnabled())
            enregistrerReglement();
    });
    v->addWidget(m_montant);

    auto *boutons = new QHBoxLayout;
    boutons->setSpacing(8);
    auto *solder = new QPushButton(QStringLiteral("Solder (%1)").arg(restant), contenu);
    solder->setObjectName(QStringLiteral("boutonSolder"));
    solder->setProperty("variante", "secondaire");
    const Montant montantRestant = credit.restant;
    connect(solder, &QPushButton::clicked, this, [this, montantRestant] {
        if (m_montant)
            m_montant->setText(ecrireMontantSaisie(montantRestant));
    });
    m_enregistrer = new QPushButton(QStringLiteral("Enregistrer"), contenu);
    m_enregistrer->setObjectName(QStringLiteral("boutonEnregistrerReglement"));
    connect(m_enregistrer, &QPushButton::clicked, this, [this] { enregistrerReglement(); });
    boutons->addWidget(solder, 1);
    boutons->addWidget(m_enregistrer, 1);
    v->addLayout(boutons);

    m_modaleReglement->setContenu(contenu);
    m_modaleReglement->setOpen(true);
    m_montant->setFocus();
    m_montant->selectAll();
    actualiserReglement();
}

void PageVentes::fermerReglement()
{
    m_aRegler.reset();
    if (m_modaleReglement) {
        m_modaleReglement->setOpen(false);
        m_modaleReglement->deleteLater();
        m_modaleReglement = nullptr;
    }
}

QCoro::Task<void> PageVentes::enregistrerReglement()
{
    if (!m_aRegler || !m_montant || m_occupee)
        co_return;
    const std::optional<Montant> montant = lireMontant(m_montant->text());
    if (!montant || *montant <= Montant())
        co_return;
    const QString id = m_aRegler->vente.id;
    m_occupee = true;
    m_logique.definirErreur(std::nullopt);
    actualiserMessages();
    actualiserReglement();
    auto fait = co_await dans(this, m_dep.api.reglerCredit(id, *montant));
    if (fait.pageFermee())
        co_return;
    m_occupee = false;
    if (!fait) {
        // La boîte reste ouverte avec le montant saisi.
        m_logique.definirErreur(fait.message(QStringLiteral("Règlement impossible.")));
        actualiserMessages();
        actualiserReglement();
        co_return;
    }
    fermerReglement();
    m_logique.definirSucces(QStringLiteral("Règlement enregistré."));
    actualiserMessages();
    co_await charger();
}

void PageVentes::actualiserReglement()
{
    if (!m_enregistrer || !m_montant)
        return;
    const std::optional<Montant> montant = lireMontant(m_montant->text());
    m_enregistrer->setEnabled(!m_occupee && montant && *montant > Montant());
}

void PageVentes::actualiserMessages()
{
    const std::optional<QString> &erreur = m_logique.erreur();
    const std::optional<QString> &succes = m_logique.succes();
    m_ligneErreur->setText(erreur.value_or(QString()));
    m_ligneErreur->setVisible(erreur.has_value());
    m_ligneSucces->setText(succes.value_or(QString()));
    m_ligneSucces->setVisible(succes.has_value());
}

void PageVentes::actualiserCredits()
{
    // Le panneau des crédits, refait à chaque lecture (un de ses boutons peut être
    // l'émetteur en cours : détruit plus tard).
    viderDisposition(m_lignesCredits);
    const QList<Credit> &credits = m_logique.credits();
    m_panneauCredits->setVisible(!credits.isEmpty());
    m_teteCredits->setText(m_logique.teteCredits());
    m_totalCredits->setText(formaterMontant(m_logique.totalDesCredits()));
    poserCredits(0, ++m_poseCredits);
}

// Les lignes de crédit par paquets, comme les actions du journal : une grande officine en
// a des dizaines, chacune bâtie et polie, qui gèleraient la fenêtre d'un coup. Le premier
// paquet remplit le panneau visible ; une relecture arrête les paquets d'avant. Un paquet
// se remplit caché puis se montre d'un coup : montrer chaque ligne dans le panneau visible
// le redisposerait entier à chaque fois.
void PageVentes::poserCredits(int debut, quint64 pose)
{
    if (pose != m_poseCredits)
        return;
    const QList<Credit> &credits = m_logique.credits();
    const int fin = std::min(int(credits.size()), debut + (debut == 0 ? creditsPremierTour : creditsParTour));
    if (debut >= fin)
        return;
    auto *paquet = new QWidget(m_defilementCredits->widget());
    paquet->setObjectName(QStringLiteral("paquetCredits"));
    paquet->hide();
    auto *lignes = new QVBoxLayout(paquet);
    lignes->setContentsMargins(0, 0, 0, 0);
    lignes->setSpacing(m_lignesCredits->spacing());
    for (int i = debut; i < fin; ++i) {
        const Credit &c = credits.at(i);
        auto *ligne = new QFrame(paquet);
        ligne->setObjectName(QStringLiteral("ligneCredit"));
        ligne->setProperty("ligneId", c.vente.id);
        auto *h = new QHBoxLayout(ligne);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(10);
        auto *textes = new QVBoxLayout;
        textes->setSpacing(0);
        textes->addWidget(etiquetteTexte(nomClientVente(c.vente, QStringLiteral("Client")), QStringLiteral("clientCredit"),
                                         ligne, "fort"));
        textes->addWidget(etiquetteTexte(c.vente.numeroFacture.value_or(QString()) + QStringLiteral(" · ")
                                             + formaterDate(c.vente.createdAt),
                                         QStringLiteral("factureCredit"), ligne, "discret"));
        h->addLayout(textes, 1);
        auto *restant = etiquetteTexte(formaterMontant(c.restant), QStringLiteral("restantCredit"), ligne, "montantAmbre");
        restant->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        h->addWidget(restant);
        auto *regler = new QPushButton(QStringLiteral("Régler"), ligne);
        regler->setObjectName(QStringLiteral("reglerCredit"));
        regler->setProperty("variante", "petitAmbre");
        regler->setProperty("ligneId", c.vente.id);
        regler->setCursor(Qt::PointingHandCursor);
        const QString id = c.vente.id;
        connect(regler, &QPushButton::clicked, this, [this, id] { ouvrirReglement(id); });
        h->addWidget(regler);
        lignes->addWidget(ligne);
    }
    m_lignesCredits->addWidget(paquet);
    paquet->show(); // aussitôt, sans attendre que la disposition le montre

    // Hauteur : celle des lignes, au plus hauteurMaxCredits ; au-delà, elles défilent.
    m_defilementCredits->widget()->adjustSize();
    m_defilementCredits->setFixedHeight(std::min(m_defilementCredits->widget()->sizeHint().height(), hauteurMaxCredits));
    if (fin < credits.size())
        QTimer::singleShot(0, this, [this, fin, pose] { poserCredits(fin, pose); });
}

// La table suit les filtres ; un seul état à la fois sous les totaux.
void PageVentes::actualiserJournal()
{
    const LogiqueJournal::Etat etat = m_logique.etat();
    m_chargement->setVisible(etat == LogiqueJournal::Etat::Chargement);
    m_aucuneVente->setVisible(etat == LogiqueJournal::Etat::Vide);
    m_aucunResultat->setVisible(etat == LogiqueJournal::Etat::AucunResultat);
    m_table->setVisible(etat == LogiqueJournal::Etat::Lignes);
    m_totaux->setVisible(etat == LogiqueJournal::Etat::Lignes || etat == LogiqueJournal::Etat::AucunResultat);
    m_totaux->setText(m_logique.texteTotaux());
    m_filtres->definirMessage(m_logique.messageFiltres());
    m_modele->definir(m_logique.lignesFiltrees());
    poserActions(0, ++m_pose);
}

// Les actions de chaque ligne sont des boutons posés sur la vue, coûteux à bâtir : par
// paquets, un par tour de boucle, le premier écran d'abord ; un long journal ne gèle pas
// la fenêtre. Une table refaite entre-temps (filtre, relecture) arrête les paquets d'avant.
void PageVentes::poserActions(int debut, quint64 pose)
{
    if (pose != m_pose)
        return;
    const int fin = std::min(m_modele->rowCount(), debut + (debut == 0 ? actionsPremierTour : actionsParTour));
    for (int rang = debut; rang < fin; ++rang) {
        QWidget *actions = celluleActions();
        auto *h = static_cast<QHBoxLayout *>(actions->layout());
        const QString id = m_modele->ligne(rang).id;
        if (m_modele->creditOuvert(rang)) {
            auto *regler = boutonLien(QStringLiteral("Régler"), QStringLiteral("lienRegler"), id, actions);
            connect(regler, &QPushButton::clicked, this, [this, id] { ouvrirReglement(id); });
            h->addWidget(regler);
        }
        auto *facture = boutonLien(QStringLiteral("🧾 Facture"), QStringLiteral("lienFacture"), id, actions);
        connect(facture, &QPushButton::clicked, this, [this, id] { montrerFacture(id); });
        h->addWidget(facture);
        m_table->setIndexWidget(m_modele->index(rang, ModeleJournal::Actions), actions);
    }
    ajusterTable(m_table, ModeleJournal::Actions);
    if (fin < m_modele->rowCount())
        QTimer::singleShot(0, this, [this, fin, pose] { poserActions(fin, pose); });
}

} // namespace cerulia
