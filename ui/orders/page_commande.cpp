#include "ui/orders/page_commande.h"

#include "core/api/api.h"
#include "core/session/offline_provider.h"
#include "core/temps.h"
#include "core/transport/echange.h"
#include "core/transport/erreurs.h"
#include "ui/frame/disposition_centree.h"
#include "ui/frame/etiquette.h"
#include "ui/frame/formats.h"
#include "ui/frame/nom_produit.h"
#include "ui/frame/routeur.h"
#include "ui/orders/visionneuse_ordonnance.h"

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
    connect(m_refuser, &QPushButton::clicked, this, [this] {
        const QString id = m_id;
        Api *api = &m_dep.api;
        agir([api, id] { return api->refuserCommande(id); }, QStringLiteral("Action impossible."), false);
    });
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

    auto *defilement = new QScrollArea(p);
    defilement->setObjectName(QStringLiteral("defilementProduitsDevis"));
    defilement->setWidgetResizable(true);
    defilement->setFixedHeight(220);
    defilement->setFrameShape(QFrame::NoFrame);
    auto *liste = new QWidget(defilement);
    liste->setObjectName(QStringLiteral("produitsDevis"));
    m_produits = new QVBoxLayout(liste);
    m_produits->setContentsMargins(0, 0, 0, 0);
    m_produits->setSpacing(4);
    m_produits->addStretch(1);
    defilement->setWidget(liste);
    v->addWidget(defilement);

    m_boiteSelection = new QFrame(p);
    m_boiteSelection->setObjectName(QStringLiteral("selectionDevis"));
    m_boiteSelection->setProperty("role", "carte");
    auto *vs = new QVBoxLayout(m_boiteSelection);
    vs->setContentsMargins(12, 10, 12, 10);
    m_lignesSelection = new QVBoxLayout;
    m_lignesSelection->setSpacing(4);
    vs->addLayout(m_lignesSelection);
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
    else
        m_ordonnance = reponse.corps;
    actualiser();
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
    }
    m_visionneuse->show();
    m_visionneuse->raise();
    m_visionneuse->activateWindow();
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
        auto *libelle = etiquetteTexte(QStringLiteral("%1 × %2").arg(l.libelle).arg(l.quantite), QStringLiteral("ligneArticle"),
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

    m_panneauRoutage->setVisible(m_logique.afficheRoutage());
    m_confirmer->setEnabled(!occupe);
    m_refuser->setEnabled(!occupe);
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
}

void PageCommande::actualiserTempsRestant()
{
    m_tempsRestant->setText(m_logique.texteTempsRestant(m_dep.temps->maintenant()));
    m_tempsRestant->setVisible(!m_tempsRestant->text().isEmpty());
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
            const QString id = m_id;
            const QString cible = a.cible;
            Api *api = &m_dep.api;
            connect(b, &QPushButton::clicked, this, [this, api, id, cible] {
                agir([api, id, cible] { return api->transition(id, cible); }, QStringLiteral("Action impossible."), true);
            });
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
    viderDisposition(m_produits);
    for (const Medicament &m : m_logique.produitsOfferts()) {
        // Le libellé vient du serveur : texte brut, jamais interprété.
        auto *b = new QPushButton(m_produits->parentWidget());
        b->setObjectName(QStringLiteral("produitDevis_") + m.id);
        b->setProperty("variante", "ligneProduit");
        b->setText(QStringLiteral("%1 — %2").arg(libelleEtDosage(m), formaterMontant(m.prix)));
        b->setCursor(Qt::PointingHandCursor);
        const QString id = m.id;
        connect(b, &QPushButton::clicked, this, [this, id] {
            m_logique.ajouterProduit(id);
            actualiserSelection();
        });
        m_produits->addWidget(b);
    }
    m_produits->addStretch(1);
}

void PageCommande::actualiserSelection()
{
    const QList<LogiqueCommande::Choix> &selection = m_logique.selection();
    QStringList ids;
    for (const LogiqueCommande::Choix &c : selection)
        ids << c.produit.id;
    // La boîte n'est rebâtie que si les produits changent : le champ en saisie garde le focus.
    if (ids != m_idsSelection) {
        viderDisposition(m_lignesSelection);
        m_montantsSelection.clear();
        m_champsSelection.clear();
        for (const LogiqueCommande::Choix &c : selection) {
            auto *ligne = new QHBoxLayout;
            auto *libelle = etiquetteTexte(c.produit.libelle, QStringLiteral("libelleDevis"), m_boiteSelection);
            libelle->setWordWrap(true);
            ligne->addWidget(libelle, 1);
            auto *champ = new QLineEdit(m_boiteSelection);
            champ->setObjectName(QStringLiteral("quantiteDevis_") + c.produit.id);
            champ->setInputMethodHints(Qt::ImhPreferNumbers);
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
            m_lignesSelection->addLayout(ligne);
            m_montantsSelection.insert(id, montant);
            m_champsSelection.insert(id, champ);
        }
        m_idsSelection = ids;
    }
    for (const LogiqueCommande::Choix &c : selection) {
        QLineEdit *champ = m_champsSelection.value(c.produit.id);
        const QString texte = QString::number(c.quantite);
        // Pendant la saisie, le texte tapé reste tel quel ; quitté, le champ montre la quantité.
        if (c.produit.id != m_champEnSaisie && champ->text() != texte)
            champ->setText(texte);
        m_montantsSelection.value(c.produit.id)->setText(formaterMontant(c.produit.prix * c.quantite));
    }
    m_boiteSelection->setVisible(!selection.isEmpty());
    m_totalDevis->setText(formaterMontant(m_logique.totalDevis()));
    m_chiffrer->setEnabled(m_logique.peutChiffrer());
}

} // namespace cerulia
