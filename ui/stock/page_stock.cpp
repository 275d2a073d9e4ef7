#include "ui/stock/page_stock.h"

#include "core/api/api.h"
#include "core/transport/erreurs.h"
#include "core/temps.h"
#include "core/travail.h"
#include "ui/widgets/attente_taches.h"
#include "ui/widgets/boites_dialogue.h"
#include "ui/widgets/combo_creation.h"
#include "ui/widgets/etiquette.h"
#include "ui/widgets/formats.h"
#include "ui/widgets/modale.h"
#include "ui/widgets/nom_produit.h"
#include "ui/widgets/recherche_texte.h"
#include "ui/widgets/saisie_nombres.h"
#include "ui/widgets/champ_date.h"
#include "ui/stock/modeles_stock.h"
#include "ui/stock/vue_formulaire_produit.h"
#include "ui/stock/vue_rapport_peremption.h"

#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <tuple>

namespace cerulia {

namespace {

constexpr int hauteurLigne = 34;
constexpr int hauteurMaxTable = 440;
constexpr int hauteurMaxAlertes = 200;

QTableView *nouvelleTable(QWidget *parent, const QString &nom)
{
    auto *t = new QTableView(parent);
    t->setObjectName(nom);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->verticalHeader()->hide();
    t->verticalHeader()->setDefaultSectionSize(hauteurLigne);
    t->setShowGrid(false);
    t->setWordWrap(false);
    t->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    t->setSizeAdjustPolicy(QAbstractScrollArea::AdjustIgnored);
    // Hauteur fixée par ajusterHauteur : la table ne réclame pas la place libre de la page.
    t->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return t;
}

// La table prend la hauteur de ses lignes, au plus hauteurMaxTable, puis défile.
void ajusterHauteur(QTableView *t, int plafond = hauteurMaxTable)
{
    const int entete = t->horizontalHeader()->isHidden() ? 0 : t->horizontalHeader()->sizeHint().height();
    const int lignes = t->model() ? t->model()->rowCount() : 0;
    t->setFixedHeight(std::min(plafond, entete + lignes * hauteurLigne + 2 * t->frameWidth() + 2));
}

} // namespace

PageStock::PageStock(Api &api, QWidget *parent, SourceTemps *temps) : QWidget(parent), m_api(api), m_temps(temps)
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

    // Alertes : deux panneaux côte à côte.
    m_blocAlertes = new QWidget(this);
    m_blocAlertes->setObjectName(QStringLiteral("blocAlertes"));
    auto *ha = new QHBoxLayout(m_blocAlertes);
    ha->setContentsMargins(0, 0, 0, 0);
    ha->setSpacing(16);
    // Une liste par panneau, pas un widget par ligne : une grande officine a des milliers d'alertes.
    auto panneau = [this, ha](const QString &titre, const QString &nom, ModeleLignes *modele, QTableView *&table,
                              QLabel *&aucune) {
        auto *p = new QFrame(m_blocAlertes);
        p->setObjectName(nom);
        p->setProperty("role", "carte");
        auto *pv = new QVBoxLayout(p);
        pv->setContentsMargins(16, 12, 16, 12);
        pv->setSpacing(6);
        pv->addWidget(etiquetteTexte(titre, nom + QStringLiteral("Titre"), p, "sousTitre"));
        table = nouvelleTable(p, nom + QStringLiteral("Lignes"));
        table->setModel(modele);
        table->horizontalHeader()->hide();
        table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
        table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
        pv->addWidget(table);
        aucune = etiquetteTexte(QStringLiteral("Aucune."), QStringLiteral("aucuneAlerte"), p, "vide");
        pv->addWidget(aucune);
        ha->addWidget(p, 1, Qt::AlignTop);
        return p;
    };
    m_modeleStockBas = new ModeleLignes(true, this);
    m_modelePeremption = new ModeleLignes(false, this);
    panneau(QStringLiteral("Stock bas / rupture"), QStringLiteral("panneauStockBas"), m_modeleStockBas, m_tableStockBas,
            m_aucunStockBas);
    panneau(QStringLiteral("Proche péremption"), QStringLiteral("panneauPeremption"), m_modelePeremption,
            m_tablePeremption, m_aucunePeremption);
    // Les lots déjà périmés, à part et en rouge : ils ne se vendent plus.
    m_modelePerimes = new ModeleLignes(true, this);
    m_panneauPerimes = panneau(QStringLiteral("Périmé"), QStringLiteral("panneauPerimes"), m_modelePerimes,
                               m_tablePerimes, m_aucunPerime);
    // Vendus sans stock connu (ventes hors ligne de deux comptoirs) : à compter au rayon.
    m_modeleSurvendus = new ModeleLignes(true, this);
    m_panneauSurvendus = panneau(QStringLiteral("Survendu : comptez le rayon"), QStringLiteral("panneauSurvendus"), m_modeleSurvendus,
                                 m_tableSurvendus, m_aucunSurvendu);
    m_blocAlertes->hide();
    // Les panneaux gardent leur hauteur naturelle, la place libre va au bas de la page.
    m_blocAlertes->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    v->addWidget(m_blocAlertes);

    v->addWidget(construireReception());

    m_modele = new ModeleStock(this);
    m_table = nouvelleTable(this, QStringLiteral("tableStock"));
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

    auto *lots = new QFrame(this);
    lots->setObjectName(QStringLiteral("panneauLots"));
    lots->setProperty("role", "carte");
    auto *lv = new QVBoxLayout(lots);
    lv->setContentsMargins(16, 12, 16, 12);
    auto *enteteLots = new QHBoxLayout;
    enteteLots->addWidget(etiquetteTexte(QStringLiteral("Lots en stock"), QStringLiteral("titreLots"), lots, "sousTitre"), 1);
    auto *rapport = new QPushButton(QStringLiteral("Rapport de péremption"), lots);
    rapport->setObjectName(QStringLiteral("boutonRapportPeremption"));
    rapport->setProperty("variante", "secondaire");
    rapport->setCursor(Qt::PointingHandCursor);
    connect(rapport, &QPushButton::clicked, this, &PageStock::ouvrirRapportPeremption);
    enteteLots->addWidget(rapport);
    lv->addLayout(enteteLots);
    m_modeleLots = new ModeleLignes(false, this);
    m_tableLots = nouvelleTable(lots, QStringLiteral("tableLots"));
    m_tableLots->setModel(m_modeleLots);
    m_tableLots->horizontalHeader()->hide();
    m_tableLots->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_tableLots->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_tableLots->setProperty("role", "liste");
    lv->addWidget(m_tableLots);
    m_aucunLot = etiquetteTexte(QStringLiteral("Aucun lot enregistré."), QStringLiteral("aucunLot"), lots, "vide");
    lv->addWidget(m_aucunLot);
    m_chargementLots = etiquetteTexte(QStringLiteral("Chargement…"), QStringLiteral("chargementLots"), lots, "vide");
    lv->addWidget(m_chargementLots);
    v->addWidget(lots);
    v->addStretch(1);

    actualiserListes();
    actualiserBoutons();
    charger();
}

PageStock::~PageStock()
{
    // Les boîtes sont posées sur la fenêtre : elles partent avec la page.
    delete m_dialogueProduit;
    delete m_dialogueFournisseur;
    delete m_dialogueRapport;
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
    m_dialogueRapport->setContenu(new VueRapportPeremption(m_lots, aujourdhui()));
    m_dialogueRapport->setOpen(true);
}

QWidget *PageStock::construireReception()
{
    auto *carte = new QFrame(this);
    carte->setObjectName(QStringLiteral("panneauReception"));
    carte->setProperty("role", "carte");
    auto *v = new QVBoxLayout(carte);
    v->setContentsMargins(16, 14, 16, 14);
    v->setSpacing(10);
    v->addWidget(etiquetteTexte(QStringLiteral("Réceptionner du stock"), QStringLiteral("titreReception"), carte, "sousTitre"));
    auto *grille = new QGridLayout;
    grille->setHorizontalSpacing(12);
    grille->setVerticalSpacing(4);
    int colonne = 0;
    int rang = 0;
    auto ajouter = [&](const QString &libelle, const QString &nom, QWidget *champ) {
        grille->addWidget(etiquetteTexte(libelle, QStringLiteral("libelle_") + nom, carte, "champ"), rang * 2, colonne);
        grille->addWidget(champ, rang * 2 + 1, colonne);
        if (++colonne == 3) {
            colonne = 0;
            ++rang;
        }
    };

    m_choixProduit = new ComboCreation(carte);
    m_choixProduit->setObjectName(QStringLiteral("choixProduit"));
    m_choixProduit->setPlaceholder(QStringLiteral("Saisir le nom du médicament…"));
    m_choixProduit->setCreateLabel(QStringLiteral("Créer le produit"));
    m_choixProduit->onSelect = [this](const QString &id) {
        m_produitChoisi = id;
        m_choixProduit->setValue(id);
        actualiserBoutons();
    };
    m_choixProduit->onCreate = [this](const QString &texte) { ouvrirCreationProduit(texte); };
    ajouter(QStringLiteral("Médicament"), QStringLiteral("medicament"), m_choixProduit);

    m_quantite = new QLineEdit(carte);
    m_quantite->setObjectName(QStringLiteral("champQuantite"));
    m_quantite->setPlaceholderText(QStringLiteral("Quantité reçue"));
    m_quantite->setInputMethodHints(Qt::ImhDigitsOnly);
    connect(m_quantite, &QLineEdit::textChanged, this, &PageStock::actualiserBoutons);
    ajouter(QStringLiteral("Quantité"), QStringLiteral("quantite"), m_quantite);

    m_numeroLot = new QLineEdit(carte);
    m_numeroLot->setObjectName(QStringLiteral("champNumeroLot"));
    m_numeroLot->setPlaceholderText(QStringLiteral("Ex. PARA-2026-A"));
    ajouter(QStringLiteral("N° de lot"), QStringLiteral("numeroLot"), m_numeroLot);

    m_date = new ChampDate(carte);
    ajouter(QStringLiteral("Date de péremption"), QStringLiteral("datePeremption"), m_date);

    m_prixAchat = new QLineEdit(carte);
    m_prixAchat->setObjectName(QStringLiteral("champPrixAchat"));
    m_prixAchat->setPlaceholderText(QStringLiteral("GNF"));
    m_prixAchat->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    ajouter(QStringLiteral("Prix d'achat (unitaire)"), QStringLiteral("prixAchat"), m_prixAchat);

    m_choixFournisseur = new ComboCreation(carte);
    m_choixFournisseur->setObjectName(QStringLiteral("choixFournisseur"));
    m_choixFournisseur->setPlaceholder(QStringLiteral("Saisir le nom du fournisseur…"));
    m_choixFournisseur->setCreateLabel(QStringLiteral("Créer le fournisseur"));
    m_choixFournisseur->onSelect = [this](const QString &id) {
        m_fournisseurChoisi = id;
        m_choixFournisseur->setValue(id);
    };
    m_choixFournisseur->onCreate = [this](const QString &texte) { ouvrirCreationFournisseur(texte); };
    ajouter(QStringLiteral("Fournisseur"), QStringLiteral("fournisseur"), m_choixFournisseur);
    for (int c = 0; c < 3; ++c)
        grille->setColumnStretch(c, 1);
    v->addLayout(grille);

    m_receptionner = new QPushButton(QStringLiteral("Réceptionner"), carte);
    m_receptionner->setObjectName(QStringLiteral("boutonReceptionner"));
    m_receptionner->setCursor(Qt::PointingHandCursor);
    connect(m_receptionner, &QPushButton::clicked, this, [this] { receptionner(); });
    // Entrée dans un champ simple de la réception vaut le bouton.
    for (QLineEdit *c : {m_quantite, m_numeroLot, m_prixAchat})
        connect(c, &QLineEdit::returnPressed, this, [this] {
            if (m_receptionner->isEnabled())
                receptionner();
        });
    connect(m_date, &ChampDate::validee, this, [this] {
        if (m_receptionner->isEnabled())
            receptionner();
    });
    v->addWidget(m_receptionner, 0, Qt::AlignLeft);
    return carte;
}

void PageStock::definirMessage(std::optional<QString> message)
{
    m_message = std::move(message);
    m_banniere->setText(m_message.value_or(QString()));
    m_banniere->setVisible(m_message.has_value());
}

// Les quatre lectures partent ensemble ; toutes réussies, les quatre listes sont remplacées
// d'un coup, sinon rien ne change et le premier échec est dit.
QCoro::Task<void> PageStock::charger()
{
    QPointer<PageStock> vivante(this);
    const quint64 generation = ++m_generation;
    ++m_chargements;
    definirMessage(std::nullopt);
    auto lectureCatalogue = m_api.catalogue();
    auto lectureLots = m_api.lots();
    auto lectureAlertes = m_api.alertes();
    auto lectureFournisseurs = m_api.fournisseurs();
    std::exception_ptr echec;
    QList<Medicament> produits;
    QList<Lot> lots;
    AlertesStock alertes;
    QList<Fournisseur> fournisseurs;
    co_await attendreDans(std::move(lectureCatalogue), produits, echec);
    co_await attendreDans(std::move(lectureLots), lots, echec);
    co_await attendreDans(std::move(lectureAlertes), alertes, echec);
    co_await attendreDans(std::move(lectureFournisseurs), fournisseurs, echec);
    if (!vivante)
        co_return;
    // Les lignes se bâtissent sur un fil de travail (les listes lui sont confiées en copie,
    // lues seulement) ; la page ne change qu'à leur retour, toujours en chargement.
    std::optional<Lignes> lignes;
    if (!echec && generation == m_generation) {
        auto batir = [produits, lots, jour = aujourdhui()] { return batirLignes(produits, lots, jour); };
        lignes = co_await auTravail(std::move(batir));
        if (!vivante)
            co_return;
    }
    --m_chargements;
    if (generation != m_generation)
        co_return;
    m_dejaCharge = true;
    if (echec) {
        definirMessage(messagePourUtilisateur(echec, QStringLiteral("Erreur de chargement.")));
        actualiserListes();
    } else {
        m_produits = std::move(produits);
        m_lots = std::move(lots);
        m_alertes = std::move(alertes);
        m_fournisseurs = std::move(fournisseurs);
        actualiserAlertes();
        poserLignes(std::move(*lignes));
    }
    actualiserBoutons();
    Q_EMIT charge();
}

void PageStock::actualiserAlertes()
{
    const bool visibles = m_alertes && (!m_alertes->stockBas.isEmpty() || !m_alertes->peremption.isEmpty()
                                        || !m_alertes->survendus.isEmpty());
    m_blocAlertes->setVisible(visibles);
    QList<std::pair<QString, QString>> bas;
    QList<std::pair<QString, QString>> peremption;
    QList<std::pair<QString, QString>> perimes;
    QList<std::pair<QString, QString>> survendus;
    const QDate jour = aujourdhui();
    if (m_alertes) {
        for (const AlerteStockBas &a : std::as_const(m_alertes->stockBas))
            bas.append({a.libelle, QString::number(a.stock)});
        for (const AlertePeremption &a : std::as_const(m_alertes->peremption))
            (estPerime(a.datePeremption, jour) ? perimes : peremption)
                .append({textePeremptionGauche(a), textePeremptionDroite(a)});
        for (const AlerteSurvendu &a : std::as_const(m_alertes->survendus))
            survendus.append({a.libelle, QStringLiteral("%1 en trop").arg(a.unites)});
    }
    m_panneauPerimes->setVisible(!perimes.isEmpty());
    m_panneauSurvendus->setVisible(!survendus.isEmpty());
    for (auto [modele, table, aucune, lignes] :
         {std::tuple{m_modeleStockBas, m_tableStockBas, m_aucunStockBas, &bas},
          std::tuple{m_modelePeremption, m_tablePeremption, m_aucunePeremption, &peremption},
          std::tuple{m_modelePerimes, m_tablePerimes, m_aucunPerime, &perimes},
          std::tuple{m_modeleSurvendus, m_tableSurvendus, m_aucunSurvendu, &survendus}}) {
        table->setVisible(!lignes->isEmpty());
        aucune->setVisible(lignes->isEmpty());
        modele->definir(std::move(*lignes));
        ajusterHauteur(table, hauteurMaxAlertes);
    }
}

PageStock::Lignes PageStock::batirLignes(const QList<Medicament> &produits, const QList<Lot> &lots, QDate jour)
{
    Lignes lignes;
    lignes.lots.reserve(lots.size());
    for (const Lot &l : lots) {
        const bool perime = estPerime(l.datePeremption.value_or(QString()), jour);
        if (perime)
            lignes.rouges.append(int(lignes.lots.size()));
        lignes.lots.append({texteLotGauche(l), texteLotDroite(l, perime)});
    }
    lignes.produits.reserve(produits.size());
    for (const Medicament &m : produits)
        // Avec le dosage : deux « Métronidazole comprimé » (250 et 500 mg) ne se confondent
        // pas, un lot n'est pas reçu sur le mauvais produit.
        lignes.produits.append({m.id, libelleEtDosage(m), QString::number(m.stock) + QStringLiteral(" en stock")});
    // Ordre français : « Érythromycine » parmi les E, pas après Z.
    trierEnFrancais(lignes.produits, [](const OptionCombo &o) -> const QString & { return o.label; });
    return lignes;
}

void PageStock::actualiserListes()
{
    poserLignes(batirLignes(m_produits, m_lots, aujourdhui()));
}

void PageStock::poserLignes(Lignes lignes)
{
    const bool enAttente = !m_dejaCharge;
    m_chargementStock->setVisible(enAttente);
    m_chargementLots->setVisible(enAttente);
    m_table->setVisible(!enAttente);
    m_modele->definir(m_produits);
    ajusterHauteur(m_table);
    m_modeleLots->definir(std::move(lignes.lots), std::move(lignes.rouges));
    m_tableLots->setVisible(!enAttente && !m_lots.isEmpty());
    m_aucunLot->setVisible(!enAttente && m_lots.isEmpty());
    ajusterHauteur(m_tableLots);

    m_choixProduit->setOptions(lignes.produits);
    m_choixProduit->setValue(m_produitChoisi);
    QList<OptionCombo> fournisseurs;
    fournisseurs.reserve(m_fournisseurs.size());
    for (const Fournisseur &f : std::as_const(m_fournisseurs))
        fournisseurs.append({f.id, f.nom, f.telephone.value_or(QString())});
    trierEnFrancais(fournisseurs, [](const OptionCombo &o) -> const QString & { return o.label; });
    m_choixFournisseur->setOptions(fournisseurs);
    m_choixFournisseur->setValue(m_fournisseurChoisi);
}

QDate PageStock::aujourdhui() const
{
    return m_temps ? m_temps->maintenant().toLocalTime().date() : QDate::currentDate();
}

void PageStock::actualiserBoutons()
{
    m_receptionner->setEnabled(!m_occupe && !m_produitChoisi.isEmpty() && !m_quantite->text().isEmpty());
    if (m_formProduit)
        m_formProduit->definirOccupe(m_occupe);
    if (m_enregistrerFournisseur)
        m_enregistrerFournisseur->setEnabled(!m_occupe && m_nomFournisseur->text().trimmed().size() >= 2);
}

QCoro::Task<void> PageStock::receptionner()
{
    if (m_occupe || m_produitChoisi.isEmpty() || m_quantite->text().isEmpty())
        co_return;
    if (!m_date->erreur().isEmpty()) {
        // Une date tapée mais illisible n'est jamais remplacée par « aucune date ».
        definirMessage(m_date->erreur());
        m_date->setFocus();
        co_return;
    }
    const SaisieReception saisie{m_produitChoisi, m_quantite->text(), m_numeroLot->text(),
                                 m_date->texteIso(),  m_prixAchat->text(), m_fournisseurChoisi};
    QString erreur;
    const std::optional<DonneesReception> corps = donneesReception(saisie, erreur);
    if (!corps) {
        definirMessage(erreur);
        co_return;
    }
    if (peremptionPassee(saisie, aujourdhui())) {
        // Un lot déjà périmé se réceptionne rarement exprès : on demande avant d'envoyer.
        demanderConfirmation(this,
                             QStringLiteral("La date de péremption (%1) est déjà passée. Réceptionner ce lot quand même ?")
                                 .arg(m_date->date().toString(QStringLiteral("dd/MM/yyyy"))),
                             [vivante = QPointer<PageStock>(this), d = *corps](bool ok) {
                                 if (vivante && ok)
                                     vivante->envoyerReception(d);
                             });
        co_return;
    }
    co_await envoyerReception(*corps);
}

QCoro::Task<void> PageStock::envoyerReception(DonneesReception corps)
{
    if (m_occupe)
        co_return;
    QPointer<PageStock> vivante(this);
    m_occupe = true;
    definirMessage(std::nullopt);
    actualiserBoutons();
    std::exception_ptr echec;
    co_await attendreDans(m_api.reception(corps.versJson()), echec);
    if (!vivante)
        co_return;
    m_occupe = false;
    if (echec) {
        definirMessage(messagePourUtilisateur(echec, QStringLiteral("Réception impossible.")));
        actualiserBoutons();
    } else {
        // Produit et fournisseur restent choisis : plusieurs lots d'une livraison de suite.
        m_quantite->clear();
        m_numeroLot->clear();
        m_date->vider();
        m_prixAchat->clear();
        actualiserBoutons();
        co_await charger();
        if (!vivante)
            co_return;
    }
    Q_EMIT ecritureTerminee();
}

void PageStock::ajuster(int ligne)
{
    if (ligne < 0 || ligne >= m_produits.size())
        return;
    const Medicament produit = m_produits.at(ligne);
    demanderAjustement(produit, ecrireNombreSaisie(produit.stock));
}

void PageStock::demanderAjustement(const Medicament &produit, const QString &prerempli)
{
    // La boîte affiche sa question en texte brut : le nom du produit s'y lit tel quel.
    const QString question = QStringLiteral("Quantité réelle constatée pour « %1 » :").arg(produit.libelle);
    demanderTexte(this, question, prerempli, [vivante = QPointer<PageStock>(this), produit](std::optional<QString> reponse) {
        if (!vivante || !reponse)
            return;
        QString erreur;
        const std::optional<qint64> n = lireAjustement(*reponse, erreur);
        if (!n) {
            // Rien n'est envoyé ; la question revient avec la saisie, à corriger.
            const QString saisie = *reponse;
            afficherMessage(vivante, erreur, [vivante, produit, saisie] {
                if (vivante)
                    vivante->demanderAjustement(produit, saisie);
            });
            return;
        }
        vivante->envoyerAjustement(produit, *n);
    });
}

QCoro::Task<void> PageStock::envoyerAjustement(Medicament produit, qint64 quantite)
{
    QPointer<PageStock> vivante(this);
    const DonneesAjustement corps{produit.id, double(quantite)};
    std::exception_ptr echec;
    co_await attendreDans(m_api.ajusterStock(corps.versJson()), echec);
    if (!vivante)
        co_return;
    if (echec) {
        definirMessage(messagePourUtilisateur(echec, QStringLiteral("Ajustement impossible.")));
    } else {
        co_await charger();
        if (!vivante)
            co_return;
    }
    Q_EMIT ecritureTerminee();
}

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
    actualiserBoutons();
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
    QPointer<PageStock> vivante(this);
    m_occupe = true;
    definirMessage(std::nullopt);
    m_formProduit->definirErreur(QString());
    actualiserBoutons();
    std::exception_ptr echec;
    Medicament cree;
    co_await attendreDans(m_api.createMedicament(corps->versJson()), cree, echec);
    if (!vivante)
        co_return;
    m_occupe = false;
    if (echec) {
        const QString message = messagePourUtilisateur(echec, QStringLiteral("Création impossible."));
        definirMessage(message);
        if (m_formProduit)
            m_formProduit->definirErreur(message);
    } else {
        m_produits.append(cree);
        m_produitChoisi = cree.id;
        actualiserListes();
        m_dialogueProduit->setOpen(false);
        m_formProduit->remplir(FormulaireProduit{});
        m_quantite->setFocus();
    }
    actualiserBoutons();
    Q_EMIT ecritureTerminee();
}

QWidget *PageStock::construireDialogueFournisseur()
{
    auto *contenu = new QWidget;
    contenu->setObjectName(QStringLiteral("formulaireFournisseur"));
    auto *v = new QVBoxLayout(contenu);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    auto champ = [&](const QString &libelle, const QString &nom) {
        v->addWidget(etiquetteTexte(libelle, QStringLiteral("libelle_") + nom, contenu, "champ"));
        auto *c = new QLineEdit(contenu);
        c->setObjectName(nom);
        v->addWidget(c);
        connect(c, &QLineEdit::textChanged, this, &PageStock::actualiserBoutons);
        connect(c, &QLineEdit::returnPressed, this, [this] {
            if (m_enregistrerFournisseur->isEnabled())
                creerFournisseur();
        });
        return c;
    };
    m_nomFournisseur = champ(QStringLiteral("Nom *"), QStringLiteral("champNomFournisseur"));
    m_telFournisseur = champ(QStringLiteral("Téléphone"), QStringLiteral("champTelephoneFournisseur"));
    m_adresseFournisseur = champ(QStringLiteral("Adresse"), QStringLiteral("champAdresseFournisseur"));
    m_erreurFournisseur = etiquetteTexte(QString(), QStringLiteral("erreurFournisseur"), contenu, "erreur");
    m_erreurFournisseur->setWordWrap(true);
    m_erreurFournisseur->hide();
    v->addWidget(m_erreurFournisseur);
    m_enregistrerFournisseur = new QPushButton(QStringLiteral("Enregistrer et continuer"), contenu);
    m_enregistrerFournisseur->setObjectName(QStringLiteral("boutonEnregistrerFournisseur"));
    connect(m_enregistrerFournisseur, &QPushButton::clicked, this, [this] { creerFournisseur(); });
    v->addWidget(m_enregistrerFournisseur);
    return contenu;
}

void PageStock::ouvrirCreationFournisseur(const QString &texte)
{
    if (!m_dialogueFournisseur) {
        m_dialogueFournisseur = new Modale(this);
        m_dialogueFournisseur->setObjectName(QStringLiteral("dialogueCreerFournisseur"));
        m_dialogueFournisseur->setTitre(QStringLiteral("Créer un fournisseur"));
        m_dialogueFournisseur->onClose = [this] { m_dialogueFournisseur->setOpen(false); };
        m_dialogueFournisseur->setContenu(construireDialogueFournisseur());
    }
    m_nomFournisseur->setText(texte.trimmed());
    m_telFournisseur->clear();
    m_adresseFournisseur->clear();
    m_erreurFournisseur->hide();
    actualiserBoutons();
    m_dialogueFournisseur->setOpen(true);
    m_telFournisseur->setFocus();
}

QCoro::Task<void> PageStock::creerFournisseur()
{
    const QString nom = m_nomFournisseur ? m_nomFournisseur->text().trimmed() : QString();
    if (m_occupe || nom.size() < 2)
        co_return;
    QPointer<PageStock> vivante(this);
    m_occupe = true;
    actualiserBoutons();
    const DonneesFournisseur corps{nom, m_telFournisseur->text(), m_adresseFournisseur->text()};
    std::exception_ptr echec;
    QList<Fournisseur> liste;
    try {
        co_await m_api.creerFournisseur(corps.versJson());
        liste = co_await m_api.fournisseurs();
    } catch (...) {
        echec = std::current_exception();
    }
    if (!vivante)
        co_return;
    m_occupe = false;
    if (echec) {
        const QString message = messagePourUtilisateur(echec, QStringLiteral("Création impossible."));
        definirMessage(message);
        m_erreurFournisseur->setText(message);
        m_erreurFournisseur->show();
    } else {
        m_fournisseurs = std::move(liste);
        // Le premier du nom exact : deux fournisseurs peuvent porter le même nom.
        for (const Fournisseur &f : std::as_const(m_fournisseurs)) {
            if (f.nom == nom) {
                m_fournisseurChoisi = f.id;
                break;
            }
        }
        actualiserListes();
        m_dialogueFournisseur->setOpen(false);
        m_nomFournisseur->clear();
        m_telFournisseur->clear();
        m_adresseFournisseur->clear();
    }
    actualiserBoutons();
    Q_EMIT ecritureTerminee();
}

} // namespace cerulia
