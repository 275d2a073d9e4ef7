#include "ui/stock/page_stock.h"

#include "core/temps.h"
#include "core/travail.h"
#include "ui/widgets/attente_page.h"
#include "ui/widgets/boites_dialogue.h"
#include "ui/widgets/champ_date.h"
#include "ui/widgets/etiquette.h"
#include "ui/widgets/nom_produit.h"
#include "ui/widgets/saisie_nombres.h"
#include "ui/stock/formulaire_fournisseur.h"
#include "ui/stock/modeles_stock.h"
#include "ui/stock/panneau_lots.h"
#include "ui/stock/panneaux_alertes.h"
#include "ui/stock/vue_rapport_peremption.h"
#include "ui/stock/vue_reception.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QVBoxLayout>

namespace cerulia {

namespace {

// Les textes d'une lecture : options du choix des fournisseurs et lignes des alertes.
struct Textes
{
    ComboCreation::OptionsPliees fournisseurs;
    PanneauxAlertes::Lignes alertes;
};

QCoro::Task<Textes> textesAuTravail(QList<Fournisseur> fournisseurs, AlertesStock alertes, QDate jour)
{
    auto batir = [fournisseurs = std::move(fournisseurs), alertes = std::move(alertes), jour] {
        return Textes{VueReception::batirOptionsFournisseurs(fournisseurs), PanneauxAlertes::batir(alertes, jour)};
    };
    co_return co_await auTravail(std::move(batir));
}

} // namespace

PageStock::PageStock(Api &api, QWidget *parent, SourceTemps *temps)
    : QWidget(parent), m_api(api), m_copies(api.politique(), Api::Lectures::CopieSeule), m_temps(temps)
{
    setObjectName(QStringLiteral("pageStock"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(16);
    v->addWidget(etiquetteTexte(QStringLiteral("Stock"), QStringLiteral("titrePage"), this, "titre"));
    m_banniere = etiquetteTexte(QString(), QStringLiteral("messageStock"), this, "banniere");
    m_banniere->setWordWrap(true);
    m_banniere->hide();
    v->addWidget(m_banniere);
    m_alertesVues = new PanneauxAlertes(this);
    v->addWidget(m_alertesVues);

    m_reception = new VueReception(this);
    connect(m_reception, &VueReception::reception, this, [this] { receptionner(); });
    connect(m_reception, &VueReception::optionsProduitsDemandees, this, [this] { batirOptionsProduits(); });
    connect(m_reception, &VueReception::creationProduit, this, &PageStock::ouvrirCreationProduit);
    connect(m_reception, &VueReception::creationFournisseur, this, &PageStock::ouvrirCreationFournisseur);
    v->addWidget(m_reception);

    m_modele = new ModeleStock(this);
    m_table = nouvelleTableStock(this, QStringLiteral("tableStock"));
    m_table->setModel(m_modele);
    m_table->setItemDelegateForColumn(ModeleStock::ColMedicament, new DelegueMedicament(m_table));
    m_table->horizontalHeader()->setSectionResizeMode(ModeleStock::ColMedicament, QHeaderView::Stretch);
    m_table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_table->setMouseTracking(true);
    // Le lien « Ajuster » : un clic sur sa cellule, ou Entrée sur la ligne choisie.
    connect(m_table, &QTableView::clicked, this, [this](const QModelIndex &i) {
        if (i.column() == ModeleStock::ColInventaire)
            ajuster(i.row());
    });
    connect(m_table, &QTableView::activated, this, [this](const QModelIndex &i) { ajuster(i.row()); });
    // Tant que rien n'est lu, la page dit qu'elle charge : des listes vides diraient
    // qu'il n'y a pas de stock.
    m_chargementStock = etiquetteTexte(QStringLiteral("Chargement…"), QStringLiteral("chargementStock"), this, "vide");
    v->addWidget(m_chargementStock);
    v->addWidget(m_table);
    m_panneauLots = new PanneauLots(this);
    connect(m_panneauLots, &PanneauLots::rapport, this, &PageStock::ouvrirRapportPeremption);
    v->addWidget(m_panneauLots);
    v->addStretch(1);

    actualiserListes();
    charger();
}

PageStock::~PageStock()
{
    // Les boîtes sont posées sur la fenêtre : elles partent avec la page.
    delete m_dialogueProduit;
    delete m_dialogueFournisseur;
    delete m_dialogueRapport;
    m_modele->definir({});
    m_panneauLots->definir({}, {}, true);
    relacherAuTravail(std::make_tuple(std::move(m_produits), std::move(m_lots), m_alertesVues->prendre(),
                                      m_reception->prendreOptionsProduits(), m_reception->prendreOptionsFournisseurs()));
}

QString PageStock::produitChoisi() const { return m_reception->produitChoisi(); }
QString PageStock::fournisseurChoisi() const { return m_reception->fournisseurChoisi(); }

void PageStock::definirMessage(std::optional<QString> message)
{
    m_message = std::move(message);
    m_banniere->setText(m_message.value_or(QString()));
    m_banniere->setVisible(m_message.has_value());
}

void PageStock::definirOccupe(bool occupe)
{
    m_occupe = occupe;
    m_reception->definirOccupe(occupe);
    if (m_formProduit)
        m_formProduit->definirOccupe(occupe);
    if (m_formFournisseur)
        m_formFournisseur->definirOccupe(occupe);
}

QDate PageStock::aujourdhui() const
{
    return m_temps ? m_temps->maintenant().toLocalTime().date() : QDate::currentDate();
}

// --- Chargement ---------------------------------------------------------------------

// Les quatre lectures partent ensemble ; la première qui échoue fait échouer le tout.
QCoro::Task<PageStock::Lecture> PageStock::lire(Api &api)
{
    auto lu = co_await ensemble(this, api.produitsStock(), api.lotsStock(), api.alertes(), api.fournisseurs());
    if (!lu.toutesReussies())
        std::rethrow_exception(lu.premierEchec());
    auto &[produits, lots, alertes, fournisseurs] = lu.issues;
    co_return Lecture{std::move(*produits), std::move(*lots), std::move(*alertes), std::move(*fournisseurs)};
}

// À la première ouverture, les copies en cache sont montrées pendant que le serveur répond
// (une grande officine attend sinon des secondes) : les produits dès qu'ils sont relus, puis
// les lots, alertes et fournisseurs. Le serveur a le dernier mot : ses quatre listes
// remplacent les copies d'un coup ; s'il refuse, la page revient à ce qu'elle avait avant
// (un refus n'est pas masqué par le cache).
QCoro::Task<void> PageStock::charger()
{
    const quint64 generation = ++m_generation;
    ++m_chargements;
    definirMessage(std::nullopt);
    QCoro::Task<Lecture> serveur = lire(m_api);
    const bool copieMontree = m_montre == Montre::Rien;
    if (copieMontree) {
        auto catalogue = m_copies.produitsStock();
        auto reste = ensemble(this, m_copies.lotsStock(), m_copies.alertes(), m_copies.fournisseurs());
        auto produits = co_await dans(this, std::move(catalogue));
        if (produits.pageFermee()) {
            // Page quittée en plein chargement : ce qui est lu part sur un fil de travail
            // (les lectures encore en route finissent seules ; leurs listes serrées ne
            // coûtent que quelques blocs à détruire).
            relacherAuTravail(std::move(produits));
            co_return;
        }
        if (produits && generation == m_generation && m_montre == Montre::Rien) {
            relacherAuTravail(std::exchange(m_produits, std::move(*produits)));
            m_montre = Montre::Produits;
            poserListes();
            renouvelerOptionsProduits();
        }
        auto autres = co_await std::move(reste);
        if (autres.pageFermee()) {
            relacherAuTravail(std::move(autres));
            co_return;
        }
        if (autres.toutesReussies() && generation == m_generation && m_montre == Montre::Produits) {
            auto &[lots, alertes, fournisseurs] = autres.issues;
            Lecture copie{m_produits, std::move(*lots), std::move(*alertes), std::move(*fournisseurs)};
            if ((co_await dans(this, montrer(std::move(copie)))).pageFermee())
                co_return;
        }
    }
    auto lu = co_await dans(this, std::move(serveur));
    if (lu.pageFermee()) {
        relacherAuTravail(std::move(lu));
        co_return;
    }
    const bool lue = lu && generation == m_generation;
    if (lue && (co_await dans(this, montrer(std::move(*lu)))).pageFermee())
        co_return;
    --m_chargements;
    if (generation != m_generation)
        co_return;
    if (!lu)
        definirMessage(lu.message(QStringLiteral("Erreur de chargement.")));
    if (!lue && copieMontree) {
        relacherAuTravail(std::make_tuple(std::exchange(m_produits, {}), std::exchange(m_lots, {})));
        relacherAuTravail(m_alertesVues->prendre());
        m_alertesVues->definir({});
        m_fournisseurs.clear();
    }
    m_montre = Montre::Tout;
    if (!lue)
        actualiserListes();
    Q_EMIT charge();
}

// Les lignes des alertes et les options des fournisseurs se bâtissent sur un fil de travail
// (les listes lui sont confiées en copie) ; la page ne change qu'à leur retour.
QCoro::Task<void> PageStock::montrer(Lecture lecture)
{
    const quint64 generation = m_generation;
    // Les alertes lues ne servent qu'à leurs lignes : elles meurent sur le fil de travail.
    auto textes = co_await dans(this, textesAuTravail(lecture.fournisseurs, std::move(lecture.alertes), aujourdhui()));
    if (textes.pageFermee() || generation != m_generation || !textes) {
        // Rien de cette lecture ne reste : détruit hors du fil de l'interface.
        relacherAuTravail(std::make_tuple(std::move(lecture), std::move(textes)));
        co_return;
    }
    m_fournisseurs = std::move(lecture.fournisseurs);
    relacherAuTravail(std::make_tuple(std::exchange(m_produits, std::move(lecture.produits)),
                                      std::exchange(m_lots, std::move(lecture.lots))));
    m_montre = Montre::Tout;
    poserListes();
    m_alertesVues->definir(std::move(textes->alertes));
    relacherAuTravail(m_reception->prendreOptionsFournisseurs());
    m_reception->definirOptionsFournisseurs(std::move(textes->fournisseurs));
    renouvelerOptionsProduits();
}

// Les produits ont changé : leurs options (des dizaines de milliers de textes) ne sont
// rebâties que si le choix a déjà servi, sinon à sa première ouverture.
void PageStock::renouvelerOptionsProduits()
{
    ++m_versionProduits;
    relacherAuTravail(m_reception->prendreOptionsProduits());
    m_reception->attendreOptionsProduits();
    if (m_optionsVoulues)
        batirOptionsProduits();
}

QCoro::Task<void> PageStock::batirOptionsProduits()
{
    m_optionsVoulues = true;
    const quint64 version = m_versionProduits;
    // Tant que rien n'est lu, le choix dit « Chargement… » (et ne propose pas de créer).
    if (m_montre == Montre::Rien || m_optionsBaties == version)
        co_return;
    m_optionsBaties = version;
    // La copie des produits est lâchée sur le fil de travail, avec le travail.
    auto batir = [produits = m_produits] { return VueReception::batirOptionsProduits(produits); };
    auto options = co_await dans(this, auTravail(std::move(batir)));
    if (options.pageFermee() || version != m_versionProduits || !options) {
        relacherAuTravail(std::move(options));
        co_return;
    }
    m_reception->definirOptionsProduits(std::move(*options));
}

void PageStock::actualiserListes()
{
    poserListes();
    m_reception->definirOptionsFournisseurs(VueReception::batirOptionsFournisseurs(m_fournisseurs));
    renouvelerOptionsProduits();
}

void PageStock::poserListes()
{
    m_chargementStock->setVisible(m_montre == Montre::Rien);
    m_table->setVisible(m_montre != Montre::Rien);
    m_modele->definir(m_produits);
    ajusterHauteur(m_table);
    m_panneauLots->definir(m_lots, aujourdhui(), m_montre == Montre::Tout);
}

// --- Réception ------------------------------------------------------------------------

QCoro::Task<void> PageStock::receptionner()
{
    if (m_occupe || !m_reception->pret())
        co_return;
    ChampDate *date = m_reception->date();
    if (!date->erreur().isEmpty()) {
        // Une date tapée mais illisible n'est jamais remplacée par « aucune date ».
        definirMessage(date->erreur());
        date->setFocus();
        co_return;
    }
    const SaisieReception saisie = m_reception->saisie();
    QString erreur;
    const std::optional<DonneesReception> corps = donneesReception(saisie, erreur);
    if (!corps) {
        definirMessage(erreur);
        co_return;
    }
    if (peremptionPassee(saisie, aujourdhui())) {
        // Un lot déjà périmé se réceptionne rarement exprès : on demande avant d'envoyer.
        // La boîte part avec la page : sa suite n'est alors jamais appelée.
        const QString question = QStringLiteral("La date de péremption (%1) est déjà passée. Réceptionner ce lot quand même ?")
                                     .arg(date->date().toString(QStringLiteral("dd/MM/yyyy")));
        demanderConfirmation(this, question, [this, d = *corps](bool ok) {
            if (ok)
                envoyerReception(d);
        });
        co_return;
    }
    co_await envoyerReception(*corps);
}

QCoro::Task<void> PageStock::envoyerReception(DonneesReception corps)
{
    if (m_occupe)
        co_return;
    definirOccupe(true);
    definirMessage(std::nullopt);
    auto fait = co_await dans(this, m_api.reception(corps.versJson()));
    if (fait.pageFermee())
        co_return;
    definirOccupe(false);
    if (!fait) {
        definirMessage(fait.message(QStringLiteral("Réception impossible.")));
    } else {
        // Produit et fournisseur restent choisis : plusieurs lots d'une livraison de suite.
        m_reception->viderSaisie();
        if ((co_await dans(this, charger())).pageFermee())
            co_return;
    }
    Q_EMIT ecritureTerminee();
}

// --- Ajustement -----------------------------------------------------------------------

void PageStock::ajuster(int ligne)
{
    if (ligne < 0 || ligne >= m_produits.size())
        return;
    const Medicament produit = m_produits.at(ligne);
    demanderAjustement(produit, ecrireNombreSaisie(produit.stock));
}

void PageStock::demanderAjustement(const Medicament &produit, const QString &prerempli)
{
    // La boîte affiche sa question en texte brut : le nom du produit s'y lit tel quel. Elle
    // part avec la page, et sa suite avec elle.
    const QString question = QStringLiteral("Quantité réelle constatée pour « %1 » :").arg(produit.libelle);
    demanderTexte(this, question, prerempli, [this, produit](std::optional<QString> reponse) {
        if (!reponse)
            return;
        QString erreur;
        const std::optional<qint64> n = lireAjustement(*reponse, erreur);
        if (!n) {
            // Rien n'est envoyé ; la question revient avec la saisie, à corriger.
            afficherMessage(this, erreur, [this, produit, saisie = *reponse] { demanderAjustement(produit, saisie); });
            return;
        }
        envoyerAjustement(produit, *n);
    });
}

QCoro::Task<void> PageStock::envoyerAjustement(Medicament produit, qint64 quantite)
{
    const DonneesAjustement corps{produit.id, double(quantite)};
    auto fait = co_await dans(this, m_api.ajusterStock(corps.versJson()));
    if (fait.pageFermee())
        co_return;
    if (!fait)
        definirMessage(fait.message(QStringLiteral("Ajustement impossible.")));
    else if ((co_await dans(this, charger())).pageFermee())
        co_return;
    Q_EMIT ecritureTerminee();
}

// --- Créations sur place et rapport ---------------------------------------------------

void PageStock::ouvrirCreationProduit(const QString &texte)
{
    if (!m_dialogueProduit) {
        m_dialogueProduit = new Modale(this);
        m_dialogueProduit->setObjectName(QStringLiteral("dialogueCreerProduit"));
        m_dialogueProduit->setTitre(QStringLiteral("Créer un produit"));
        m_dialogueProduit->setLarge(true);
        // Fermer cache seulement : la saisie reste jusqu'à la prochaine création.
        m_dialogueProduit->onClose = [this] { m_dialogueProduit->setOpen(false); };
        m_formProduit = new VueFormulaireProduit(VueFormulaireProduit::Presentation::Reception, true,
                                                 QStringLiteral("Enregistrer et continuer la réception"));
        connect(m_formProduit, &VueFormulaireProduit::enregistrement, this, [this] { creerProduit(); });
        m_dialogueProduit->setContenu(m_formProduit);
    }
    FormulaireProduit f;
    f.libelle = texte.trimmed();
    m_formProduit->remplir(f);
    m_formProduit->definirErreur(QString());
    m_formProduit->definirOccupe(m_occupe);
    m_dialogueProduit->setOpen(true);
    m_formProduit->champ(QStringLiteral("prix"))->setFocus();
}

QCoro::Task<void> PageStock::creerProduit()
{
    if (m_occupe || !m_formProduit)
        co_return;
    QString erreur;
    FormulaireProduit f = m_formProduit->formulaire();
    f.stock = QStringLiteral("0");
    std::optional<DonneesMedicament> corps =
        donneesProduit(f, QStringLiteral("Le libellé et le prix sont obligatoires."), true, erreur);
    if (!corps) {
        definirMessage(erreur);
        m_formProduit->definirErreur(erreur);
        co_return;
    }
    definirOccupe(true);
    definirMessage(std::nullopt);
    m_formProduit->definirErreur(QString());
    auto cree = co_await dans(this, m_api.createMedicament(corps->versJson()));
    if (cree.pageFermee())
        co_return;
    definirOccupe(false);
    if (!cree) {
        const QString message = cree.message(QStringLiteral("Création impossible."));
        definirMessage(message);
        if (m_formProduit)
            m_formProduit->definirErreur(message);
    } else {
        m_produits.ajouter(*cree);
        actualiserListes();
        m_reception->choisirProduit(cree->id, libelleEtDosage(*cree));
        m_dialogueProduit->setOpen(false);
        m_formProduit->remplir(FormulaireProduit{});
        m_reception->quantite()->setFocus();
    }
    Q_EMIT ecritureTerminee();
}

void PageStock::ouvrirCreationFournisseur(const QString &texte)
{
    if (!m_dialogueFournisseur) {
        m_dialogueFournisseur = new Modale(this);
        m_dialogueFournisseur->setObjectName(QStringLiteral("dialogueCreerFournisseur"));
        m_dialogueFournisseur->setTitre(QStringLiteral("Créer un fournisseur"));
        m_dialogueFournisseur->onClose = [this] { m_dialogueFournisseur->setOpen(false); };
        m_formFournisseur = new FormulaireFournisseur(FormulaireFournisseur::Presentation::Boite);
        connect(m_formFournisseur, &FormulaireFournisseur::enregistrement, this, [this] { creerFournisseur(); });
        m_dialogueFournisseur->setContenu(m_formFournisseur);
    }
    m_formFournisseur->remplir(texte.trimmed());
    m_formFournisseur->definirOccupe(m_occupe);
    m_dialogueFournisseur->setOpen(true);
    m_formFournisseur->telephone()->setFocus();
}

QCoro::Task<void> PageStock::creerFournisseur()
{
    if (m_occupe || !m_formFournisseur || !m_formFournisseur->valide())
        co_return;
    const DonneesFournisseur corps = m_formFournisseur->donnees();
    definirOccupe(true);
    auto cree = co_await dans(this, m_api.creerFournisseur(corps.versJson()));
    if (cree.pageFermee())
        co_return;
    Issue<QList<Fournisseur>> liste;
    if (cree) {
        liste = co_await dans(this, m_api.fournisseurs());
        if (liste.pageFermee())
            co_return;
    }
    definirOccupe(false);
    if (!cree || !liste) {
        const QString message = cree ? liste.message(QStringLiteral("Création impossible."))
                                     : cree.message(QStringLiteral("Création impossible."));
        definirMessage(message);
        m_formFournisseur->definirErreur(message);
    } else {
        m_fournisseurs = std::move(*liste);
        m_reception->definirOptionsFournisseurs(VueReception::batirOptionsFournisseurs(m_fournisseurs));
        // Le premier du nom exact : deux fournisseurs peuvent porter le même nom.
        for (const Fournisseur &f : std::as_const(m_fournisseurs)) {
            if (f.nom == corps.nom) {
                m_reception->choisirFournisseur(f.id);
                break;
            }
        }
        m_dialogueFournisseur->setOpen(false);
        m_formFournisseur->remplir(QString());
    }
    Q_EMIT ecritureTerminee();
}

void PageStock::ouvrirRapportPeremption()
{
    if (!m_dialogueRapport) {
        m_dialogueRapport = new Modale(this);
        m_dialogueRapport->setObjectName(QStringLiteral("dialogueRapportPeremption"));
        m_dialogueRapport->setTitre(QStringLiteral("Rapport de péremption"));
        m_dialogueRapport->setLarge(true);
        m_dialogueRapport->onClose = [this] { m_dialogueRapport->setOpen(false); };
    }
    // Refait à chaque ouverture, sur les lots lus au dernier chargement.
    m_dialogueRapport->setContenu(new VueRapportPeremption(m_lots.enListe(), aujourdhui()));
    m_dialogueRapport->setOpen(true);
}

} // namespace cerulia
