#include "ui/sales/page_point_de_vente.h"

#include "core/api/api.h"
#include "core/session/offline_provider.h"
#include "core/temps.h"
#include "core/travail.h"
#include "ui/receipt/contenu_facture.h"
#include "ui/sales/carte_panier.h"
#include "ui/sales/dialogue_facture.h"
#include "ui/sales/liste_produits.h"
#include "ui/sales/lot_a_prendre.h"
#include "ui/sales/source_camera.h"
#include "ui/widgets/attente_page.h"
#include "ui/widgets/boites_dialogue.h"
#include "ui/widgets/etiquette.h"
#include "ui/widgets/formats.h"
#include "ui/widgets/modale.h"
#include "ui/widgets/vue_formulaire_client.h"

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace cerulia {

namespace {

constexpr int largeurDeuxColonnes = 900; // en dessous : le panier passe sous les produits

} // namespace

PagePointDeVente::PagePointDeVente(DependancesPointDeVente dependances, QWidget *parent)
    : QWidget(parent),
      m_dep(std::move(dependances)),
      m_logiqueTenue(m_dep.logique ? m_dep.logique : std::make_shared<LogiquePointDeVente>()),
      m_logique(*m_logiqueTenue)
{
    setObjectName(QStringLiteral("pagePointDeVente"));
    m_horsLigne = m_dep.synchro.offline();
    m_visite = m_logique.reprendreVisite();

    m_colonnes = new QBoxLayout(QBoxLayout::LeftToRight, this);
    m_colonnes->setContentsMargins(0, 0, 0, 0);
    m_colonnes->setSpacing(24);
    m_colonnes->addWidget(construireColonneProduits(), 1, Qt::AlignTop);

    auto *droite = new QWidget(this);
    droite->setObjectName(QStringLiteral("colonnePanier"));
    auto *v = new QVBoxLayout(droite);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(16);
    v->addWidget(construireCartePanier());
    v->addWidget(construirePanneauCodeBarre());
    v->addStretch(1);
    m_colonnes->addWidget(droite, 0, Qt::AlignTop);

    m_facture = new DialogueFacture(this, m_dep.parametres, m_dep.imprimante);
    // La facture fermée (Entrée, « Fermer ») : la vente suivante commence dans la recherche.
    connect(m_facture, &DialogueFacture::fermee, this, [this] {
        if (!boiteOuverte())
            m_recherche->setFocus(Qt::OtherFocusReason);
    });
    connect(&m_dep.synchro, &OfflineProvider::etatChange, this, &PagePointDeVente::suivreConnexion);
    installerRaccourcis();
    m_douchette = new EcouteDouchette(m_dep.horloge, this);
    connect(m_douchette, &EcouteDouchette::codeLu, this, [this](const QString &code) {
        // Une lecture pendant la facture ouverte commence la vente suivante.
        m_facture->fermer();
        entrerCodeBarre(code);
    });
    // Un clic sur le fond de la page rend le curseur à la recherche, au lieu de donner le
    // focus au cadre qui la fait défiler (où la frappe et la douchette se perdraient).
    setFocusPolicy(Qt::ClickFocus);
    setFocusProxy(m_recherche);
    qApp->installEventFilter(this);
    if (!m_logique.recherche().isEmpty())
        m_recherche->setText(m_logique.recherche());
    actualiserListe();
    actualiser();
    charger();
}

PagePointDeVente::~PagePointDeVente()
{
    qApp->removeEventFilter(this);
    // Des milliers de produits ne restent pas en mémoire pour une page fermée ; les lots à
    // prendre (la carte en tient une copie) sont libérés sur un fil de travail.
    m_carte->definirLots({});
    relacherAuTravail(std::move(m_lotsAPrendre));
    m_logique.oublierProduits(m_visite);
    // Les boîtes sont posées sur la fenêtre : elles partent avec la page.
    delete m_dialogueClient;
}

Modale *PagePointDeVente::dialogueClient() const
{
    return m_dialogueClient;
}

Modale *PagePointDeVente::dialogueFacture() const
{
    return m_facture->modale();
}

VueFacture *PagePointDeVente::vueFacture() const
{
    return m_facture->vue();
}

QWidget *PagePointDeVente::construireColonneProduits()
{
    auto *gauche = new QWidget(this);
    gauche->setObjectName(QStringLiteral("colonneProduits"));
    auto *v = new QVBoxLayout(gauche);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(12);
    v->addWidget(etiquetteTexte(QStringLiteral("Point de vente"), QStringLiteral("titrePage"), gauche, "titre"));

    m_recherche = new QLineEdit(gauche);
    m_recherche->setObjectName(QStringLiteral("rechercheProduit"));
    m_recherche->setPlaceholderText(QStringLiteral("🔍 Rechercher un médicament (nom ou DCI)…"));
    m_recherche->setClearButtonEnabled(true);
    m_recherche->setToolTip(QStringLiteral("Entrée : ajouter le produit trouvé (ou surligné) · ↓ : parcourir la liste · "
                                           "Échap : effacer la recherche"));
    connect(m_recherche, &QLineEdit::textChanged, this, [this](const QString &texte) {
        // Une autre recherche : plus rien de surligné (Entrée prend le seul trouvé) et la
        // liste repart du haut, comme une liste neuve.
        m_liste->setCurrentIndex(QModelIndex());
        m_logique.definirRecherche(texte);
        actualiserListe();
        m_liste->scrollToTop();
    });
    connect(m_recherche, &QLineEdit::returnPressed, this, &PagePointDeVente::ajouterDepuisRecherche);
    v->addWidget(m_recherche);

    m_modele = new ModeleProduits(m_logique, this);
    m_liste = new ListeProduits(gauche);
    m_liste->setModel(m_modele);
    m_liste->setToolTip(QStringLiteral("Entrée ou Espace : ajouter le produit · ↑ en haut : retour à la recherche"));
    connect(m_liste, &ListeProduits::produitChoisi, this, [this](const QModelIndex &index) {
        m_logique.ajouter(m_modele->produit(index.row()));
        actualiser();
    });
    v->addWidget(m_liste);

    m_aucunProduit = etiquetteTexte(QStringLiteral("Aucun produit trouvé."), QStringLiteral("aucunProduit"), gauche, "vide");
    m_aucunProduit->setAlignment(Qt::AlignCenter);
    v->addWidget(m_aucunProduit);
    return gauche;
}

QWidget *PagePointDeVente::construireCartePanier()
{
    m_carte = new CartePanier(this);
    // Chaque geste passe par la logique, puis la carte est redessinée.
    auto puis = [this](auto geste) {
        return [this, geste](const auto &...valeurs) {
            geste(valeurs...);
            actualiser();
        };
    };
    connect(m_carte, &CartePanier::quantiteSaisie, this,
            puis([this](const QString &id, const QString &texte) { m_logique.saisirQuantite(id, texte); }));
    connect(m_carte, &CartePanier::quantiteQuittee, this, puis([this](const QString &id) { m_logique.quitterQuantite(id); }));
    connect(m_carte, &CartePanier::retrait, this, puis([this](const QString &id) { m_logique.retirer(id); }));
    connect(m_carte, &CartePanier::clientChoisi, this,
            puis([this](const std::optional<QString> &id) { m_logique.choisirClient(id); }));
    connect(m_carte, &CartePanier::modeChoisi, this, puis([this](const QString &code) { m_logique.definirMode(code); }));
    connect(m_carte, &CartePanier::acompteSaisi, this, puis([this](const QString &t) { m_logique.definirAcompte(t); }));
    connect(m_carte, &CartePanier::montantRecuSaisi, this,
            puis([this](const QString &t) { m_logique.definirMontantRecu(t); }));
    connect(m_carte, &CartePanier::creationClient, this, &PagePointDeVente::ouvrirCreationClient);
    connect(m_carte, &CartePanier::encaissement, this, [this] { encaisser(); });
    return m_carte;
}

QWidget *PagePointDeVente::construirePanneauCodeBarre()
{
    auto *panneau = new QFrame(this);
    panneau->setObjectName(QStringLiteral("panneauCodeBarre"));
    panneau->setProperty("role", "carte");
    panneau->setFixedWidth(CartePanier::largeur);
    auto *v = new QVBoxLayout(panneau);
    v->setContentsMargins(16, 14, 16, 14);
    v->setSpacing(8);
    auto *tete = new QHBoxLayout;
    tete->setSpacing(6);
    tete->addWidget(etiquetteTexte(QStringLiteral("📷"), QStringLiteral("iconeCodeBarre"), panneau));
    tete->addWidget(etiquetteTexte(QStringLiteral("Scanner un code-barres / QR"), QStringLiteral("titreCodeBarre"), panneau, "champ"), 1);
    v->addLayout(tete);

    // Le champ prend toute la largeur : son indication se lit en entier.
    auto *ligne = new QVBoxLayout;
    ligne->setSpacing(8);
    m_champCode = new QLineEdit(panneau);
    m_champCode->setObjectName(QStringLiteral("champCodeBarre"));
    m_champCode->setPlaceholderText(QStringLiteral("Douchette USB ou saisie manuelle (Entrée)"));
    m_champCode->setToolTip(QStringLiteral("La douchette est lue où que soit le curseur sur la page ; "
                                           "un code tapé ici est cherché à l’Entrée"));
    connect(m_champCode, &QLineEdit::returnPressed, this, [this] { entrerCodeBarre(m_champCode->text()); });
    ligne->addWidget(m_champCode);
    m_camera = new QPushButton(QStringLiteral("Caméra"), panneau);
    m_camera->setObjectName(QStringLiteral("boutonCamera"));
    m_camera->setProperty("variante", "secondaire");
    m_camera->setCursor(Qt::PointingHandCursor);
    connect(m_camera, &QPushButton::clicked, this, &PagePointDeVente::lancerCamera);
    ligne->addWidget(m_camera, 0, Qt::AlignLeft);
    v->addLayout(ligne);
    return panneau;
}

// Catalogue, clients et lots lus ensemble ; un échec donne une liste vide, sans message.
QCoro::Task<void> PagePointDeVente::charger()
{
    const quint64 generation = ++m_generation;
    ++m_chargements;
    auto lu = co_await ensemble(this, m_dep.api.catalogue(), m_dep.api.clients(), m_dep.api.lots());
    if (lu.pageFermee())
        co_return;
    // Un chargement plus récent a été lancé entre-temps : c'est lui qui s'applique.
    if (generation != m_generation) {
        --m_chargements;
        co_return;
    }
    auto &[catalogue, clients, lots] = lu.issues;
    QList<Medicament> produits = std::move(catalogue).valeurOu({});
    const QDate aujourdhui = m_dep.temps ? m_dep.temps->maintenant().toLocalTime().date() : QDate::currentDate();
    // Lots à prendre (les lots, du cache hors ligne, disent lequel prendre d'abord) et textes
    // pliés de tout le catalogue (50 000 produits d'une grande officine) : sur un fil de
    // travail, à partir de copies lues seulement.
    struct Prepare
    {
        QHash<QString, QString> lots;
        LogiquePointDeVente::TextesRecherche textes;
    };
    auto preparer = [produits, lots = std::move(lots).valeurOu({}), aujourdhui] {
        Prepare p;
        const QHash<QString, Lot> aPrendre = cerulia::lotsAPrendre(lots, produits, aujourdhui);
        for (auto it = aPrendre.begin(); it != aPrendre.end(); ++it)
            p.lots.insert(it.key(), texteLotAPrendre(it.value()));
        p.textes = LogiquePointDeVente::plierProduits(produits);
        return p;
    };
    auto prepare = co_await dans(this, auTravail(std::move(preparer)));
    // Ce qui ne sert plus (page partie, chargement dépassé) : 50 000 produits et lots sont
    // libérés sur un fil de travail, pas sur celui de l'interface.
    if (prepare.pageFermee() || generation != m_generation || !prepare) {
        if (!prepare.pageFermee())
            --m_chargements;
        relacherAuTravail(std::move(prepare));
        relacherAuTravail(std::move(produits));
        co_return;
    }
    --m_chargements;
    QHash<QString, QString> anciensLots = std::exchange(m_lotsAPrendre, std::move(prepare->lots));
    m_carte->definirLots(m_lotsAPrendre);
    relacherAuTravail(std::move(anciensLots));
    m_logique.definirProduits(std::move(produits), std::move(prepare->textes));
    m_logique.definirClients(std::move(clients).valeurOu({}));
    m_dejaCharge = true;
    actualiserListe();
    actualiser();
    focusRechercheSiLibre();
    Q_EMIT charge();
}

QCoro::Task<void> PagePointDeVente::entrerCodeBarre(QString saisie)
{
    const QString code = LogiquePointDeVente::nettoyerCode(saisie);
    if (code.isEmpty())
        co_return;
    m_champCode->clear();
    // Tous les produits chargés, retirés compris ; sinon le serveur.
    if (const std::optional<Medicament> local = m_logique.produitParCode(code)) {
        m_logique.ajouterParCodeBarre(*local);
        actualiser();
        co_return;
    }
    auto trouve = co_await dans(this, m_dep.api.parCodeBarre(code));
    if (trouve.pageFermee())
        co_return;
    // Quelle que soit la raison d'un échec, le code reste inconnu.
    if (trouve)
        m_logique.ajouterParCodeBarre(*trouve);
    else
        m_logique.codeBarreInconnu(code);
    actualiser();
}

namespace {

// « 3 articles » : ce que le vendeur reconnaîtra de la vente.
QString descriptionArticles(const QList<LignePanier> &lignes)
{
    qint64 n = 0;
    for (const LignePanier &l : lignes)
        n += l.qte;
    return n > 1 ? QStringLiteral("%1 articles").arg(n) : QStringLiteral("%1 article").arg(n);
}

} // namespace

QCoro::Task<void> PagePointDeVente::encaisser()
{
    const std::optional<DonneesVente> corps = m_logique.commencerVente();
    actualiser();
    if (!corps)
        co_return;
    // Le comptoir de la session et la fenêtre survivent à la page : l'issue d'une vente
    // encore en route quand le vendeur part lui parvient où qu'il soit.
    const std::shared_ptr<LogiquePointDeVente> logique = m_logiqueTenue;
    QPointer<QWidget> fenetre = window();
    const QString venteDecrite = QStringLiteral("La vente de %1 (%2)")
                                     .arg(descriptionArticles(m_logique.lignes()), formaterMontant(m_logique.total()));
    const std::optional<Montant> recu = m_logique.especesRecues();
    auto reponse = co_await dans(this, m_dep.api.creerVente(corps->versJson()));
    if (!reponse) {
        logique->venteEchouee(reponse.echec());
        if (!reponse.pageFermee()) {
            actualiser();
        } else if (fenetre) {
            // Partie de la page : le panier est gardé pour la visite suivante, et on le dit.
            afficherMessage(fenetre, venteDecrite + QStringLiteral(" n’a pas été enregistrée : ")
                                         + LogiquePointDeVente::messageEchecVente(reponse.echec())
                                         + QStringLiteral("\nSon panier vous attend au Point de vente."));
        }
        co_return;
    }
    logique->venteEnregistree(*reponse);
    if (reponse.pageFermee())
        co_return;
    actualiser();

    // La facture : lue avec l'id de la réponse ; un échec n'affiche rien.
    if (!reponse->id.isEmpty()) {
        auto lue = co_await dans(this, m_dep.api.vente(reponse->id));
        if (lue.pageFermee())
            co_return;
        if (lue) {
            Vente facture = *lue;
            completerDosages(facture, m_logique.produits());
            if (recu && facture.modePaiement == QLatin1String("ESPECES"))
                facture.montantRecu = recu;
            m_facture->ouvrir(facture);
        }
    }
    // Vente faite : la recherche reprend le focus (le bouton « Encaisser » l'avait), sauf
    // sous la facture ouverte, qui le rendra à sa fermeture.
    if (!boiteOuverte())
        m_recherche->setFocus(Qt::OtherFocusReason);
    co_await charger();
}

QCoro::Task<void> PagePointDeVente::enregistrerClient()
{
    const std::optional<DonneesClient> donnees = m_logique.commencerCreationClient();
    actualiser();
    if (!donnees)
        co_return;
    auto cree = co_await dans(this, m_dep.api.creerClient(donnees->versJson()));
    if (cree.pageFermee())
        co_return;
    if (cree) {
        m_logique.clientCree(*cree);
        fermerCreationClient();
    } else {
        m_logique.creationClientEchouee(cree.message(QStringLiteral("Création impossible.")));
    }
    // La boîte reste ouverte sur l'échec : son voile couvre la ligne rouge, qu'elle répète.
    if (m_formulaire)
        m_formulaire->definirErreur(m_logique.erreur());
    actualiser();
}

void PagePointDeVente::lancerCamera()
{
    // Chaque clic a sa propre lecture, détruite quand elle se termine.
    // Sans détection, aucune caméra n'est ouverte : la lecture dit seulement pourquoi.
    std::unique_ptr<SourceImages> source;
    if (m_dep.decodageDisponible)
        source = m_dep.sourceCamera ? m_dep.sourceCamera() : std::make_unique<SourceCamera>();
    auto *lecteur = new LecteurCamera(std::move(source), m_dep.decodageDisponible, m_dep.delaiCamera, this);
    lecteur->setObjectName(QStringLiteral("lecteurCamera"));
    connect(lecteur, &LecteurCamera::codeLu, this, [this](const QString &code) { entrerCodeBarre(code); });
    connect(lecteur, &LecteurCamera::erreur, this, [this](const QString &message) {
        m_logique.definirErreur(message);
        actualiser();
    });
    connect(lecteur, &LecteurCamera::termine, lecteur, &QObject::deleteLater);
    lecteur->demarrer();
}

void PagePointDeVente::ouvrirCreationClient(const QString &texte)
{
    m_logique.ouvrirCreationClient(texte);
    if (!m_dialogueClient) {
        m_dialogueClient = new Modale(this);
        m_dialogueClient->setTitre(QStringLiteral("Nouveau client"));
        m_dialogueClient->onClose = [this] { fermerCreationClient(); };
    }
    m_formulaire = new VueFormulaireClient(m_logique.formulaireClient(), false, QStringLiteral("Enregistrer et continuer"));
    connect(m_formulaire, &VueFormulaireClient::saisie, this, [this](const FormulaireClient &f) {
        m_logique.formulaireClient() = f;
        actualiser();
    });
    connect(m_formulaire, &VueFormulaireClient::enregistrement, this, [this] { enregistrerClient(); });
    m_dialogueClient->setContenu(m_formulaire);
    m_dialogueClient->setOpen(true);
    m_formulaire->champNom()->setFocus();
    actualiser();
}

void PagePointDeVente::fermerCreationClient()
{
    m_logique.fermerCreationClient();
    if (m_dialogueClient) {
        m_dialogueClient->setOpen(false);
        // Différé : la fermeture peut venir d'un bouton de la boîte.
        m_dialogueClient->deleteLater();
        m_dialogueClient = nullptr;
        m_formulaire = nullptr;
    }
}

void PagePointDeVente::suivreConnexion()
{
    // La vente hors ligne partie avec la file : son annonce disparaît.
    if (m_dep.synchro.pending() == 0 && !m_dep.synchro.offline() && m_logique.info()) {
        m_logique.fileVidee();
        actualiser();
    }
    // Seul un changement du drapeau « offline » fait relire la page.
    const bool horsLigne = m_dep.synchro.offline();
    if (horsLigne == m_horsLigne)
        return;
    m_horsLigne = horsLigne;
    charger();
}

void PagePointDeVente::actualiserListe()
{
    m_modele->actualiser();
    const bool vide = m_modele->rowCount() == 0;
    // La liste cachée garderait le focus pour le passer au suivant (le choix du client, qui s'ouvrirait).
    if (vide && m_liste->hasFocus())
        m_recherche->setFocus();
    if (m_liste->isHidden() != vide)
        m_liste->setVisible(!vide);
    // Avant la première lecture, la liste vide dit qu'elle charge, pas qu'il n'y a rien.
    const QString texteVide = m_dejaCharge ? QStringLiteral("Aucun produit trouvé.") : QStringLiteral("Chargement…");
    if (m_aucunProduit->text() != texteVide)
        m_aucunProduit->setText(texteVide);
    if (m_aucunProduit->isHidden() == vide)
        m_aucunProduit->setVisible(vide);
    ajusterHauteurListe();
}

void PagePointDeVente::ajusterHauteurListe()
{
    // La liste prend la hauteur de ses entrées, au plus 65 % de la fenêtre, puis défile.
    const int plafond = std::max(ListeProduits::hauteurEntree * 3, window()->height() * 65 / 100);
    const int contenu = m_modele->rowCount() * ListeProduits::hauteurEntree + 2 * m_liste->frameWidth();
    m_liste->setFixedHeight(std::min(contenu, plafond));
}

void PagePointDeVente::actualiser()
{
    m_carte->actualiser(m_logique);
    if (m_formulaire)
        m_formulaire->definirEnregistrable(m_logique.peutEnregistrerClient());
}

void PagePointDeVente::resizeEvent(QResizeEvent *evenement)
{
    QWidget::resizeEvent(evenement);
    const auto sens = width() >= largeurDeuxColonnes ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (m_colonnes->direction() != sens)
        m_colonnes->setDirection(sens);
    // La hauteur de la liste suit celle de la fenêtre.
    if (m_fenetreSuivie != window()) {
        if (m_fenetreSuivie)
            m_fenetreSuivie->removeEventFilter(this);
        m_fenetreSuivie = window();
        if (m_fenetreSuivie != this)
            m_fenetreSuivie->installEventFilter(this);
    }
    ajusterHauteurListe();
}

} // namespace cerulia
