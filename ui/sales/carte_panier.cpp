/*
 * Builds the cart card of the sales screen and keeps it in step with LogiquePointDeVente. The
 * widgets are created once, in the constructor, and what the user does leaves as signals: the card
 * changes no sale data itself. The state comes back through actualiser, which reads the logic
 * without modifying it and must be called after each change. Text fields, mode buttons and the
 * client list are touched only when their value differs, so a refresh during typing does not
 * disturb them.
 */
#include "ui/sales/carte_panier.h"

#include "ui/sales/logique_point_de_vente.h"
#include "ui/sales/vue_panier.h"
#include "ui/widgets/combo_creation.h"
#include "ui/widgets/etiquette.h"
#include "ui/widgets/formats.h"
#include "ui/widgets/recherche_texte.h"
#include "ui/widgets/repolir.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace cerulia {

namespace {

// Un champ de texte reçoit un texte recalculé sans perdre le curseur quand rien ne change.
void poserTexte(QLineEdit *champ, const QString &texte)
{
    if (champ->text() != texte)
        champ->setText(texte);
}

void poserApercu(QLabel *etiquette, const LogiquePointDeVente::Apercu &a)
{
    etiquette->setText(a.texte);
    // An empty preview is hidden, so it takes no room under the field.
    etiquette->setVisible(!a.texte.isEmpty());
    // A style sheet rule that depends on a dynamic property is not evaluated again when the
    // property changes, hence repolir, and only on a real change. A property never set reads as
    // false, so a first preview without alert needs nothing.
    if (etiquette->property("alerte").toBool() != a.alerte) {
        etiquette->setProperty("alerte", a.alerte);
        repolir(etiquette);
    }
}

} // namespace

// Leaves the card incomplete: the total and the button have no text, and the deposit and cash
// blocks are both visible. A first call to actualiser is needed to give them their proper state.
CartePanier::CartePanier(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("cartePanier"));
    setProperty("role", "carte");
    setFixedWidth(largeur);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(16, 16, 16, 16);
    v->setSpacing(12);
    v->addWidget(etiquetteTexte(QStringLiteral("Panier"), QStringLiteral("titrePanier"), this, "sousTitre"));

    m_panier = new VuePanier(this);
    // The cart's signals are passed on unchanged, so whoever uses the card need not know
    // VuePanier.
    connect(m_panier, &VuePanier::quantiteSaisie, this, &CartePanier::quantiteSaisie);
    connect(m_panier, &VuePanier::quantiteQuittee, this, &CartePanier::quantiteQuittee);
    connect(m_panier, &VuePanier::retrait, this, &CartePanier::retrait);
    v->addWidget(m_panier);
    m_panierVide = etiquetteTexte(QStringLiteral("Recherchez un produit ci-contre pour l'ajouter."),
                                  QStringLiteral("panierVide"), this, "vide");
    m_panierVide->setWordWrap(true);
    v->addWidget(m_panierVide);

    auto *separateur = new QFrame(this);
    separateur->setObjectName(QStringLiteral("separateurPanier"));
    separateur->setFrameShape(QFrame::HLine);
    v->addWidget(separateur);
    auto *ligneTotal = new QHBoxLayout;
    ligneTotal->addWidget(etiquetteTexte(QStringLiteral("Total"), QStringLiteral("libelleTotal"), this));
    m_total = etiquetteTexte(QString(), QStringLiteral("totalPanier"), this);
    m_total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ligneTotal->addWidget(m_total, 1);
    v->addLayout(ligneTotal);

    // Client : obligatoire pour une vente à crédit.
    auto *ligneClient = new QHBoxLayout;
    ligneClient->setSpacing(4);
    ligneClient->addWidget(etiquetteTexte(QStringLiteral("Client"), QStringLiteral("libelleClient"), this, "champ"));
    m_obligatoire = etiquetteTexte(QStringLiteral("(obligatoire)"), QStringLiteral("clientObligatoire"), this, "erreur");
    ligneClient->addWidget(m_obligatoire);
    ligneClient->addStretch(1);
    v->addLayout(ligneClient);
    m_choixClient = new ComboCreation(this);
    m_choixClient->setObjectName(QStringLiteral("choixClient"));
    m_choixClient->setPlaceholder(QStringLiteral("Rechercher un client (ou en créer un)…"));
    m_choixClient->setCreateLabel(QStringLiteral("Créer le client"));
    // An empty id means no client and leaves as nullopt; actualiser does the reverse conversion
    // when it compares the selection.
    m_choixClient->onSelect = [this](const QString &id) {
        Q_EMIT clientChoisi(id.isEmpty() ? std::nullopt : std::optional<QString>(id));
    };
    // Only the typed text is sent out. A new client enters the list when the logic returns it in
    // clients() and actualiser runs.
    m_choixClient->onCreate = [this](const QString &texte) { Q_EMIT creationClient(texte); };
    v->addWidget(m_choixClient);

    auto *ligneModes = new QHBoxLayout;
    ligneModes->setSpacing(6);
    int rang = 0;
    for (const ModePaiement &mode : modesPaiement()) {
        auto *b = new QPushButton(mode.libelle, this);
        // The key shown follows the position in modesPaiement(), F1 for the first. The key itself
        // is not bound here, so changing that order means checking the shortcuts too.
        b->setToolTip(QStringLiteral("%1 (F%2)").arg(mode.libelle).arg(++rang));
        b->setObjectName(QStringLiteral("mode_") + mode.code);
        b->setProperty("variante", "mode");
        // actualiser finds the button of the current mode through this property.
        b->setProperty("code", mode.code);
        b->setProperty("actif", false);
        b->setCursor(Qt::PointingHandCursor);
        // The lambda outlives the loop, so it takes its own copy of the code instead of the
        // reference to the list element.
        const QString code = mode.code;
        connect(b, &QPushButton::clicked, this, [this, code] { Q_EMIT modeChoisi(code); });
        ligneModes->addWidget(b);
        m_modes.append(b);
    }
    v->addLayout(ligneModes);

    // The call also creates the field and its preview and stores them in the last two arguments,
    // so the connection can only come after it.
    m_blocAcompte = construireBlocSaisie(QStringLiteral("Acompte versé (GNF)"), QStringLiteral("libelleAcompte"),
                                         QStringLiteral("acompte"), QStringLiteral("0"), QStringLiteral("apercuReste"),
                                         m_acompte, m_apercuReste);
    // textEdited fires for the user's typing but not for setText: the text put back by actualiser
    // is therefore not sent out again as a new entry. The amount received relies on the same
    // thing.
    connect(m_acompte, &QLineEdit::textEdited, this, &CartePanier::acompteSaisi);
    v->addWidget(m_blocAcompte);
    // Espèces : ce que le client donne et la monnaie à lui rendre, imprimés sur le ticket.
    m_blocRecu = construireBlocSaisie(QStringLiteral("Montant reçu (GNF)"), QStringLiteral("libelleMontantRecu"),
                                      QStringLiteral("montantRecu"), QStringLiteral("Facultatif"),
                                      QStringLiteral("apercuMonnaie"), m_montantRecu, m_apercuMonnaie);
    connect(m_montantRecu, &QLineEdit::textEdited, this, &CartePanier::montantRecuSaisi);
    v->addWidget(m_blocRecu);

    m_erreur = etiquetteTexte(QString(), QStringLiteral("erreurVente"), this, "erreur");
    m_erreur->setWordWrap(true);
    v->addWidget(m_erreur);
    m_info = etiquetteTexte(QString(), QStringLiteral("infoVente"), this, "info");
    m_info->setWordWrap(true);
    v->addWidget(m_info);

    m_encaisser = new QPushButton(this);
    m_encaisser->setObjectName(QStringLiteral("boutonEncaisser"));
    m_encaisser->setCursor(Qt::PointingHandCursor);
    m_encaisser->setToolTip(QStringLiteral("Encaisser (F12 ou Ctrl+Entrée ; Entrée quand le bouton a le focus)"));
    // Entrée sur le bouton encaisse, comme Espace.
    m_encaisser->setAutoDefault(true);
    connect(m_encaisser, &QPushButton::clicked, this, &CartePanier::encaissement);
    v->addWidget(m_encaisser);
}

// Groups a label, a field and its preview in one widget, so that hiding the block hides all three.
// champ and apercu are references to the caller's pointers and are set here; the caller still has
// to place the block in its layout.
QWidget *CartePanier::construireBlocSaisie(const QString &libelle, const QString &nomLibelle, const QString &nomChamp,
                                           const QString &indication, const QString &nomApercu, QLineEdit *&champ,
                                           QLabel *&apercu)
{
    auto *bloc = new QWidget(this);
    auto *v = new QVBoxLayout(bloc);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    v->addWidget(etiquetteTexte(libelle, nomLibelle, bloc, "champ"));
    champ = new QLineEdit(bloc);
    champ->setObjectName(nomChamp);
    champ->setPlaceholderText(indication);
    // A hint for on-screen keyboards: it does not filter what a physical keyboard types, so the
    // signals may carry any text.
    champ->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    v->addWidget(champ);
    apercu = etiquetteTexte(QString(), nomApercu, bloc, "apercu");
    // Un refus (« L’acompte ne peut pas dépasser le total de la vente (…) ») se lit en entier.
    apercu->setWordWrap(true);
    v->addWidget(apercu);
    return bloc;
}

void CartePanier::definirLots(const QHash<QString, QString> &textes)
{
    m_panier->definirLots(textes);
}

// Copies the whole state of the logic into the widgets. It can be called as often as needed, and
// the same state gives the same display.
void CartePanier::actualiser(const LogiquePointDeVente &logique)
{
    m_panier->actualiser(logique.lignes());
    m_panierVide->setVisible(logique.lignes().isEmpty());
    m_panier->setVisible(!logique.lignes().isEmpty());
    const QString total = formaterMontant(logique.total());
    m_total->setText(total);

    const bool credit = logique.mode() == QLatin1String("CREDIT");
    m_obligatoire->setVisible(credit);
    for (QPushButton *b : std::as_const(m_modes)) {
        const bool actif = b->property("code").toString() == logique.mode();
        // Going from one mode to another restyles two buttons, the one left and the one chosen;
        // the others are not touched.
        if (b->property("actif").toBool() != actif) {
            b->setProperty("actif", actif);
            repolir(b);
        }
    }
    // The deposit shows for credit, the amount received for cash with a cart that is not empty, so
    // the two blocks are never visible together. Their texts are refreshed even while hidden and
    // are up to date when the block appears.
    m_blocAcompte->setVisible(credit);
    poserTexte(m_acompte, logique.acompte());
    poserApercu(m_apercuReste, logique.apercuReste());
    m_blocRecu->setVisible(logique.mode() == QLatin1String("ESPECES") && !logique.lignes().isEmpty());
    poserTexte(m_montantRecu, logique.montantRecu());
    poserApercu(m_apercuMonnaie, logique.apercuMonnaie());

    QList<OptionCombo> options;
    options.reserve(logique.clients().size());
    for (const Client &c : logique.clients())
        options.append(OptionCombo{c.id, c.nom, c.telephone.value_or(QString())});
    // Sorted before the comparison, because the combo holds the list in this order: comparing the
    // raw order would find a difference at nearly every refresh.
    trierEnFrancais(options, [](const OptionCombo &o) -> const QString & { return o.label; });
    // The sizes are compared first because std::equal gets no end for the second list and would
    // read past it if it were shorter. A changed name or telephone is enough to replace the
    // options.
    if (options.size() != m_choixClient->options().size()
        || !std::equal(options.begin(), options.end(), m_choixClient->options().begin(),
                       [](const OptionCombo &a, const OptionCombo &b) {
                           return a.id == b.id && a.label == b.label && a.sub == b.sub;
                       }))
        m_choixClient->setOptions(options);
    // Comes after the options, so that a client just added is already in the list when its id is
    // selected.
    if (m_choixClient->value() != logique.clientChoisi().value_or(QString()))
        m_choixClient->setValue(logique.clientChoisi().value_or(QString()));

    m_erreur->setText(logique.erreur().value_or(QString()));
    // The error and the information are independent: both can be visible at once, and each one
    // disappears when the logic no longer gives it.
    m_erreur->setVisible(logique.erreur().has_value());
    m_info->setText(logique.info().value_or(QString()));
    m_info->setVisible(logique.info().has_value());
    // While the logic is busy the amount gives way to « … ». Whether the button can be pressed
    // depends on peutEncaisser alone, not on this text.
    m_encaisser->setText(logique.occupe() ? QStringLiteral("…") : QStringLiteral("Encaisser ") + total);
    m_encaisser->setEnabled(logique.peutEncaisser());
}

} // namespace cerulia
