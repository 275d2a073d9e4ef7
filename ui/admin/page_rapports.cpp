/*
 * Builds the reports page and keeps it in step with a chosen period. The preset buttons, the date
 * fields and the popup calendar all write m_du and m_au, then start charger, which awaits the API
 * and stores the result in m_rapport or the error text in m_message. afficher turns that state
 * into widgets and is called again after each change, so display logic stays in one place. The
 * header must be built after the default dates are set, because its fields are filled from them.
 * Layout is separate: disposer reacts to width alone.
 */
#include "ui/admin/page_rapports.h"

#include "core/api/api.h"
#include "core/temps.h"
#include "ui/admin/graphique_ventes.h"
#include "ui/admin/rapports.h"
#include "ui/widgets/attente_page.h"
#include "ui/widgets/carte_chiffre.h"
#include "ui/widgets/etiquette.h"
#include "ui/widgets/export_fichier.h"
#include "ui/widgets/formats.h"
#include "ui/widgets/vider_disposition.h"

#include <QCalendarWidget>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace cerulia {

namespace {

constexpr int largeurLarge = 760; // en deçà : deux cartes par rangée, panneaux l'un sous l'autre

// The frame always gets a QVBoxLayout with the title as first item; callers rely on this when they
// cast layout() back. Pass titreVu only when the title must change later, as for the sales chart.
QFrame *panneau(const QString &nom, const QString &titre, QWidget *parent, QLabel **titreVu = nullptr)
{
    auto *p = new QFrame(parent);
    p->setObjectName(nom);
    p->setProperty("role", "carte");
    auto *v = new QVBoxLayout(p);
    v->setContentsMargins(16, 14, 16, 14);
    v->setSpacing(8);
    QLabel *t = etiquetteTexte(titre, nom + QStringLiteral("Titre"), p, "champ");
    v->addWidget(t);
    if (titreVu)
        *titreVu = t;
    return p;
}

// Hands the labels back through valeur and sousLigne so that afficher can fill them later. A null
// sousLigne asks for a card without a second line, and nothing is written back for it.
QFrame *carteChiffre(const QString &nom, const QString &libelle, QLabel *&valeur, QLabel **sousLigne, QWidget *parent)
{
    const CarteChiffre c = remplirCarteChiffre(new QFrame(parent), nom, libelle, "marque", sousLigne != nullptr);
    valeur = c.valeur;
    if (sousLigne)
        *sousLigne = c.sousLigne;
    return c.cadre;
}

} // namespace

PageRapports::PageRapports(DependancesRapports dependances, QWidget *parent)
    : QWidget(parent), m_dep(std::move(dependances))
{
    setObjectName(QStringLiteral("pageRapports"));
    // Without an injected clock the page owns one through m_tempsPropre, and m_dep.temps merely
    // points at it. After this block m_dep.temps can be dereferenced without a null test.
    if (!m_dep.temps) {
        m_tempsPropre = std::make_unique<TempsSysteme>();
        m_dep.temps = m_tempsPropre.get();
    }
    const auto [du, au] = rapports::periodeJours(m_dep.temps->maintenant(), 30);
    m_du = du;
    m_au = au;

    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(14);
    v->addWidget(construireEntete());
    m_messageVu = etiquetteTexte(QString(), QStringLiteral("messageRapports"), this, "erreur");
    m_messageVu->setWordWrap(true);
    v->addWidget(m_messageVu);
    m_info = etiquetteTexte(QString(), QStringLiteral("infoRapports"), this, "info");
    m_info->setWordWrap(true);
    m_info->hide();
    v->addWidget(m_info);
    m_chargement = etiquetteTexte(QStringLiteral("Chargement…"), QStringLiteral("chargementRapports"), this, "vide");
    v->addWidget(m_chargement);

    m_contenu = new QWidget(this);
    m_contenu->setObjectName(QStringLiteral("contenuRapports"));
    auto *c = new QVBoxLayout(m_contenu);
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(14);
    m_grilleCartes = new QGridLayout;
    m_grilleCartes->setSpacing(12);
    // This order is the reading order of the grid, since disposer passes the list on as it stands.
    // Each call also sets the member labels named in its arguments; the stock card has no second
    // line, hence the nullptr.
    m_cartes = {carteChiffre(QStringLiteral("carteCA"), QStringLiteral("Chiffre d'affaires"), m_ca, &m_nombreVentes, m_contenu),
                carteChiffre(QStringLiteral("cartePanier"), QStringLiteral("Panier moyen"), m_panier, &m_articles, m_contenu),
                carteChiffre(QStringLiteral("carteMarge"), QStringLiteral("Marge estimée"), m_marge, &m_taux, m_contenu),
                carteChiffre(QStringLiteral("carteStock"), QStringLiteral("Valeur du stock"), m_stock, nullptr, m_contenu)};
    c->addLayout(m_grilleCartes);

    // The title starts empty because it quotes the period of the report, which afficher knows only
    // once an answer has arrived.
    QFrame *ventes = panneau(QStringLiteral("panneauVentesParJour"), QString(), m_contenu, &m_titreGraphique);
    m_aucuneVente = etiquetteTexte(QStringLiteral("Aucune vente sur la période."), QStringLiteral("aucuneVente"), ventes, "vide");
    ventes->layout()->addWidget(m_aucuneVente);
    m_graphique = new GraphiqueVentes(ventes);
    ventes->layout()->addWidget(m_graphique);
    c->addWidget(ventes);

    m_panneaux = new QBoxLayout(QBoxLayout::LeftToRight);
    m_panneaux->setSpacing(12);
    QFrame *modes = panneau(QStringLiteral("panneauModes"), QStringLiteral("Par mode de paiement"), m_contenu);
    m_modes = new QVBoxLayout;
    m_modes->setSpacing(6);
    // layout() returns a plain QLayout, which has no addLayout or addStretch; the cast holds
    // because panneau installs a QVBoxLayout. Rows go into the nested m_modes, so emptying it on
    // refresh leaves the panel title and the stretch in place.
    static_cast<QVBoxLayout *>(modes->layout())->addLayout(m_modes);
    static_cast<QVBoxLayout *>(modes->layout())->addStretch(1);
    QFrame *top = panneau(QStringLiteral("panneauTop"), QStringLiteral("Top 10 des produits"), m_contenu);
    m_top = new QGridLayout;
    m_top->setHorizontalSpacing(10);
    m_top->setVerticalSpacing(6);
    static_cast<QVBoxLayout *>(top->layout())->addLayout(m_top);
    static_cast<QVBoxLayout *>(top->layout())->addStretch(1);
    m_panneaux->addWidget(modes, 1);
    m_panneaux->addWidget(top, 1);
    c->addLayout(m_panneaux);
    v->addWidget(m_contenu);
    v->addStretch(1);

    // m_colonnes is still 0 here, so this first call is certain to place the cards. charger comes
    // last because it runs at once up to its first wait and calls afficher, which needs the
    // widgets above to exist.
    disposer();
    afficher();
    charger();
}

PageRapports::~PageRapports()
{
    // The calendar has no parent, so Qt would not destroy it along with the page. The QPointer is
    // null if the popup has already gone, and deleting null does nothing.
    delete m_calendrier; // fenêtre surgissante, hors de la page
}

QWidget *PageRapports::construireEntete()
{
    auto *entete = new QWidget(this);
    entete->setObjectName(QStringLiteral("enteteRapports"));
    auto *h = new QHBoxLayout(entete);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(6);
    h->addWidget(etiquetteTexte(QStringLiteral("Rapports & statistiques"), QStringLiteral("titrePage"), entete, "titre"), 1);
    for (int jours : {7, 30, 90}) {
        auto *b = new QPushButton(QStringLiteral("%1 j").arg(jours), entete);
        b->setObjectName(QStringLiteral("periode%1").arg(jours));
        b->setProperty("variante", "petit");
        b->setProperty("contour", true);
        connect(b, &QPushButton::clicked, this, [this, jours] { choisirPeriode(jours); });
        h->addWidget(b);
    }
    // Builds one bound of the period, field plus calendar button, and appends both to the row; the
    // order of the calls below is therefore the order on screen. The flag debut is captured by
    // value and tells the shared slots which bound to change.
    auto champDate = [this, entete, h](bool debut) {
        auto *champ = new QLineEdit(entete);
        champ->setObjectName(debut ? QStringLiteral("dateDu") : QStringLiteral("dateAu"));
        champ->setPlaceholderText(QStringLiteral("AAAA-MM-JJ"));
        champ->setText((debut ? m_du : m_au).toString(Qt::ISODate));
        champ->setFixedWidth(118);
        champ->setAccessibleName(debut ? QStringLiteral("Date de début") : QStringLiteral("Date de fin"));
        // textEdited fires for typing but not for setText. choisirPeriode and the calendar can
        // therefore rewrite the fields without coming back through saisirDate and launching a
        // second request.
        connect(champ, &QLineEdit::textEdited, this, [this, debut](const QString &t) { saisirDate(debut, t); });
        h->addWidget(champ);
        auto *cal = new QPushButton(QStringLiteral("📅"), entete);
        cal->setObjectName(debut ? QStringLiteral("calendrierDu") : QStringLiteral("calendrierAu"));
        cal->setProperty("variante", "petit");
        cal->setAccessibleName(QStringLiteral("Choisir dans le calendrier"));
        connect(cal, &QPushButton::clicked, this, [this, debut] { ouvrirCalendrier(debut); });
        h->addWidget(cal);
        return champ;
    };
    m_champDu = champDate(true);
    h->addWidget(etiquetteTexte(QStringLiteral("→"), QStringLiteral("flechePeriode"), entete, "discret"));
    m_champAu = champDate(false);
    m_exporter = new QPushButton(QStringLiteral("Exporter (CSV)"), entete);
    m_exporter->setObjectName(QStringLiteral("exporterCsv"));
    m_exporter->setProperty("variante", "secondaire");
    connect(m_exporter, &QPushButton::clicked, this, &PageRapports::exporter);
    h->addWidget(m_exporter);
    return entete;
}

void PageRapports::choisirPeriode(int jours)
{
    const auto [du, au] = rapports::periodeJours(m_dep.temps->maintenant(), jours);
    // Compares the computed dates with the current ones, so pressing the button of the period
    // already selected sends no request.
    if (du == m_du && au == m_au)
        return;
    m_du = du;
    m_au = au;
    m_champDu->setText(du.toString(Qt::ISODate));
    m_champAu->setText(au.toString(Qt::ISODate));
    charger();
}

void PageRapports::saisirDate(bool debut, const QString &texte)
{
    // Une date à moitié tapée ne déclenche rien : seulement vide ou complète.
    const rapports::DateSaisie d = rapports::lireDateSaisie(texte);
    if (!d.complete)
        return;
    (debut ? m_du : m_au) = d.date;
    charger();
}

void PageRapports::ouvrirCalendrier(bool debut)
{
    // One popup serves both bounds, so the previous one is removed before a new one is made. With
    // WA_DeleteOnClose the popup destroys itself when dismissed, and the QPointer then falls back
    // to null.
    delete m_calendrier;
    m_calendrier = new QCalendarWidget;
    m_calendrier->setObjectName(QStringLiteral("calendrierRapports"));
    m_calendrier->setWindowFlag(Qt::Popup);
    m_calendrier->setAttribute(Qt::WA_DeleteOnClose);
    const QDate actuelle = debut ? m_du : m_au;
    // A bound can be invalid, for instance after its field was emptied; the calendar then keeps
    // its own default selection.
    if (actuelle.isValid())
        m_calendrier->setSelectedDate(actuelle);
    // A date is accepted on activation, not on a mere change of selection, so browsing the months
    // loads nothing. The field and the stored bound are updated together before charger reads the
    // latter.
    connect(m_calendrier, &QCalendarWidget::activated, this, [this, debut](QDate date) {
        (debut ? m_champDu : m_champAu)->setText(date.toString(Qt::ISODate));
        (debut ? m_du : m_au) = date;
        if (m_calendrier)
            m_calendrier->close();
        charger();
    });
    QLineEdit *champ = debut ? m_champDu : m_champAu;
    // A popup is a top-level window placed in screen coordinates, so the field's bottom left
    // corner has to be converted.
    m_calendrier->move(champ->mapToGlobal(QPoint(0, champ->height())));
    m_calendrier->show();
}

QCoro::Task<void> PageRapports::charger()
{
    // Taking a number makes m_demande differ from m_repondue, which is what chargementEnCours
    // tests; the afficher that follows thus switches to the loading state. Example: requests 1 and
    // 2 are sent, then answer 1 arrives; 1 differs from m_demande, now 2, so it is dropped and the
    // page goes on waiting for 2.
    const quint64 numero = ++m_demande;
    afficher();
    auto lu = co_await dans(this, m_dep.api.rapports(m_du, m_au));
    // Une réponse plus ancienne que la dernière demande est oubliée.
    if (lu.pageFermee() || numero != m_demande)
        co_return;
    m_repondue = numero;
    // A success clears the earlier error. A failure leaves m_rapport untouched, so an earlier
    // report stays on screen below the message while rapportAJour turns false and blocks its
    // export.
    m_message = lu ? QString() : lu.message(QStringLiteral("Erreur."));
    if (lu)
        m_rapport = std::move(*lu);
    afficher();
    Q_EMIT charge();
}

void PageRapports::exporter()
{
    // Un rapport qui ne répond pas aux champs (échec, lecture en cours) ne s'exporte pas :
    // le fichier porterait une période et en contiendrait une autre.
    if (!rapportAJour())
        return;
    const Rapport &rapport = *m_rapport;
    // The file name and the CSV content are both computed from the same report before the call
    // starts, so a load finishing while the user picks a path does not change what is exported.
    exporterFichier(
        this, m_dep.choisirFichier, QStringLiteral("Exporter le rapport"), rapports::nomFichierCsv(rapport),
        rapports::csvRapport(rapport),
        [this](const QString &chemin) {
            m_info->setText(QStringLiteral("Rapport exporté : ") + chemin);
            m_info->show();
            Q_EMIT exporte(chemin);
        },
        [this](const QString &message) {
            m_message = message;
            afficher();
        });
}

void PageRapports::afficher()
{
    m_messageVu->setText(m_message);
    m_messageVu->setVisible(!m_message.isEmpty());
    const bool montrer = m_rapport && !chargementEnCours();
    m_chargement->setVisible(!montrer);
    m_contenu->setVisible(montrer);
    // Same condition as the guard in exporter, so the button and the action cannot disagree.
    m_exporter->setEnabled(rapportAJour());
    if (!montrer)
        return;
    const Rapport &r = *m_rapport;
    m_ca->setText(formaterMontant(r.ca));
    m_nombreVentes->setText(QString::number(r.nombreVentes) + QStringLiteral(" ventes"));
    m_panier->setText(formaterMontant(r.panierMoyen));
    m_articles->setText(QString::number(r.nbArticles) + QStringLiteral(" articles"));
    m_marge->setText(formaterMontant(r.margeEstimee));
    m_taux->setText(rapports::ligneTauxMarge(r.tauxMarge));
    m_stock->setText(formaterMontant(r.valeurStock));
    // Uses the dates carried by the report, not those of the fields, so the title describes the
    // data drawn.
    m_titreGraphique->setText(QStringLiteral("Ventes par jour (%1 → %2)").arg(r.periode.du, r.periode.au));
    // Zero revenue shows the notice instead of the chart. Revenue with an empty series shows
    // neither.
    m_aucuneVente->setVisible(r.ca.estNul());
    m_graphique->setVisible(!r.ca.estNul() && !r.serie.isEmpty());
    m_graphique->definirSerie(r.serie);

    // The rows are rebuilt on each display; without emptying the layout first, those of the
    // previous report would pile up.
    viderDisposition(m_modes);
    if (r.parMode.isEmpty())
        m_modes->addWidget(etiquetteTexte(QStringLiteral("—"), QStringLiteral("aucunMode"), m_contenu, "discret"));
    for (const Rapport::ParMode &m : r.parMode) {
        auto *ligne = new QWidget(m_contenu);
        auto *h = new QHBoxLayout(ligne);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(etiquetteTexte(libelleModePaiement(m.mode), QStringLiteral("libelleMode"), ligne));
        h->addWidget(etiquetteTexte(QStringLiteral("(%1)").arg(m.count), QStringLiteral("nombreMode"), ligne, "discret"));
        h->addStretch(1);
        h->addWidget(etiquetteTexte(formaterMontant(m.montant), QStringLiteral("montantMode"), ligne, "fort"));
        m_modes->addWidget(ligne);
    }
    viderDisposition(m_top);
    if (r.topProduits.isEmpty())
        m_top->addWidget(etiquetteTexte(QStringLiteral("—"), QStringLiteral("aucunProduit"), m_contenu, "discret"), 0, 0);
    // Grid columns are rank, label, quantity and revenue. The rank is the position in the received
    // list, so index 0 shows 1; no sorting or cut at ten happens here.
    for (int i = 0; i < r.topProduits.size(); ++i) {
        const Rapport::TopProduit &p = r.topProduits[i];
        m_top->addWidget(etiquetteTexte(QString::number(i + 1), QStringLiteral("rangTop"), m_contenu, "discret"), i, 0);
        auto *libelle = etiquetteTexte(p.libelle, QStringLiteral("libelleTop"), m_contenu);
        libelle->setWordWrap(true);
        m_top->addWidget(libelle, i, 1);
        auto *q = etiquetteTexte(QStringLiteral("×%1").arg(p.quantite), QStringLiteral("quantiteTop"), m_contenu, "discret");
        q->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_top->addWidget(q, i, 2);
        auto *ca = etiquetteTexte(formaterMontant(p.ca), QStringLiteral("caTop"), m_contenu, "fort");
        ca->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_top->addWidget(ca, i, 3);
    }
    // The label column takes the spare width, which keeps the figures against the right edge and
    // lets long names wrap.
    m_top->setColumnStretch(1, 1);
}

void PageRapports::resizeEvent(QResizeEvent *evenement)
{
    QWidget::resizeEvent(evenement);
    disposer();
}

void PageRapports::disposer()
{
    // The threshold is inclusive: a width of 760 gives four columns and side by side panels, 759
    // gives two columns and stacked panels.
    const bool large = width() >= largeurLarge;
    m_panneaux->setDirection(large ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    const int colonnes = large ? 4 : 2;
    // Resizing calls this repeatedly; the cards are placed again only when the column count really
    // changes.
    if (colonnes == m_colonnes)
        return;
    m_colonnes = colonnes;
    disposerEnGrille(m_grilleCartes, m_cartes, colonnes);
}

} // namespace cerulia
