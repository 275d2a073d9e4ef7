/*
 * Builds the sign-in and sign-up screen and runs its two requests. Both forms are created once and
 * share one pair of message labels; choisirMode() only switches which form is visible. Each
 * request follows the same path: clear the messages, mark the page busy, await the call, stop if
 * the page has closed, then store the outcome and lift the busy state, which also redraws the
 * messages. A foldable section lets the user change the server address, and the typed identifier
 * is put aside before the restart that follows.
 */
#include "ui/frame/page_connexion.h"

#include "ui/widgets/etiquette.h"
#include "core/api/api.h"
#include "core/api/corps_requete.h"
#include "core/session/auth_provider.h"
#include "core/session/offline_provider.h"
#include "core/transport/erreurs.h"
#include "ui/widgets/attente_page.h"
#include "ui/widgets/disposition_centree.h"
#include "ui/widgets/panneau_adresse.h"
#include "ui/map/carte_tuiles.h"
#include "ui/map/selecteur_position.h"
#include "ui/frame/services_pages.h"
#include "ui/widgets/repolir.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include <utility>

namespace cerulia {

namespace {

constexpr int largeurCarte = 448;

// Champ reconnu par son seul texte indicatif.
QLineEdit *champ(const QString &indication, QWidget *parent, bool masque = false)
{
    auto *c = new QLineEdit(parent);
    c->setPlaceholderText(indication);
    if (masque)
        c->setEchoMode(QLineEdit::Password);
    return c;
}

} // namespace

PageConnexion::PageConnexion(ServicesPages &services, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
{
    setObjectName(QStringLiteral("pageConnexion"));
    // A QWidget subclass does not paint a style sheet background by itself; this attribute makes
    // it do so.
    setAttribute(Qt::WA_StyledBackground);
    auto *racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);

    auto *defilement = new QScrollArea(this);
    defilement->setObjectName(QStringLiteral("defilementConnexion"));
    defilement->setFrameShape(QFrame::NoFrame);
    // The content follows the width of the viewport, which is why the horizontal bar can stay off;
    // only the height scrolls.
    defilement->setWidgetResizable(true);
    defilement->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    racine->addWidget(defilement);

    // Created without a parent because setWidget() below hands its ownership to the scroll area.
    auto *fond = new QWidget;
    fond->setObjectName(QStringLiteral("fondConnexion"));
    auto *centre = new QVBoxLayout(fond);
    centre->setContentsMargins(16, 48, 16, 32);
    // Une carte centrée en largeur, d'au plus 448 px, tenue en haut : un message qui
    // apparaît l'allonge vers le bas sans déplacer les champs ni les boutons.
    auto *colonne = new QWidget(fond);
    auto *disposition = new DispositionCentree(colonne, largeurCarte);
    disposition->setContentsMargins(0, 0, 0, 0);
    disposition->addWidget(creerCarte());
    centre->addWidget(colonne);
    centre->addStretch(1);
    defilement->setWidget(fond);

    // Must come after creerCarte(), which creates the tabs, forms and labels used here. Without
    // this call both forms would show at once and no tab would be marked active.
    choisirMode(Mode::Connexion);
    connect(&m_services.synchro, &OfflineProvider::etatChange, this, &PageConnexion::rafraichirAttente);
    // The signal reports later changes only, so operations already queued when the screen opens
    // are read here.
    rafraichirAttente();
    reprendreBrouillon();
}

PageConnexion::~PageConnexion() = default;

QWidget *PageConnexion::creerCarte()
{
    auto *carte = new QFrame;
    carte->setObjectName(QStringLiteral("carteConnexion"));
    carte->setAttribute(Qt::WA_StyledBackground);
    auto *colonne = new QVBoxLayout(carte);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);

    // Tête de carte sur la couleur de la marque.
    auto *tete = new QFrame(carte);
    tete->setObjectName(QStringLiteral("teteConnexion"));
    tete->setAttribute(Qt::WA_StyledBackground);
    auto *ligneTete = new QVBoxLayout(tete);
    ligneTete->setContentsMargins(24, 24, 24, 20);
    ligneTete->setSpacing(4);
    for (auto [t, nom] : {std::pair{QStringLiteral("💊"), "emblemeConnexion"},
                          std::pair{QStringLiteral("Cerulia"), "titreConnexion"},
                          std::pair{QStringLiteral("Gestion de pharmacie · by Orvalis"), "sousTitreConnexion"}}) {
        auto *l = etiquetteTexte(t, nom, tete);
        l->setAlignment(Qt::AlignCenter);
        ligneTete->addWidget(l);
    }
    colonne->addWidget(tete);

    auto *corps = new QWidget(carte);
    corps->setObjectName(QStringLiteral("corpsConnexion"));
    auto *pile = new QVBoxLayout(corps);
    pile->setContentsMargins(24, 20, 24, 20);
    pile->setSpacing(12);

    auto *onglets = new QHBoxLayout;
    onglets->setSpacing(0);
    m_ongletConnexion = new QPushButton(QStringLiteral("Connexion"), corps);
    m_ongletInscription = new QPushButton(QStringLiteral("Créer une pharmacie"), corps);
    for (QPushButton *onglet : {m_ongletConnexion, m_ongletInscription}) {
        onglet->setProperty("variante", "onglet");
        onglet->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed); // deux moitiés égales
        onglet->setCursor(Qt::PointingHandCursor);
        onglets->addWidget(onglet, 1);
    }
    m_ongletConnexion->setObjectName(QStringLiteral("ongletConnexion"));
    m_ongletInscription->setObjectName(QStringLiteral("ongletInscription"));
    connect(m_ongletConnexion, &QPushButton::clicked, this, [this] { choisirMode(Mode::Connexion); });
    connect(m_ongletInscription, &QPushButton::clicked, this, [this] { choisirMode(Mode::Inscription); });
    pile->addLayout(onglets);

    // Both forms live as long as the page and are merely hidden, so text typed in one is still
    // there after a visit to the other tab.
    m_formConnexion = creerFormulaireConnexion(corps);
    m_formInscription = creerFormulaireInscription(corps);
    pile->addWidget(m_formConnexion);
    pile->addWidget(m_formInscription);

    // Both message labels start empty; rafraichirMessages() is what fills, shows and hides them,
    // from m_succes and m_erreur. Writing to a label directly would be undone at the next refresh.
    m_libelleSucces = etiquetteTexte(QString(), "messageSucces", corps);
    m_libelleSucces->setProperty("role", "info");
    m_libelleSucces->setWordWrap(true);
    m_libelleErreur = etiquetteTexte(QString(), "messageErreur", corps);
    m_libelleErreur->setProperty("role", "erreur");
    m_libelleErreur->setWordWrap(true); // les sauts de ligne du serveur sont gardés
    pile->addWidget(m_libelleSucces);
    pile->addWidget(m_libelleErreur);

    // Ce qui attend sur ce poste se voit avant même la connexion.
    m_attente = etiquetteTexte(QString(), "attenteConnexion", corps, "discret");
    m_attente->setWordWrap(true);
    pile->addWidget(m_attente);

    // Section repliable de l'adresse du serveur, fermée à chaque affichage.
    auto *separateur = new QFrame(corps);
    separateur->setObjectName(QStringLiteral("separateurConnexion"));
    separateur->setFrameShape(QFrame::HLine);
    separateur->setFixedHeight(1);
    pile->addWidget(separateur);
    m_basculeServeur = new QPushButton(QStringLiteral("▸ Adresse du serveur"), corps);
    m_basculeServeur->setObjectName(QStringLiteral("basculeServeur"));
    m_basculeServeur->setProperty("variante", "bascule");
    m_basculeServeur->setCursor(Qt::PointingHandCursor);
    connect(m_basculeServeur, &QPushButton::clicked, this, &PageConnexion::basculerSectionServeur);
    pile->addWidget(m_basculeServeur, 0, Qt::AlignLeft);
    // Left empty to hold the place of the address panel, which basculerSectionServeur() adds and
    // removes under the toggle button.
    m_sectionServeur = new QVBoxLayout;
    pile->addLayout(m_sectionServeur);

    colonne->addWidget(corps);
    return carte;
}

QWidget *PageConnexion::creerFormulaireConnexion(QWidget *parent)
{
    auto *form = new QWidget(parent);
    form->setObjectName(QStringLiteral("formulaireConnexion"));
    auto *pile = new QVBoxLayout(form);
    pile->setContentsMargins(0, 0, 0, 0);
    pile->setSpacing(10);
    m_identifiant = champ(QStringLiteral("Téléphone ou email"), form);
    m_motDePasse = champ(QStringLiteral("Mot de passe"), form, true);
    m_seConnecter = new QPushButton(QStringLiteral("Se connecter"), form);
    m_seConnecter->setObjectName(QStringLiteral("boutonSeConnecter"));
    pile->addWidget(m_identifiant);
    pile->addWidget(m_motDePasse);
    pile->addWidget(m_seConnecter);
    // The lambda drops the returned task: a QCoro coroutine starts at once and goes on without its
    // task object. Nobody awaits it, so the outcome has to be shown by the coroutine itself.
    connect(m_seConnecter, &QPushButton::clicked, this, [this] { seConnecter(); });
    // Entrée fait ce que fait le bouton, et rien quand il est désactivé.
    connect(m_motDePasse, &QLineEdit::returnPressed, this, [this] {
        if (m_seConnecter->isEnabled())
            seConnecter();
    });
    return form;
}

QWidget *PageConnexion::creerFormulaireInscription(QWidget *parent)
{
    auto *form = new QWidget(parent);
    form->setObjectName(QStringLiteral("formulaireInscription"));
    auto *pile = new QVBoxLayout(form);
    pile->setContentsMargins(0, 0, 0, 0);
    pile->setSpacing(10);
    m_nomResponsable = champ(QStringLiteral("Nom du responsable"), form);
    m_nomPharmacie = champ(QStringLiteral("Nom de la pharmacie"), form);
    m_telephone = champ(QStringLiteral("Téléphone (+224…)"), form);
    // Real text, not a hint: the placeholder above appears only if the user empties the field.
    m_telephone->setText(QStringLiteral("+224"));
    m_email = champ(QStringLiteral("Email (facultatif)"), form);
    m_motDePasseInscription = champ(QStringLiteral("Mot de passe (min. 6)"), form, true);
    m_adresse = champ(QStringLiteral("Adresse (quartier, ville)"), form);
    for (QLineEdit *c : {m_nomResponsable, m_nomPharmacie, m_telephone, m_email, m_motDePasseInscription, m_adresse})
        pile->addWidget(c);

    // Un seul mot de passe pour les deux modes.
    connect(m_motDePasse, &QLineEdit::textChanged, m_motDePasseInscription, [this](const QString &t) {
        // The comparison ends the echo between the two fields. Typing "a" here sets the other
        // field to "a", whose own signal comes back, finds equal text and stops. Without it,
        // setText() would also act on the field being edited and send its cursor to the end.
        if (m_motDePasseInscription->text() != t)
            m_motDePasseInscription->setText(t);
    });
    connect(m_motDePasseInscription, &QLineEdit::textChanged, m_motDePasse, [this](const QString &t) {
        if (m_motDePasse->text() != t)
            m_motDePasse->setText(t);
    });

    auto *legende = etiquetteTexte(QStringLiteral("Emplacement de la pharmacie"), "legendeEmplacement", form);
    legende->setProperty("role", "discret");
    pile->addWidget(legende);
    m_selecteur = new SelecteurPosition(form, m_services.carte);
    m_selecteur->setObjectName(QStringLiteral("selecteurPosition"));
    m_selecteur->setHauteur(240);
    // A choice made on the map goes through definirPosition(), the same entry point as outside
    // callers, so m_position and the pin stay in step.
    m_selecteur->onChange = [this](double latitude, double longitude) { definirPosition(latitude, longitude); };
    pile->addWidget(m_selecteur);

    m_creer = new QPushButton(QStringLiteral("Créer la pharmacie"), form);
    m_creer->setObjectName(QStringLiteral("boutonCreerPharmacie"));
    pile->addWidget(m_creer);
    connect(m_creer, &QPushButton::clicked, this, [this] { creerPharmacie(); });

    auto *note = etiquetteTexte(QStringLiteral("Votre pharmacie sera vérifiée par l’équipe Orvalis avant activation."),
                       "noteVerification", form);
    note->setProperty("role", "discret");
    note->setAlignment(Qt::AlignCenter);
    note->setWordWrap(true);
    pile->addWidget(note);
    return form;
}

void PageConnexion::choisirMode(Mode mode)
{
    m_mode = mode;
    // Messages belong to the attempt made in the previous mode, so they are dropped on each
    // switch. A caller that wants to show one after switching must set it after this call, as
    // creerPharmacie() does.
    m_succes.clear();
    m_erreur.clear();
    m_formConnexion->setVisible(mode == Mode::Connexion);
    m_formInscription->setVisible(mode == Mode::Inscription);
    m_ongletConnexion->setProperty("actif", mode == Mode::Connexion);
    m_ongletInscription->setProperty("actif", mode == Mode::Inscription);
    // Qt does not re-evaluate style sheet rules when a dynamic property changes; the tabs have to
    // be polished again for "actif" to show.
    repolir(m_ongletConnexion);
    repolir(m_ongletInscription);
    rafraichirMessages();
}

void PageConnexion::definirPosition(double latitude, double longitude)
{
    // La position rapportée remplace la précédente et revient au sélecteur (épingle, centre).
    m_position = std::pair{latitude, longitude};
    m_selecteur->setPosition(latitude, longitude);
}

QCoro::Task<void> PageConnexion::seConnecter()
{
    m_erreur.clear();
    // Besides disabling the buttons, this redraws the messages, so the error cleared just above
    // leaves the screen before the wait begins.
    definirOccupee(true);
    // The identifier is trimmed but the password is sent exactly as typed, since a space can be
    // part of it.
    const auto fait = co_await dans(this, m_services.session.login(m_identifiant->text().trimmed(), m_motDePasse->text()));
    // A successful sign-in changes the session, and RacineInterface then removes this page.
    // Nothing in the page may be touched once it has closed, hence the return before any member is
    // used.
    if (fait.pageFermee())
        co_return;
    if (!fait)
        m_erreur = fait.message(QStringLiteral("Connexion impossible."));
    // Comes after m_erreur is set, because this call is what displays it.
    definirOccupee(false);
}

QCoro::Task<void> PageConnexion::creerPharmacie()
{
    m_erreur.clear();
    m_succes.clear();
    // Lengths are taken after trimming, so spaces do not count: " Al " has 2 characters and is
    // refused as a manager's name, while "Al" is enough for the pharmacy. The first check that
    // fails gives the only message, and no request is sent.
    if (m_nomResponsable->text().trimmed().size() < 3 || m_nomPharmacie->text().trimmed().size() < 2) {
        m_erreur = QStringLiteral("Renseignez le nom du responsable et de la pharmacie.");
        rafraichirMessages();
        co_return;
    }
    // Counted without trimming, like the value sent below: 5 characters are refused, 6 pass.
    if (m_motDePasseInscription->text().size() < 6) {
        m_erreur = QStringLiteral("Mot de passe : au moins 6 caractères.");
        rafraichirMessages();
        co_return;
    }

    // The fields are copied before the wait, so typing during the request does not alter what is
    // sent.
    DonneesInscription donnees;
    donnees.telephone = m_telephone->text(); // tel que saisi
    donnees.email = m_email->text().trimmed();
    donnees.nomComplet = m_nomResponsable->text().trimmed();
    donnees.pharmacieNom = m_nomPharmacie->text().trimmed();
    donnees.password = m_motDePasseInscription->text();
    donnees.adresse = m_adresse->text().trimmed();
    // m_position stays empty until a point is chosen; the coordinates are then left as
    // DonneesInscription initialises them, and sign-up goes on without a location.
    if (m_position) {
        donnees.latitude = m_position->first;
        donnees.longitude = m_position->second;
    }

    definirOccupee(true);
    const auto fait = co_await dans(this, m_services.api.register_(donnees.versJson()));
    if (fait.pageFermee())
        co_return;
    if (!fait) {
        // The mode does not change on failure, so the form keeps its contents for another try.
        m_erreur = fait.message(QStringLiteral("Inscription impossible."));
    } else {
        // Prepares the sign-in form with the phone number. The password needs no copy, as the two
        // password fields mirror each other.
        m_identifiant->setText(m_telephone->text());
        choisirMode(Mode::Connexion);
        // Set after choisirMode(), which clears both messages; the other order would lose it.
        // definirOccupee() below then displays it.
        m_succes = QStringLiteral("Pharmacie créée ! Connectez-vous avec votre téléphone et mot de passe.");
    }
    definirOccupee(false);
}

void PageConnexion::basculerSectionServeur()
{
    // The pointer itself is the open or closed state: non-null means the section is open, so this
    // click closes it.
    if (m_panneauAdresse) {
        m_sectionServeur->removeWidget(m_panneauAdresse);
        m_panneauAdresse->deleteLater();
        // deleteLater() destroys the panel only once control is back in the event loop, and the
        // QPointer would stay set until then. Resetting it by hand makes the next click open a new
        // panel.
        m_panneauAdresse = nullptr;
        m_basculeServeur->setText(QStringLiteral("▸ Adresse du serveur"));
        return;
    }
    // Recréé à chaque ouverture : il repart de l'adresse courante, sans message. Avant le
    // redémarrage qui suit un enregistrement, la saisie de l'écran est mise de côté.
    auto redemarrer = [page = QPointer<PageConnexion>(this), redemarrerInterface = m_services.redemarrerInterface] {
        // The restart destroys this page, so the draft must be written first. The restart function
        // is captured by copy and does not need the page to be alive.
        if (page)
            page->garderBrouillon();
        if (redemarrerInterface)
            redemarrerInterface();
    };
    m_panneauAdresse = new PanneauAdresseServeur(m_services.adresse, m_services.reseau, redemarrer, this);
    // Un serveur trouvé rend caduc le « serveur injoignable » de la connexion.
    connect(m_panneauAdresse, &PanneauAdresseServeur::serveurJoignable, this, [this] {
        m_erreur.clear();
        rafraichirMessages();
    });
    m_sectionServeur->addWidget(m_panneauAdresse);
    // Shown right away, as a layout shows an added widget only later.
    m_panneauAdresse->show();
    m_basculeServeur->setText(QStringLiteral("▾ Adresse du serveur"));
}

void PageConnexion::garderBrouillon()
{
    // The draft lives outside the page, in storage lent through the services; without it, nothing
    // is kept across a restart.
    if (!m_services.brouillonConnexion)
        return;
    BrouillonConnexion &b = *m_services.brouillonConnexion;
    // Marks the draft as written even when the identifier is empty, so presence never has to be
    // guessed from the text.
    b.present = true;
    b.identifiant = m_identifiant->text();
}

void PageConnexion::reprendreBrouillon()
{
    if (!m_services.brouillonConnexion || !m_services.brouillonConnexion->present)
        return;
    // Une seule fois : un écran recréé plus tard (déconnexion) repart de zéro.
    BrouillonConnexion b = std::exchange(*m_services.brouillonConnexion, BrouillonConnexion{});
    // Only the identifier comes back; the mode, the password and the messages keep their initial
    // state.
    m_identifiant->setText(b.identifiant);
}

void PageConnexion::rafraichirAttente()
{
    // The count is read again on each signal rather than tracked here. With 3 the sentence starts
    // with "3 opération(s)"; with 0 it is still composed, but the label is hidden.
    const int enAttente = m_services.synchro.pending();
    m_attente->setText(QStringLiteral("%1 opération(s) faite(s) hors ligne attendent sur ce poste : elles "
                                      "partiront vers le serveur après la connexion.")
                           .arg(enAttente));
    m_attente->setVisible(enAttente > 0);
}

void PageConnexion::definirOccupee(bool occupee)
{
    m_occupee = occupee;
    // Both buttons are locked together: while a sign-in runs, the other tab cannot start a
    // sign-up, and the reverse. The Enter key obeys the same state, since its handler tests the
    // sign-in button.
    m_seConnecter->setEnabled(!occupee);
    m_seConnecter->setText(occupee ? QStringLiteral("…") : QStringLiteral("Se connecter"));
    m_creer->setEnabled(!occupee);
    m_creer->setText(occupee ? QStringLiteral("…") : QStringLiteral("Créer la pharmacie"));
    // Each change of state redraws the messages, so callers set m_erreur or m_succes before
    // calling and need no refresh of their own.
    rafraichirMessages();
}

void PageConnexion::rafraichirMessages()
{
    m_libelleSucces->setText(m_succes);
    // An empty label is hidden, not just blank, so that it takes no height or spacing in the card.
    m_libelleSucces->setVisible(!m_succes.isEmpty());
    m_libelleErreur->setText(m_erreur);
    m_libelleErreur->setVisible(!m_erreur.isEmpty());
}

} // namespace cerulia
