#include "ui/orders/page_commande.h"

#include "core/api/api.h"
#include "core/session/offline_provider.h"
#include "core/temps.h"
#include "core/transport/echange.h"
#include "core/transport/erreurs.h"
#include "ui/widgets/disposition_centree.h"
#include "ui/widgets/etiquette.h"
#include "ui/widgets/formats.h"
#include "ui/widgets/nom_produit.h"
#include "ui/frame/routeur.h"
#include "ui/orders/confirmation_refus.h"
#include "ui/orders/liste_devis.h"
#include "ui/orders/visionneuse_ordonnance.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkRequest>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

#include <chrono>

namespace cerulia {

namespace {

constexpr int largeurColonne = 760; // une colonne étroite, lisible d'un coup d'œil

QFrame *panneau(const QString &nom, QWidget *parent, const char *ton = nullptr)
{
    auto *p = new QFrame(parent);
    p->setObjectName(nom);
    p->setProperty("role", "carte");
    if (ton)
        p->setProperty("ton", ton);
    auto *v = new QVBoxLayout(p);
    v->setContentsMargins(16, 14, 16, 14);
    v->setSpacing(8);
    return p;
}

QLabel *note(const QString &texte, const QString &nom, QWidget *parent)
{
    auto *l = etiquetteTexte(texte, nom, parent, "discret");
    l->setWordWrap(true);
    return l;
}

void viderDisposition(QLayout *disposition)
{
    while (QLayoutItem *item = disposition->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // Le widget peut être celui qui émet (un champ de quantité vidé) : détaché
            // tout de suite, détruit plus tard.
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        else if (QLayout *l = item->layout())
            viderDisposition(l);
        delete item;
    }
}

std::optional<QString> messageDe(const std::exception_ptr &erreur)
{
    try {
        std::rethrow_exception(erreur);
    } catch (const ErreurApi &e) {
        if (!e.message.isEmpty())
            return e.message;
    } catch (...) {
    }
    return std::nullopt;
}

} // namespace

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
    auto *c = new QVBoxLayout(m_contenu);
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(12);
    auto *retour = new QPushButton(QStringLiteral("← Retour aux commandes"), m_contenu);
    retour->setObjectName(QStringLiteral("retourCommandes"));
    retour->setProperty("variante", "lien");
    retour->setCursor(Qt::PointingHandCursor);
    connect(retour, &QPushButton::clicked, this, [this] { m_dep.routeur.naviguer(QStringLiteral("/commandes")); });
    m_retour = retour;
    c->addWidget(retour, 0, Qt::AlignLeft);
    m_titre = etiquetteTexte(QString(), QStringLiteral("titreCommande"), m_contenu, "titre");
    c->addWidget(m_titre);
    m_message = etiquetteTexte(QString(), QStringLiteral("messageCommande"), m_contenu, "erreur");
    m_message->setWordWrap(true);
    c->addWidget(m_message);
    c->addWidget(construireArticles());
    c->addWidget(construireRoutage());
    c->addWidget(construireChiffrage());
    c->addWidget(construireOrdonnance());
    c->addWidget(construireLivraison());
    c->addWidget(construireTraitement());
    v->addWidget(m_contenu);
    v->addStretch(1);
    m_contenu->hide();

    charger();
}

PageCommande::~PageCommande()
{
    // La visionneuse est une fenêtre à part : elle part avec la page, et l'ordonnance avec.
    delete m_visionneuse;
}

QWidget *PageCommande::construireArticles()
{
    QFrame *p = panneau(QStringLiteral("panneauArticles"), m_contenu);
    auto *v = static_cast<QVBoxLayout *>(p->layout());
    v->addWidget(etiquetteTexte(QStringLiteral("Articles"), QStringLiteral("titreArticles"), p, "sousTitre"));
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
    QFrame *p = panneau(QStringLiteral("panneauRoutage"), m_contenu, "marque");
    m_panneauRoutage = p;
    auto *v = static_cast<QVBoxLayout *>(p->layout());
    v->addWidget(etiquetteTexte(QStringLiteral("📍 Commande envoyée par le système"), QStringLiteral("titreRoutage"), p, "sousTitre"));
    v->addWidget(note(QStringLiteral("Un patient proche a commandé ces produits. Confirmez votre disponibilité, sinon la commande "
                                     "sera automatiquement redirigée vers une autre pharmacie."),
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
        const QString id = m_id;
        Api *api = &m_dep.api;
        agir([api, id] { return api->confirmerCommande(id); }, QStringLiteral("Confirmation impossible."), true);
    });
    connect(m_refuser, &QPushButton::clicked, this, &PageCommande::refuserRoutage);
    return p;
}

QWidget *PageCommande::construireChiffrage()
{
    QFrame *p = panneau(QStringLiteral("panneauChiffrage"), m_contenu, "ambre");
    m_panneauChiffrage = p;
    auto *v = static_cast<QVBoxLayout *>(p->layout());
    v->addWidget(etiquetteTexte(QStringLiteral("Saisir les produits de l’ordonnance"), QStringLiteral("titreChiffrage"), p, "sousTitre"));
    v->addWidget(note(QStringLiteral("Lisez l’ordonnance, ajoutez les médicaments prescrits puis chiffrez la commande. "
                                     "Le patient sera invité à payer."),
                      QStringLiteral("noteChiffrage"), p));
    m_recherche = new QLineEdit(p);
    m_recherche->setObjectName(QStringLiteral("rechercheDevis"));
    m_recherche->setPlaceholderText(QStringLiteral("Rechercher un médicament…"));
    m_recherche->setClearButtonEnabled(true);
    connect(m_recherche, &QLineEdit::textChanged, this, [this](const QString &texte) {
        m_logique.definirRecherche(texte);
        actualiserProduits();
    });
    v->addWidget(m_recherche);

    // Un modèle et une vue : avec 10 000 produits, une frappe ne refait que le filtre et
    // les quelques rangées visibles.
    m_modeleProduits = new ModeleProduitsDevis(m_logique, this);
    m_listeProduits = new ListeProduitsDevis(p);
    m_listeProduits->setModel(m_modeleProduits);
    m_listeProduits->setFixedHeight(220);
    m_listeProduits->setAccessibleName(QStringLiteral("Produits du catalogue"));
    connect(m_listeProduits, &ListeProduitsDevis::produitChoisi, this, &PageCommande::choisirProduit);
    v->addWidget(m_listeProduits);
    m_aucunProduit = etiquetteTexte(QString(), QStringLiteral("aucunProduitDevis"), p, "discret");
    m_aucunProduit->setWordWrap(true);
    m_aucunProduit->hide();
    v->addWidget(m_aucunProduit);
    // Entrée dans la recherche : le premier produit offert, comme au comptoir.
    connect(m_recherche, &QLineEdit::returnPressed, this, [this] {
        if (!m_logique.indicesOfferts().isEmpty())
            choisirProduit(m_logique.produitActif(m_logique.indicesOfferts().first()).id);
    });

    m_boiteSelection = new QFrame(p);
    m_boiteSelection->setObjectName(QStringLiteral("selectionDevis"));
    m_boiteSelection->setProperty("role", "carte");
    auto *vs = new QVBoxLayout(m_boiteSelection);
    vs->setContentsMargins(12, 10, 12, 10);
    m_lignesSelection = new QVBoxLayout;
    m_lignesSelection->setSpacing(4);
    vs->addLayout(m_lignesSelection);
    m_messageDevis = etiquetteTexte(QString(), QStringLiteral("messageDevis"), m_boiteSelection, "erreur");
    m_messageDevis->setWordWrap(true);
    m_messageDevis->hide();
    vs->addWidget(m_messageDevis);
    auto *total = new QHBoxLayout;
    total->addWidget(etiquetteTexte(QStringLiteral("Total"), QStringLiteral("libelleTotalDevis"), m_boiteSelection, "fort"));
    m_totalDevis = etiquetteTexte(QString(), QStringLiteral("totalDevis"), m_boiteSelection, "fort");
    m_totalDevis->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    total->addWidget(m_totalDevis, 1);
    vs->addLayout(total);
    v->addWidget(m_boiteSelection);

    m_chiffrer = new QPushButton(QStringLiteral("Chiffrer et envoyer au patient"), p);
    m_chiffrer->setObjectName(QStringLiteral("chiffrer"));
    connect(m_chiffrer, &QPushButton::clicked, this, [this] {
        const QString id = m_id;
        Api *api = &m_dep.api;
        const QList<LigneQuantite> lignes = m_logique.lignesDevis();
        agir([api, id, lignes] { return api->definirLignes(id, lignes); }, QStringLiteral("Enregistrement impossible."), true);
    });
    v->addWidget(m_chiffrer, 0, Qt::AlignLeft);
    return p;
}

QWidget *PageCommande::construireOrdonnance()
{
    QFrame *p = panneau(QStringLiteral("panneauOrdonnance"), m_contenu);
    m_panneauOrdonnance = p;
    auto *v = static_cast<QVBoxLayout *>(p->layout());
    v->addWidget(etiquetteTexte(QStringLiteral("Ordonnance"), QStringLiteral("titreOrdonnance"), p, "sousTitre"));
    v->addWidget(note(QStringLiteral("Contrôle humain obligatoire avant préparation (document chiffré, accès journalisé)."),
                      QStringLiteral("noteOrdonnance"), p));
    m_consulter = new QPushButton(QStringLiteral("Consulter l’ordonnance"), p);
    m_consulter->setObjectName(QStringLiteral("consulterOrdonnance"));
    m_consulter->setProperty("variante", "secondaire");
    connect(m_consulter, &QPushButton::clicked, this, [this] { telechargerOrdonnance(); });
    v->addWidget(m_consulter, 0, Qt::AlignLeft);
    m_ouvrir = new QPushButton(QStringLiteral("Ouvrir l’ordonnance téléchargée"), p);
    m_ouvrir->setObjectName(QStringLiteral("ouvrirOrdonnance"));
    m_ouvrir->setProperty("variante", "lien");
    m_ouvrir->setCursor(Qt::PointingHandCursor);
    connect(m_ouvrir, &QPushButton::clicked, this, &PageCommande::ouvrirOrdonnance);
    v->addWidget(m_ouvrir, 0, Qt::AlignLeft);
    return p;
}

QWidget *PageCommande::construireLivraison()
{
    QFrame *p = panneau(QStringLiteral("panneauLivraison"), m_contenu);
    m_panneauLivraison = p;
    auto *v = static_cast<QVBoxLayout *>(p->layout());
    v->addWidget(etiquetteTexte(QStringLiteral("Livraison"), QStringLiteral("titreLivraison"), p, "sousTitre"));
    v->addWidget(note(QStringLiteral("Confiez la commande à un livreur du réseau mutualisé."), QStringLiteral("noteLivraison"), p));
    auto *ligne = new QHBoxLayout;
    m_choixLivreur = new QComboBox(p);
    m_choixLivreur->setObjectName(QStringLiteral("choixLivreur"));
    m_choixLivreur->addItem(QStringLiteral("Choisir un livreur…"), QString());
    connect(m_choixLivreur, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_logique.choisirLivreur(m_choixLivreur->itemData(index).toString());
        actualiser();
    });
    ligne->addWidget(m_choixLivreur, 1);
    m_confier = new QPushButton(QStringLiteral("Confier au livreur"), p);
    m_confier->setObjectName(QStringLiteral("confierLivreur"));
    connect(m_confier, &QPushButton::clicked, this, [this] {
        const QString id = m_id;
        const QString livreur = m_logique.livreurChoisi();
        Api *api = &m_dep.api;
        agir([api, id, livreur] { return api->assignerLivreur(id, livreur); }, QStringLiteral("Assignation impossible."), true);
    });
    ligne->addWidget(m_confier);
    v->addLayout(ligne);
    return p;
}

QWidget *PageCommande::construireTraitement()
{
    QFrame *p = panneau(QStringLiteral("panneauTraitement"), m_contenu);
    auto *v = static_cast<QVBoxLayout *>(p->layout());
    v->addWidget(etiquetteTexte(QStringLiteral("Traitement"), QStringLiteral("titreTraitement"), p, "sousTitre"));
    m_statut = etiquetteTexte(QString(), QStringLiteral("statutBrut"), p);
    v->addWidget(m_statut);
    m_actions = new QVBoxLayout;
    m_actions->setSpacing(6);
    v->addLayout(m_actions);
    m_aucuneAction = etiquetteTexte(QStringLiteral("Aucune action disponible."), QStringLiteral("aucuneAction"), p, "discret");
    v->addWidget(m_aucuneAction);
    return p;
}

// --- Serveur ---------------------------------------------------------------------------

QCoro::Task<void> PageCommande::charger()
{
    QPointer<PageCommande> vivante(this);
    ++m_lectures;
    std::optional<Commande> lue;
    std::exception_ptr erreur;
    try {
        lue = co_await m_dep.api.commande(m_id);
    } catch (...) {
        erreur = std::current_exception();
    }
    if (!vivante)
        co_return;
    --m_lectures;
    if (lue)
        m_logique.commandeLue(std::move(*lue));
    else
        m_logique.lectureEchouee(messageDe(erreur));
    actualiser();
    Q_EMIT charge();
    if (!lue)
        co_return;
    // Livreurs et catalogue arrivent après la commande, sans bloquer la page.
    if (m_logique.doitLireLivreurs())
        lireLivreurs();
    if (m_logique.doitLireCatalogue())
        lireCatalogue();
}

QCoro::Task<void> PageCommande::lireLivreurs()
{
    QPointer<PageCommande> vivante(this);
    QList<Livreur> livreurs;
    try {
        livreurs = co_await m_dep.api.livreurs();
    } catch (...) {
        // Sans la liste, aucun livreur n'est proposé : pas de message.
    }
    if (!vivante)
        co_return;
    m_logique.definirLivreurs(std::move(livreurs));
    const QString choisi = m_logique.livreurChoisi();
    QSignalBlocker bloque(m_choixLivreur);
    m_choixLivreur->clear();
    m_choixLivreur->addItem(QStringLiteral("Choisir un livreur…"), QString());
    for (const Livreur &l : m_logique.livreurs())
        m_choixLivreur->addItem(LogiqueCommande::nomLivreur(l), l.id);
    // Le livreur choisi reste choisi d'une lecture à l'autre, tant qu'il est proposé.
    const int index = m_choixLivreur->findData(choisi);
    m_choixLivreur->setCurrentIndex(index < 0 ? 0 : index);
    m_logique.choisirLivreur(index < 0 ? QString() : choisi);
    actualiser();
}

QCoro::Task<void> PageCommande::lireCatalogue()
{
    QPointer<PageCommande> vivante(this);
    QList<Medicament> produits;
    try {
        produits = co_await m_dep.api.catalogue();
    } catch (...) {
    }
    if (!vivante)
        co_return;
    m_logique.definirProduits(std::move(produits));
    actualiserProduits();
    actualiser(); // les lignes prennent le dosage du catalogue
}

QCoro::Task<void> PageCommande::agir(std::function<QCoro::Task<void>()> appel, QString repli, bool relire)
{
    if (!m_logique.commencerAction())
        co_return;
    actualiser();
    QPointer<PageCommande> vivante(this);
    std::exception_ptr erreur;
    try {
        co_await appel();
    } catch (...) {
        erreur = std::current_exception();
    }
    if (!vivante)
        co_return;
    if (erreur) {
        m_logique.actionEchouee(messageDe(erreur), repli);
        m_logique.actionTerminee();
        actualiser();
        montrerMessage();
        Q_EMIT actionFinie();
        co_return;
    } else if (!relire) {
        // La commande routée refusée quitte l'officine : retour à la liste (la page part).
        m_logique.actionTerminee();
        m_dep.routeur.naviguer(QStringLiteral("/commandes"));
        co_return;
    } else {
        m_logique.viderSelection(); // le devis envoyé est celui que le serveur renverra
        co_await charger();
        if (!vivante)
            co_return;
    }
    m_logique.actionTerminee();
    actualiser();
    Q_EMIT actionFinie();
}

QCoro::Task<void> PageCommande::telechargerOrdonnance()
{
    const std::optional<Commande> &commande = m_logique.commande();
    // Un seul téléchargement à la fois : un second clic n'en lance pas un autre.
    if (m_telechargement || !commande || !commande->ordonnanceId)
        co_return;
    m_logique.definirMessage(QString());
    if (m_dep.synchro.offline()) {
        m_logique.definirMessage(QStringLiteral("Ordonnance indisponible."));
        actualiser();
        Q_EMIT telechargementFini();
        co_return;
    }
    m_telechargement = true;
    actualiser();
    QPointer<PageCommande> vivante(this);

    QNetworkRequest requete{QUrl(m_dep.api.ordonnanceUrl(*commande->ordonnanceId))};
    // Document médical : jamais de copie dans un cache.
    requete.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    requete.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    if (m_dep.jetonAcces) {
        if (const std::optional<QString> jeton = m_dep.jetonAcces())
            requete.setRawHeader("Authorization", "Bearer " + jeton->toUtf8());
    }
    // L'échange ne suit aucune redirection : le jeton ne part jamais vers un autre hôte.
    const ResultatEchange reponse =
        co_await echangerHttp(m_dep.reseau, requete, QByteArrayLiteral("GET"), std::nullopt, m_dep.delaiOrdonnanceMs,
                              nullptr, m_dep.plafondOrdonnance);
    if (!vivante)
        co_return;
    m_telechargement = false;
    if (reponse.tropGros)
        m_logique.definirMessage(QStringLiteral("Ordonnance trop volumineuse : elle n’est pas affichée."));
    else if (!reponse.repondu)
        m_logique.definirMessage(QStringLiteral("Ordonnance indisponible."));
    else if (reponse.status < 200 || reponse.status > 299)
        m_logique.definirMessage(QStringLiteral("Téléchargement impossible."));
    else if (reconnaitreDocument(reponse.corps) == GenreDocument::Inconnu)
        // Abîmé en route le plus souvent : rien n'est gardé, le bouton reste pour réessayer.
        m_logique.definirMessage(QStringLiteral("L’ordonnance reçue n’a pas pu être lue (fichier abîmé ou incomplet). "
                                                "Téléchargez-la de nouveau."));
    else
        m_ordonnance = reponse.corps;
    actualiser();
    if (!m_logique.message().isEmpty())
        montrerMessage();
    Q_EMIT telechargementFini();
}

void PageCommande::ouvrirOrdonnance()
{
    if (m_ordonnance.isEmpty())
        return;
    if (!m_visionneuse) {
        const Commande &c = *m_logique.commande();
        m_visionneuse = new VisionneuseOrdonnance(
            m_ordonnance, QStringLiteral("Ordonnance — commande du %1").arg(formaterDate(c.createdAt)), this);
        m_visionneuse->setObjectName(QStringLiteral("visionneuseOrdonnance"));
        connect(m_visionneuse, &VisionneuseOrdonnance::retelechargementDemande, this, &PageCommande::retelechargerOrdonnance);
    }
    m_visionneuse->show();
    m_visionneuse->raise();
    m_visionneuse->activateWindow();
}

void PageCommande::retelechargerOrdonnance()
{
    if (m_visionneuse)
        m_visionneuse->close();
    m_ordonnance.clear();
    actualiser();
    telechargerOrdonnance();
}

void PageCommande::refuserRoutage()
{
    if (m_logique.occupe() || m_routageExpire)
        return;
    // L'API du routage ne porte aucun motif : simple confirmation.
    QPointer<PageCommande> vivante(this);
    demanderRefus(this,
                  {QStringLiteral("Refuser cette commande ? Elle sera redirigée vers une autre pharmacie et quittera "
                                  "votre officine ; ce choix ne peut pas être annulé."),
                   QStringLiteral("Refuser (rediriger)"), false},
                  [vivante](std::optional<QString> motif) {
                      if (!vivante)
                          return;
                      if (!motif) {
                          vivante->m_refuser->setFocus();
                          return;
                      }
                      const QString id = vivante->m_id;
                      Api *api = &vivante->m_dep.api;
                      vivante->agir([api, id] { return api->refuserCommande(id); }, QStringLiteral("Action impossible."), false);
                  });
}

void PageCommande::demanderTransition(const ActionStatut &action)
{
    if (m_logique.occupe())
        return;
    const QString id = m_id;
    const QString cible = action.cible;
    Api *api = &m_dep.api;
    if (!action.danger) {
        agir([api, id, cible] { return api->transition(id, cible); }, QStringLiteral("Action impossible."), true);
        return;
    }
    // Un refus d'ordonnance est définitif et le patient perd sa commande : il se confirme,
    // avec un motif facultatif que le serveur garde (« commentaire »).
    QPointer<PageCommande> vivante(this);
    const QString libelle = action.libelle;
    demanderRefus(this,
                  {QStringLiteral("%1 ? Le patient perd sa commande et ce refus ne peut pas être annulé.").arg(libelle),
                   libelle, true},
                  [vivante, api, id, cible](std::optional<QString> motif) {
                      if (!vivante)
                          return;
                      if (!motif) {
                          if (QPushButton *b = vivante->findChild<QPushButton *>(QStringLiteral("action_") + cible))
                              b->setFocus();
                          return;
                      }
                      const QString commentaire = *motif;
                      vivante->agir([api, id, cible, commentaire] { return api->transition(id, cible, commentaire); },
                                    QStringLiteral("Action impossible."), true);
                  });
}

void PageCommande::choisirProduit(const QString &id)
{
    m_logique.ajouterProduit(id);
    actualiserSelection();
}

void PageCommande::montrerMessage()
{
    if (m_logique.message().isEmpty())
        return;
    // La page vit dans la zone défilante du cadre : le message y est amené en vue.
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *defilement = qobject_cast<QScrollArea *>(w)) {
            defilement->ensureWidgetVisible(m_message, 0, 40);
            break;
        }
}

void PageCommande::ordonnerTabulation()
{
    // Les produits, les lignes du devis et les boutons de statut naissent après la
    // lecture : sans cela ils finiraient au bout de la chaîne, après les boutons de statut.
    QList<QWidget *> ordre{m_retour, m_confirmer, m_refuser, m_recherche, m_listeProduits};
    ordre += m_focalisablesSelection;
    ordre << m_chiffrer << m_consulter << m_ouvrir << m_choixLivreur << m_confier;
    for (QPushButton *b : std::as_const(m_boutonsActions))
        ordre << b;
    for (qsizetype i = 1; i < ordre.size(); ++i)
        QWidget::setTabOrder(ordre[i - 1], ordre[i]);
}

// --- Affichage -------------------------------------------------------------------------

void PageCommande::actualiser()
{
    const std::optional<Commande> &commande = m_logique.commande();
    const bool occupe = m_logique.occupe();
    if (!commande) {
        m_avant->setText(m_logique.message().isEmpty() ? QStringLiteral("Chargement…") : m_logique.message());
        m_avant->setProperty("role", m_logique.message().isEmpty() ? "vide" : "erreur");
        m_avant->style()->unpolish(m_avant);
        m_avant->style()->polish(m_avant);
        return;
    }
    m_avant->hide();
    m_contenu->show();
    m_titre->setText(QStringLiteral("Commande · ") + formaterMontant(commande->montantTotal));
    m_message->setText(m_logique.message());
    m_message->setVisible(!m_logique.message().isEmpty());

    viderDisposition(m_lignes);
    for (const LigneCommande &l : commande->lignes) {
        auto *ligne = new QHBoxLayout;
        auto *libelle = etiquetteTexte(QStringLiteral("%1 × %2").arg(m_logique.libelleLigne(l)).arg(l.quantite), QStringLiteral("ligneArticle"),
                                       m_contenu);
        libelle->setWordWrap(true);
        ligne->addWidget(libelle, 1);
        auto *montant = etiquetteTexte(formaterMontant(l.prix * l.quantite), QStringLiteral("montantArticle"), m_contenu);
        montant->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        ligne->addWidget(montant);
        m_lignes->addLayout(ligne);
    }
    m_remise->setText(commande->estLivraison() ? QStringLiteral("Livraison — ") + commande->adresse.value_or(QString())
                                               : QStringLiteral("Retrait en pharmacie"));
    m_patient->setText(commande->patientNom ? QStringLiteral("Patient : ") + *commande->patientNom : QString());
    m_patient->setVisible(commande->patientNom.has_value());
    m_livreurAssigne->setText(commande->livreurNom ? QStringLiteral("Livreur : ") + *commande->livreurNom : QString());
    m_livreurAssigne->setVisible(commande->livreurNom.has_value());

    m_panneauRoutage->setVisible(m_logique.afficheRoutage());
    if (m_logique.afficheRoutage()) {
        if (!m_minuteur->actif())
            m_minuteur->demarrer(std::chrono::seconds(1));
    } else {
        m_minuteur->arreter();
    }
    actualiserTempsRestant();

    m_panneauChiffrage->setVisible(m_logique.afficheChiffrage());
    actualiserSelection();

    m_panneauOrdonnance->setVisible(m_logique.afficheOrdonnance());
    m_consulter->setVisible(m_ordonnance.isEmpty());
    m_consulter->setEnabled(!m_telechargement);
    m_ouvrir->setVisible(!m_ordonnance.isEmpty());

    m_panneauLivraison->setVisible(m_logique.afficheLivraison());
    m_choixLivreur->setEnabled(!occupe);
    m_confier->setEnabled(m_logique.peutConfierLivreur());

    m_statut->setText(QStringLiteral("Statut : ") + commande->status);
    actualiserActions();
    ordonnerTabulation();
}

void PageCommande::actualiserTempsRestant()
{
    const QDateTime maintenant = m_dep.temps->maintenant();
    m_tempsRestant->setText(m_logique.texteTempsRestant(maintenant));
    m_tempsRestant->setVisible(!m_tempsRestant->text().isEmpty());
    // Échéance passée : le serveur a redirigé la commande, ni confirmer ni refuser n'ont
    // plus de sens (« Commande introuvable. » sinon).
    m_routageExpire = m_logique.routageExpire(maintenant);
    m_tempsRestant->setProperty("role", m_routageExpire ? "erreur" : "champ");
    m_tempsRestant->style()->unpolish(m_tempsRestant);
    m_tempsRestant->style()->polish(m_tempsRestant);
    m_confirmer->setEnabled(!m_logique.occupe() && !m_routageExpire);
    m_refuser->setEnabled(!m_logique.occupe() && !m_routageExpire);
}

void PageCommande::actualiserActions()
{
    const QList<ActionStatut> actions = m_logique.actions();
    bool memes = actions.size() == m_boutonsActions.size();
    for (qsizetype i = 0; memes && i < actions.size(); ++i)
        memes = m_boutonsActions[i]->property("cible").toString() == actions[i].cible;
    if (!memes) {
        viderDisposition(m_actions);
        m_boutonsActions.clear();
        for (const ActionStatut &a : actions) {
            auto *b = new QPushButton(a.libelle, m_contenu);
            b->setObjectName(QStringLiteral("action_") + a.cible);
            b->setProperty("cible", a.cible);
            if (a.danger)
                b->setProperty("variante", "danger");
            connect(b, &QPushButton::clicked, this, [this, a] { demanderTransition(a); });
            m_actions->addWidget(b, 0, Qt::AlignLeft);
            m_boutonsActions.append(b);
        }
    }
    for (QPushButton *b : std::as_const(m_boutonsActions))
        b->setEnabled(!m_logique.occupe());
    m_aucuneAction->setVisible(actions.isEmpty());
}

void PageCommande::actualiserProduits()
{
    m_modeleProduits->actualiser();
    const bool vide = m_logique.indicesOfferts().isEmpty();
    if (vide && m_logique.nombreProduitsActifs() > 0)
        m_aucunProduit->setText(QStringLiteral("Aucun médicament ne correspond à « %1 ».").arg(m_logique.recherche().trimmed()));
    else if (vide)
        m_aucunProduit->setText(QStringLiteral("Aucun médicament actif au catalogue."));
    m_aucunProduit->setVisible(vide);
}

void PageCommande::actualiserSelection()
{
    const QList<LogiqueCommande::Choix> &selection = m_logique.selection();
    QStringList ids;
    for (const LogiqueCommande::Choix &c : selection)
        ids << c.produit.id;
    // La boîte n'est rebâtie que si les produits changent : le champ en saisie garde le focus.
    if (ids != m_idsSelection) {
        // Où était le focus dans le devis : il y reste quand une ligne part (sans quoi il
        // sauterait au bout de la page, sur « Passer hors ligne »).
        QWidget *focus = QApplication::focusWidget();
        const qsizetype rangFocus = m_focalisablesSelection.indexOf(focus);
        const QString produitFocus = rangFocus >= 0 ? focus->property("produit").toString() : QString();
        const bool champFocus = rangFocus >= 0 && qobject_cast<QLineEdit *>(focus);
        viderDisposition(m_lignesSelection);
        m_montantsSelection.clear();
        m_champsSelection.clear();
        m_focalisablesSelection.clear();
        QHash<QString, QPushButton *> retraits;
        for (const LogiqueCommande::Choix &c : selection) {
            auto *ligne = new QHBoxLayout;
            auto *libelle = etiquetteTexte(libelleEtDosage(c.produit), QStringLiteral("libelleDevis"), m_boiteSelection);
            libelle->setWordWrap(true);
            ligne->addWidget(libelle, 1);
            auto *champ = new QLineEdit(m_boiteSelection);
            champ->setObjectName(QStringLiteral("quantiteDevis_") + c.produit.id);
            champ->setProperty("produit", c.produit.id);
            champ->setAccessibleName(QStringLiteral("Quantité de ") + libelleEtDosage(c.produit));
            champ->setInputMethodHints(Qt::ImhDigitsOnly);
            champ->setFixedWidth(72);
            champ->setAlignment(Qt::AlignRight);
            const QString id = c.produit.id;
            connect(champ, &QLineEdit::textEdited, this, [this, id](const QString &texte) {
                m_logique.saisirQuantite(id, texte);
                m_champEnSaisie = id;
                actualiserSelection();
                m_champEnSaisie.clear();
            });
            connect(champ, &QLineEdit::editingFinished, this, [this, id, champ] {
                m_logique.quitterQuantite(id, champ->text());
                actualiserSelection();
            });
            ligne->addWidget(champ);
            auto *montant = etiquetteTexte(QString(), QStringLiteral("montantDevis"), m_boiteSelection);
            montant->setMinimumWidth(110);
            montant->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            ligne->addWidget(montant);
            auto *retirer = new QPushButton(QStringLiteral("✕"), m_boiteSelection);
            retirer->setObjectName(QStringLiteral("retirerDevis_") + c.produit.id);
            retirer->setProperty("variante", "retirer");
            retirer->setProperty("produit", c.produit.id);
            retirer->setAccessibleName(QStringLiteral("Retirer ") + libelleEtDosage(c.produit));
            retirer->setToolTip(QStringLiteral("Retirer du devis"));
            connect(retirer, &QPushButton::clicked, this, [this, id] {
                m_logique.retirerProduit(id);
                actualiserSelection();
            });
            ligne->addWidget(retirer);
            m_lignesSelection->addLayout(ligne);
            m_montantsSelection.insert(id, montant);
            m_champsSelection.insert(id, champ);
            retraits.insert(id, retirer);
            m_focalisablesSelection << champ << retirer;
            // Montrés tout de suite : le focus peut y revenir dans ce même appel.
            for (QWidget *w : {static_cast<QWidget *>(libelle), static_cast<QWidget *>(champ), static_cast<QWidget *>(montant),
                               static_cast<QWidget *>(retirer)})
                w->show();
        }
        m_idsSelection = ids;
        ordonnerTabulation();
        if (rangFocus >= 0) {
            QWidget *cible = nullptr;
            if (ids.contains(produitFocus))
                cible = champFocus ? static_cast<QWidget *>(m_champsSelection.value(produitFocus)) : retraits.value(produitFocus);
            else if (!m_focalisablesSelection.isEmpty())
                // La ligne est partie : la suivante, ou la dernière.
                cible = m_focalisablesSelection.at(std::min(rangFocus / 2 * 2, m_focalisablesSelection.size() - 2));
            else
                cible = m_listeProduits;
            cible->setFocus(Qt::OtherFocusReason);
        }
    }
    for (const LogiqueCommande::Choix &c : selection) {
        QLineEdit *champ = m_champsSelection.value(c.produit.id);
        const QString texte = QString::number(c.quantite);
        // Pendant la saisie, le texte tapé reste tel quel ; quitté, le champ montre la
        // quantité, sauf une saisie refusée qui reste sous les yeux avec son message.
        if (c.produit.id != m_champEnSaisie && !c.saisieRefusee && champ->text() != texte)
            champ->setText(texte);
        if (champ->property("refuse").toBool() != c.saisieRefusee) {
            champ->setProperty("refuse", c.saisieRefusee);
            champ->style()->unpolish(champ);
            champ->style()->polish(champ);
        }
        // Refusée, la quantité écrite n'a pas de montant : rien qui ressemble à un chiffrage.
        m_montantsSelection.value(c.produit.id)->setText(c.saisieRefusee ? QStringLiteral("—")
                                                                         : formaterMontant(c.produit.prix * c.quantite));
    }
    const QString messageQuantite = m_logique.messageQuantite();
    m_messageDevis->setText(messageQuantite);
    m_messageDevis->setVisible(!messageQuantite.isEmpty());
    m_boiteSelection->setVisible(!selection.isEmpty());
    m_totalDevis->setText(formaterMontant(m_logique.totalDevis()));
    m_chiffrer->setEnabled(m_logique.peutChiffrer());
}

} // namespace cerulia
