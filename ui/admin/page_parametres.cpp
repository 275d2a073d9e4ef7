/*
 * Builds the settings page of one workstation and keeps its widgets in step with m_logique. A user
 * action calls a method of the logic, then rafraichir copies the resulting state to the labels,
 * the logo box and the format cards, and rebuilds the preview when its version has moved. The
 * panels create the widgets rafraichir uses, so the constructor calls it last. The server and cash
 * drawer panels join the column one event-loop turn later. The logo comes through a coroutine that
 * checks the page is still open before it touches a member.
 */
#include "ui/admin/page_parametres.h"

#include "core/api/enregistrements_ventes.h"
#include "core/storage/parametres.h"
#include "ui/admin/controle_mises_a_jour.h"
#include "ui/admin/logo_ticket.h"
#include "ui/admin/panneau.h"
#include "ui/widgets/attente_page.h"
#include "ui/widgets/etiquette.h"
#include "ui/widgets/panneau_adresse.h"
#include "ui/widgets/repolir.h"
#include "ui/receipt/impression_facture.h"
#include "ui/receipt/vue_facture.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace cerulia {

const Vente &venteApercu()
{
    // Built on the first call and shared afterwards, so its date stays that of the first call. The
    // amounts are written by hand and have to agree: 10 × 5000 + 1 × 25000 = 75000, the total and
    // the amount paid.
    static const Vente vente = Vente::depuisJson(QJsonObject{
        {"id", "apercu"},
        {"numeroFacture", "FACT-000123"},
        {"modePaiement", "ESPECES"},
        {"statut", "PAYEE"},
        {"montantTotal", "75000"},
        {"montantPaye", "75000"},
        {"createdAt", QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)},
        {"clientNom", "Client comptoir"},
        {"pharmacie", QJsonObject{{"nom", "Ma pharmacie"},
                                  {"adresse", "Conakry"},
                                  {"telephone", "+224 6XX XX XX XX"},
                                  {"numeroAutorisation", "AUT-0000"}}},
        {"lignes", QJsonArray{QJsonObject{{"id", "1"}, {"libelle", "Paracétamol 500mg"}, {"prixUnitaire", "5000"},
                                          {"quantite", 10}},
                              QJsonObject{{"id", "2"}, {"libelle", "Amoxicilline 500mg"}, {"prixUnitaire", "25000"},
                                          {"quantite", 1}}}},
    });
    return vente;
}

namespace {

// Largeur à partir de laquelle les deux colonnes tiennent côte à côte.
constexpr int largeurDeuxColonnes = 980;

} // namespace

// The logic is built from m_dep, not from the argument, which has just been moved from. This
// relies on m_dep being declared before m_logique in the class.
PageParametres::PageParametres(DependancesParametres dependances, QWidget *parent)
    : QWidget(parent)
    , m_dep(std::move(dependances))
    , m_logique(m_dep.parametres)
{
    setObjectName(QStringLiteral("pageParametres"));
    auto *pile = new QVBoxLayout(this);
    pile->setContentsMargins(24, 20, 24, 20);
    pile->setSpacing(10);
    pile->addWidget(etiquetteTexte(QStringLiteral("Paramètres"), QStringLiteral("titreParametres"), this, "titre"));
    m_enregistre = etiquetteTexte(QStringLiteral("Enregistré."), QStringLiteral("parametresEnregistre"), this, "info");
    m_enregistre->hide();
    m_message = etiquetteTexte(QString(), QStringLiteral("messageParametres"), this, "erreur");
    m_message->setWordWrap(true);
    // Leur place est gardée : leur apparition ne pousse pas les panneaux sous le pointeur.
    for (QLabel *l : {m_enregistre, m_message}) {
        QSizePolicy politique = l->sizePolicy();
        politique.setRetainSizeWhenHidden(true);
        l->setSizePolicy(politique);
    }
    m_message->hide();
    auto *annonces = new QHBoxLayout;
    annonces->setSpacing(12);
    annonces->addWidget(m_enregistre);
    annonces->addWidget(m_message, 1);
    pile->addLayout(annonces);

    // Colonne de gauche : elle défile ; l'aperçu, à droite, reste en vue. Chaque widget naît
    // à sa place (zone, colonne, panneaux) : rattaché une fois poli, il serait repoli entier.
    auto *defilement = new QScrollArea(this);
    auto *gauche = new QWidget(defilement->viewport());
    gauche->setObjectName(QStringLiteral("colonneReglages"));
    // m_reglages must be set before the panels are built: they ask it for its parent widget, the
    // scrolled column, and are created directly inside it.
    auto *g = m_reglages = new QVBoxLayout(gauche);
    g->setContentsMargins(0, 0, 8, 0);
    g->setSpacing(14);
    g->addWidget(construireFormats());
    g->addWidget(construirePersonnalisation());
    g->addWidget(construireMisesAJour());
    // This stretch has to remain the last item of the column: construireSousLePli inserts its
    // panels at count() - 1, just above it.
    g->addStretch(1);
    // Sous le pli à l'ouverture : bâtis à part et posés au tour suivant de la boucle
    // d'événements ; mesuré, l'ouverture de la page coûte alors moitié moins.
    QTimer::singleShot(0, this, &PageParametres::construireSousLePli);
    defilement->setObjectName(QStringLiteral("defilementReglages"));
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    // La barre est là dès l'ouverture : les panneaux bâtis au tour suivant ne rétrécissent
    // pas la colonne sous le pointeur.
    defilement->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    defilement->setWidget(gauche);

    // Created without a parent, as addLayout below attaches it to the page. The stretch factors 3
    // and 2 share out the width side by side, and the height once resizeEvent stacks the columns.
    m_colonnes = new QBoxLayout(QBoxLayout::LeftToRight);
    m_colonnes->setSpacing(18);
    m_colonnes->addWidget(defilement, 3);
    m_colonnes->addWidget(construireApercu(), 2);
    pile->addLayout(m_colonnes, 1);

    m_finFlash = new QTimer(this);
    m_finFlash->setObjectName(QStringLiteral("finEnregistre"));
    m_finFlash->setSingleShot(true);
    connect(m_finFlash, &QTimer::timeout, m_enregistre, &QWidget::hide);

    // The button takes its state from a check that may already be running, then follows the
    // signal. The button is the context of the connection, so nothing is called once it is gone.
    // Without an updater it stays disabled.
    if (m_dep.misesAJour) {
        m_verifier->setEnabled(!m_dep.misesAJour->enCours());
        connect(m_dep.misesAJour, &ControleMisesAJour::enCoursChange, m_verifier, [this](bool enCours) {
            activerSansPerdreLeFocus(m_verifier, !enCours, this, m_focusARendre);
        });
    } else {
        m_verifier->setEnabled(false);
    }
    // m_versionConstruite starts at -1 and the logic's version at 0, so this first call finds a
    // difference and builds the first preview.
    rafraichir();
}

// Defined here and not in the header, where Imprimante is only forward declared: destroying the
// unique_ptr needs the complete type.
PageParametres::~PageParametres() = default;

QWidget *PageParametres::construireFormats()
{
    // panneauAdministration fills v with the layout of the new panel; it is null until that call.
    QVBoxLayout *v = nullptr;
    QFrame *p = panneauAdministration(QStringLiteral("Format d'impression"), QStringLiteral("panneauFormat"), v,
                                      m_reglages->parentWidget());
    v->addWidget(texteDiscret(
        QStringLiteral("Choisissez le format adapté à votre imprimante. Réglage propre à ce poste."),
        QStringLiteral("texteFormat"), p));
    auto *grille = new QGridLayout;
    grille->setSpacing(8);
    int i = 0;
    for (const FormatFacture &f : formatsFacture()) {
        auto *carte = new QPushButton(p);
        carte->setObjectName(QStringLiteral("format-") + f.code);
        carte->setProperty("variante", "carteFormat");
        // rafraichirFormats compares this property with the format in force to find the chosen
        // card.
        carte->setProperty("code", f.code);
        carte->setAccessibleName(f.libelle);
        auto *c = new QVBoxLayout(carte);
        c->setContentsMargins(12, 10, 12, 10);
        c->setSpacing(2);
        auto *ligne = new QHBoxLayout;
        ligne->addWidget(etiquetteTexte(f.libelle, QStringLiteral("libelleFormat"), carte, "libelleCarte"), 1);
        QLabel *coche = etiquetteTexte(QStringLiteral("✓"), QStringLiteral("cocheFormat"), carte, "cocheCarte");
        ligne->addWidget(coche);
        c->addLayout(ligne);
        c->addWidget(texteDiscret(f.description, QStringLiteral("descriptionFormat"), carte));
        // The labels cover the button and would otherwise take the mouse themselves. The loop only
        // reaches labels that already exist, so one added to the card later needs the same
        // attribute.
        for (QLabel *l : carte->findChildren<QLabel *>())
            l->setAttribute(Qt::WA_TransparentForMouseEvents);
        // A push button computes its size from its own text and icon, not from a layout placed
        // inside it. This one has no text, so without a minimum height the labels would be
        // squeezed.
        carte->setMinimumHeight(c->sizeHint().height());
        // The code is copied into the handler, since f is only a loop variable.
        connect(carte, &QPushButton::clicked, this, [this, code = f.code] { choisirFormat(code); });
        // Two cards to a row: the fourth (i = 3) goes to row 1, column 1, and a fifth (i = 4)
        // would open row 2.
        grille->addWidget(carte, i / 2, i % 2);
        m_cartesFormat.append(carte);
        ++i;
    }
    v->addLayout(grille);
    // Only the cards are refreshed at this point: rafraichir also uses m_logo and m_noteLogo,
    // which are still null until construirePersonnalisation has run.
    rafraichirFormats();
    return p;
}

QWidget *PageParametres::construirePersonnalisation()
{
    QVBoxLayout *v = nullptr;
    QFrame *p = panneauAdministration(QStringLiteral("Personnalisation du ticket"), QStringLiteral("panneauTicket"), v,
                                      m_reglages->parentWidget());
    m_logo = new QCheckBox(QStringLiteral("Afficher le logo"), p);
    m_logo->setObjectName(QStringLiteral("caseLogo"));
    m_logo->setChecked(m_logique.options().logoSurTicket);
    // clicked is emitted for the user's action and not by setChecked, so logoBascule and
    // recupererLogo can set the box from code without starting the sequence again.
    connect(m_logo, &QCheckBox::clicked, this, &PageParametres::logoBascule);
    v->addWidget(m_logo);
    m_noteLogo = texteDiscret(QString(), QStringLiteral("noteLogo"), p);
    v->addWidget(m_noteLogo);

    QLabel *libEntete = etiquetteTexte(QStringLiteral("En-tête (slogan, sous le nom)"), QStringLiteral("libelleEntete"), p, "champ");
    m_entete = new QLineEdit(m_logique.options().entete, p);
    m_entete->setObjectName(QStringLiteral("champEntete"));
    m_entete->setPlaceholderText(QStringLiteral("Ex. Votre santé, notre priorité"));
    libEntete->setBuddy(m_entete);
    // textEdited reports typing only; a setText from code would not write to the settings.
    connect(m_entete, &QLineEdit::textEdited, this, &PageParametres::texteModifie);
    v->addWidget(libEntete);
    v->addWidget(m_entete);

    QLabel *libPied = etiquetteTexte(QStringLiteral("Message de pied de ticket"), QStringLiteral("libellePied"), p, "champ");
    m_pied = new QPlainTextEdit(m_logique.options().pied, p);
    m_pied->setObjectName(QStringLiteral("champPied"));
    m_pied->setPlaceholderText(QStringLiteral("Ex. Merci de votre visite ! Conservez ce ticket."));
    m_pied->setTabChangesFocus(true);
    m_pied->setFixedHeight(72);
    libPied->setBuddy(m_pied);
    // QPlainTextEdit has no signal reserved for typing, and textChanged may also fire when the
    // text itself is the same. Comparing with the option in force avoids a useless write and
    // preview.
    connect(m_pied, &QPlainTextEdit::textChanged, this, [this] {
        if (m_pied->toPlainText() != m_logique.options().pied)
            texteModifie();
    });
    v->addWidget(libPied);
    v->addWidget(m_pied);
    return p;
}

QWidget *PageParametres::construireMisesAJour()
{
    QVBoxLayout *v = nullptr;
    QFrame *p = panneauAdministration(QStringLiteral("Mises à jour"), QStringLiteral("panneauMisesAJour"), v,
                                      m_reglages->parentWidget());
    auto *ligne = new QHBoxLayout;
    ligne->addWidget(texteDiscret(QStringLiteral("Cerulia se met à jour automatiquement au démarrage. Vous pouvez "
                                                 "aussi vérifier manuellement."),
                                  QStringLiteral("texteMisesAJour"), p),
                     1);
    m_verifier = new QPushButton(QStringLiteral("Vérifier"), p);
    m_verifier->setObjectName(QStringLiteral("boutonVerifier"));
    m_verifier->setProperty("variante", "secondaire");
    // The window is looked up at click time, when the page has been placed in its final parent,
    // rather than while the page is being built.
    connect(m_verifier, &QPushButton::clicked, this, [this] {
        if (m_dep.misesAJour)
            m_dep.misesAJour->controlerMiseAJour(window(), false);
    });
    ligne->addWidget(m_verifier);
    v->addLayout(ligne);
    return p;
}

// Runs once, from the zero-delay timer of the constructor. The page is the timer's context, so
// nothing runs if it is destroyed before that turn comes.
void PageParametres::construireSousLePli()
{
    QVBoxLayout *serveur = nullptr;
    QFrame *panneauServeur = panneauAdministration(QStringLiteral("Serveur Orvalis"), QStringLiteral("panneauServeur"), serveur,
                                                   m_reglages->parentWidget());
    serveur->addWidget(new PanneauAdresseServeur(m_dep.adresse, m_dep.reseau, m_dep.redemarrerInterface, panneauServeur));
    // This order is the one on screen: each panel is inserted just above the stretch, so the cash
    // drawer comes first and the server below it, although the server panel was created first.
    const QList<QWidget *> panneaux{construireTiroir(), panneauServeur};
    QList<QWidget *> auClavier;
    for (QWidget *p : panneaux) {
        m_reglages->insertWidget(m_reglages->count() - 1, p); // avant le ressort
        // Walks the focus chain from the panel for as long as the widgets belong to it, keeping
        // those Tab can reach. The widgets are gathered before any reordering, because setTabOrder
        // rewires the very chain being walked.
        for (QWidget *w = p->nextInFocusChain(); p->isAncestorOf(w); w = w->nextInFocusChain())
            if (w->focusPolicy() & Qt::TabFocus)
                auClavier.append(w);
    }
    // Venus après l'aperçu dans l'ordre de Tab, ils reprennent leur place après « Vérifier ».
    QWidget *precedent = m_verifier;
    // Each widget is hooked behind the previous one: with two fields a and b, Tab goes from «
    // Vérifier » to a, then b, then on to what used to follow « Vérifier ».
    for (QWidget *w : auClavier) {
        setTabOrder(precedent, w);
        precedent = w;
    }
}

QWidget *PageParametres::construireTiroir()
{
    QVBoxLayout *v = nullptr;
    QFrame *p = panneauAdministration(QStringLiteral("Tiroir-caisse"), QStringLiteral("panneauTiroir"), v, m_reglages->parentWidget());
    // Seul passage en gras : texte fixe, aucune donnée n'y entre.
    auto *texte = new QLabel(
        QStringLiteral("L'ouverture automatique du tiroir se règle dans le <b>pilote de votre imprimante "
                       "thermique</b> (option « ouvrir le tiroir à l'impression ») : le tiroir, branché sur "
                       "l'imprimante, s'ouvre alors à chaque ticket imprimé. Un pilotage direct depuis le "
                       "logiciel (sans passer par l'imprimante) nécessite un module matériel dédié — je peux "
                       "l'ajouter si vous le souhaitez."),
        p);
    texte->setObjectName(QStringLiteral("texteTiroir"));
    texte->setTextFormat(Qt::RichText);
    texte->setWordWrap(true);
    v->addWidget(texte);
    return p;
}

// Leaves the preview box empty: the view is created by reconstruireApercu, at the first
// rafraichir.
QWidget *PageParametres::construireApercu()
{
    QVBoxLayout *v = nullptr;
    QFrame *p = panneauAdministration(QString(), QStringLiteral("panneauApercu"), v, this);
    auto *tete = new QHBoxLayout;
    tete->addWidget(etiquetteTexte(QStringLiteral("Aperçu"), QStringLiteral("titreApercu"), p, "sousTitre"), 1);
    auto *tester = new QPushButton(QStringLiteral("🖨️ Tester l'impression"), p);
    tester->setObjectName(QStringLiteral("boutonTesterImpression"));
    connect(tester, &QPushButton::clicked, this, &PageParametres::imprimerEssai);
    tete->addWidget(tester);
    v->addLayout(tete);
    m_boiteApercu = new QFrame(p);
    m_boiteApercu->setObjectName(QStringLiteral("boiteApercu"));
    // This layout must exist before the first refresh, as reconstruireApercu adds the view through
    // m_boiteApercu->layout().
    auto *b = new QVBoxLayout(m_boiteApercu);
    b->setContentsMargins(8, 8, 8, 8);
    // A box with a fixed ticket width sits centred in this row when the panel is wider.
    auto *centre = new QHBoxLayout;
    centre->addWidget(m_boiteApercu);
    v->addLayout(centre);
    v->addWidget(texteDiscret(QStringLiteral("Aperçu indicatif. Le rendu final dépend de votre imprimante."),
                              QStringLiteral("noteApercu"), p));
    v->addStretch(1);
    return p;
}

void PageParametres::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // At 980 px the columns are side by side, at 979 they are stacked. Setting the direction
    // already in force changes nothing, so each resize can pass through here.
    m_colonnes->setDirection(width() >= largeurDeuxColonnes ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

void PageParametres::choisirFormat(const QString &code)
{
    // When the store refuses, the page is still refreshed so that the message appears, but the
    // method leaves before « Enregistré. » can be shown.
    if (!m_logique.choisirFormat(code)) {
        rafraichir();
        return;
    }
    rafraichir();
    // Le premier choix fixe la fin du message ; un second, dans les 2 s, ne la repousse pas.
    m_enregistre->show();
    if (!m_finFlash->isActive())
        m_finFlash->start(2000);
}

// Sends both texts whichever field changed, since the logic takes them together. rafraichir never
// writes back to the two fields, so the cursor stays in place while the user types.
void PageParametres::texteModifie()
{
    m_logique.modifierTextes(m_entete->text(), m_pied->toPlainText());
    rafraichir();
}

void PageParametres::logoBascule(bool coche)
{
    // The box has already changed state when clicked arrives, so coche is the state the user asks
    // for, not the former one.
    if (!coche) {
        m_logique.retirerLogo();
        rafraichir();
        return;
    }
    m_logo->setChecked(false); // coché seulement une fois le logo en main
    // Not awaited: the coroutine runs up to its first wait, then control returns to the event loop
    // and the rest follows when the logo arrives.
    recupererLogo();
}

QCoro::Task<void> PageParametres::recupererLogo()
{
    m_logique.commencerRecuperationLogo();
    // Refreshes before the wait: the box is disabled while recuperationLogo() is true, so a click
    // cannot start a second fetch alongside this one.
    rafraichir();
    auto logo = co_await dans(this, recupererLogoTicket(m_dep.api, m_dep.reseau));
    // The page may have been destroyed during the wait, so this test comes before any use of a
    // member.
    if (logo.pageFermee())
        co_return;
    // Three outcomes: the read failed and its message goes to the logic; the logo was read and
    // saved, and the box is ticked; it was read but not saved, and the box stays unticked.
    if (!logo)
        m_logique.recuperationLogoEchouee(logo.message(texteLogoIntrouvable));
    else if (m_logique.logoRecupere(*logo))
        m_logo->setChecked(true);
    rafraichir();
}

// Copies the whole state of the logic to the widgets, so a method that changes the logic only has
// to call this afterwards. It needs the widgets of the left column and the preview box to exist.
void PageParametres::rafraichir()
{
    m_message->setText(m_logique.message());
    m_message->setVisible(!m_logique.message().isEmpty());
    m_logo->setEnabled(!m_logique.recuperationLogo());
    m_noteLogo->setText(m_logique.noteLogo());
    rafraichirFormats();
    // A refresh that leaves the version alone, such as one that only shows a message, keeps the
    // current view.
    if (m_versionConstruite != m_logique.versionApercu())
        reconstruireApercu();
}

void PageParametres::rafraichirFormats()
{
    for (QPushButton *carte : m_cartesFormat) {
        const bool choisi = carte->property("code").toString() == m_logique.format();
        carte->setProperty("actif", choisi);
        // Found by the name given in construireFormats; every card has this label, and renaming it
        // there alone would make the pointer null here.
        carte->findChild<QLabel *>(QStringLiteral("cocheFormat"))->setVisible(choisi);
        // Qt does not re-evaluate style sheet selectors by itself when a dynamic property changes,
        // hence the repolish after « actif » is set.
        repolir(carte);
    }
}

void PageParametres::reconstruireApercu()
{
    m_versionConstruite = m_logique.versionApercu();
    const QString &format = m_logique.format();
    // Une vue neuve relit les options enregistrées.
    delete m_vue; // jamais appelé depuis la vue elle-même
    // The former view is gone by now, and its deletion also took it out of the box's layout, so
    // the box holds one view at a time. On the first call there was none to delete.
    m_vue = new VueFacture(m_dep.parametres, m_boiteApercu);
    // L'aperçu est le ticket imprimé : même document, à la largeur du papier du format.
    m_vue->setFormatApercu(format);
    m_vue->setVente(venteApercu());
    m_boiteApercu->layout()->addWidget(m_vue);
    // A width of 230 makes a ticket box fixed at 230 px; -1 means the full width, and the box is
    // released.
    const int largeur = largeurApercu(format);
    const bool ticket = largeur > 0;
    m_boiteApercu->setProperty("ticket", ticket);
    repolir(m_boiteApercu);
    if (ticket) {
        m_boiteApercu->setFixedWidth(largeur);
    } else {
        // setFixedWidth sets both the minimum and the maximum, so both are undone here; otherwise
        // a full-width format chosen after a ticket would keep the ticket's width.
        m_boiteApercu->setMinimumWidth(0);
        m_boiteApercu->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    // Jamais plus large que le panneau : ce qui dépasse est coupé, pas étiré.
    m_boiteApercu->setSizePolicy(ticket ? QSizePolicy::Fixed : QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void PageParametres::imprimerEssai()
{
    Imprimante *imprimante = m_dep.imprimante;
    // A printer given in the dependencies is used as is and not owned. Otherwise the system one is
    // created at the first test and kept by the page for the following ones.
    if (!imprimante) {
        if (!m_imprimanteSysteme)
            m_imprimanteSysteme = std::make_unique<ImprimanteSysteme>(window(), &m_dep.parametres);
        imprimante = m_imprimanteSysteme.get();
    }
    // Prints the view on display, in the format in force. The number repeats the one in
    // venteApercu and has to change with it.
    imprimerFacture(m_vue, QStringLiteral("FACT-000123"), m_logique.format(), m_dep.parametres, *imprimante);
}

} // namespace cerulia
