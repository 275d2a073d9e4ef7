/*
 * Shows the till as one of two cards, open or closed, plus a summary of the last closing, and
 * carries out opening, counting, closing and printing. State lives in m_logique; the slots change
 * it, then actualiser() redraws the widgets from it. Opening and closing follow one path: check,
 * commencerEnvoi(), wait for the server, envoiFini(), then charger() to read the till again. The
 * waits are coroutines the page may not outlive, so each one is followed by a pageFermee() test
 * before the page is used. The closing summary is written through a shared memory that does not
 * depend on the page.
 */
#include "ui/sales/page_caisse.h"

#include "core/api/api.h"
#include "ui/receipt/impression_facture.h"
#include "ui/widgets/boites_dialogue.h"
#include "ui/widgets/etiquette.h"
#include "ui/widgets/formats.h"
#include "ui/widgets/vider_disposition.h"

#include <QDateTime>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace cerulia {

namespace {

constexpr int largeurColonne = 512;

} // namespace

// This shorthand leaves parametres null, so a page built this way hides the button that prints the
// summary.
PageCaisse::PageCaisse(Api &api, LogiqueCaisse::MemoireResume resume, QWidget *parent)
    : PageCaisse(DependancesCaisse{.api = api, .resume = std::move(resume)}, parent)
{
}

// m_dep is declared before m_logique in the class, so m_dep.resume is already filled when
// m_logique receives it. Swapping the two members would read an object not yet built.
PageCaisse::PageCaisse(DependancesCaisse dependances, QWidget *parent)
    : QWidget(parent), m_dep(std::move(dependances)), m_logique(m_dep.resume)
{
    setObjectName(QStringLiteral("pageCaisse"));
    auto *exterieur = new QHBoxLayout(this);
    exterieur->setContentsMargins(0, 0, 0, 0);
    auto *colonne = new QWidget(this);
    colonne->setMaximumWidth(largeurColonne);
    // La colonne prend jusqu'à 512 px, le reste de la largeur reste vide à droite.
    exterieur->addWidget(colonne, 10);
    exterieur->addStretch(1);
    auto *v = new QVBoxLayout(colonne);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(16);
    v->addWidget(etiquetteTexte(QStringLiteral("Caisse"), QStringLiteral("titrePage"), colonne, "titre"));
    m_ligneErreur = etiquetteTexte(QString(), QStringLiteral("erreurCaisse"), colonne, "erreur");
    m_ligneErreur->setWordWrap(true);
    v->addWidget(m_ligneErreur);
    v->addWidget(m_carteOuverte = construireCarteOuverte());
    v->addWidget(m_carteFermee = construireCarteFermee());
    v->addWidget(m_carteResume = construireCarteResume());
    v->addStretch(1);
    // The three cards must exist before this first call, which touches widgets in each of them.
    // charger() comes last because it starts running at once, up to its first wait, and calls
    // actualiser() itself.
    actualiser();
    charger();
}

QFrame *PageCaisse::construireCarteOuverte()
{
    auto *carte = new QFrame(this);
    carte->setObjectName(QStringLiteral("carteCaisseOuverte"));
    carte->setProperty("role", "carte");
    auto *v = new QVBoxLayout(carte);
    v->setContentsMargins(20, 20, 20, 20);
    v->setSpacing(12);
    auto *grille = new QGridLayout;
    grille->setHorizontalSpacing(16);
    grille->setVerticalSpacing(10);
    // Adds one label and value row, and stores the value widget in the member passed by reference.
    // The value keeps a pointer to its label in the "libelle" property, which lets actualiser()
    // hide both together.
    auto ligne = [&](int rang, const QString &libelle, const QString &nom, QLabel *&valeur) {
        QLabel *texte = etiquetteTexte(libelle, nom + QStringLiteral("Libelle"), carte, "libelleCaisse");
        grille->addWidget(texte, rang, 0);
        valeur = etiquetteTexte(QString(), nom, carte, "valeurCaisse");
        valeur->setProperty("libelle", QVariant::fromValue<QObject *>(texte));
        valeur->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grille->addWidget(valeur, rang, 1);
    };
    ligne(0, QStringLiteral("Ouverte le"), QStringLiteral("caisseOuverteLe"), m_ouverteLe);
    ligne(1, QStringLiteral("Fond initial"), QStringLiteral("caisseFond"), m_fond);
    ligne(2, QStringLiteral("Ventes encaissées"), QStringLiteral("caisseVentes"), m_ventes);
    // Le détail, quand le serveur le donne : ce qui va au tiroir, ce qui n'y va pas.
    ligne(3, QStringLiteral("Espèces reçues (ventes, acomptes, remboursements)"), QStringLiteral("caisseEspeces"),
          m_especes);
    ligne(4, QStringLiteral("Carte (hors tiroir)"), QStringLiteral("caisseCarte"), m_carte);
    ligne(5, QStringLiteral("Mobile Money (hors tiroir)"), QStringLiteral("caisseMobileMoney"), m_mobile);
    auto *separateur = new QFrame(carte);
    separateur->setObjectName(QStringLiteral("separateurCaisse"));
    separateur->setFrameShape(QFrame::HLine);
    grille->addWidget(separateur, 6, 0, 1, 2);
    ligne(7, QStringLiteral("Espèces attendues dans le tiroir"), QStringLiteral("caisseTheorique"), m_theorique);
    // Rows are found again by number here: 7 is the expected drawer total, 3 the long cash label
    // that has to wrap. Renumbering the calls above means changing these positions too, since an
    // empty cell would give a null item.
    grille->itemAtPosition(7, 0)->widget()->setProperty("role", "totalCaisse");
    m_theorique->setProperty("role", "totalCaisse");
    static_cast<QLabel *>(grille->itemAtPosition(3, 0)->widget())->setWordWrap(true);
    grille->setColumnStretch(0, 1);
    v->addLayout(grille);

    m_compte = new QLineEdit(carte);
    m_compte->setObjectName(QStringLiteral("montantReel"));
    m_compte->setPlaceholderText(QStringLiteral("Montant réel en caisse (comptage)"));
    // This only advises on-screen keyboards and filters nothing: any text can still be typed, and
    // lireComptage() decides whether it is an amount.
    m_compte->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    connect(m_compte, &QLineEdit::textChanged, this, &PageCaisse::actualiser);
    // Entrée ne clôture pas d'emblée : elle demande la même confirmation que le bouton.
    connect(m_compte, &QLineEdit::returnPressed, this, [this] {
        // Enter reaches the field even while the button is disabled, so the button's state is
        // tested by hand.
        if (m_cloturer->isEnabled())
            demanderCloture();
    });
    v->addWidget(m_compte);
    m_ecart = etiquetteTexte(QString(), QStringLiteral("ecartCaisse"), carte, "discret");
    v->addWidget(m_ecart);
    m_cloturer = new QPushButton(QStringLiteral("Clôturer la caisse"), carte);
    m_cloturer->setObjectName(QStringLiteral("boutonCloturer"));
    m_cloturer->setProperty("variante", "danger");
    m_cloturer->setCursor(Qt::PointingHandCursor);
    connect(m_cloturer, &QPushButton::clicked, this, [this] { demanderCloture(); });
    v->addWidget(m_cloturer);
    return carte;
}

QFrame *PageCaisse::construireCarteFermee()
{
    auto *carte = new QFrame(this);
    carte->setObjectName(QStringLiteral("carteCaisseFermee"));
    carte->setProperty("role", "carte");
    auto *v = new QVBoxLayout(carte);
    v->setContentsMargins(20, 20, 20, 20);
    v->setSpacing(12);
    v->addWidget(etiquetteTexte(QStringLiteral("Aucune caisse ouverte."), QStringLiteral("aucuneCaisse"), carte, "vide"));
    m_fondSaisi = new QLineEdit(carte);
    m_fondSaisi->setObjectName(QStringLiteral("fondInitial"));
    m_fondSaisi->setPlaceholderText(QStringLiteral("Fond de caisse initial (GNF)"));
    m_fondSaisi->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    connect(m_fondSaisi, &QLineEdit::textChanged, this, &PageCaisse::actualiser);
    connect(m_fondSaisi, &QLineEdit::returnPressed, this, [this] {
        if (m_ouvrir->isEnabled())
            ouvrir();
    });
    v->addWidget(m_fondSaisi);
    m_ouvrir = new QPushButton(QStringLiteral("Ouvrir la caisse"), carte);
    m_ouvrir->setObjectName(QStringLiteral("boutonOuvrir"));
    m_ouvrir->setCursor(Qt::PointingHandCursor);
    connect(m_ouvrir, &QPushButton::clicked, this, [this] { ouvrir(); });
    v->addWidget(m_ouvrir);
    return carte;
}

QFrame *PageCaisse::construireCarteResume()
{
    auto *carte = new QFrame(this);
    carte->setObjectName(QStringLiteral("carteResumeCloture"));
    carte->setProperty("role", "carte");
    auto *v = new QVBoxLayout(carte);
    v->setContentsMargins(20, 20, 20, 20);
    v->setSpacing(10);
    v->addWidget(etiquetteTexte(QStringLiteral("Dernière clôture"), QStringLiteral("titreResumeCloture"), carte,
                                "sousTitre"));
    // Left empty here: montrerResume() fills this grid and notes on the widget which closing it
    // shows.
    m_lignesResume = new QWidget(carte);
    new QGridLayout(m_lignesResume);
    m_lignesResume->layout()->setContentsMargins(0, 0, 0, 0);
    v->addWidget(m_lignesResume);
    m_imprimerResume = new QPushButton(QStringLiteral("🖨️ Imprimer le résumé"), carte);
    m_imprimerResume->setObjectName(QStringLiteral("boutonImprimerResume"));
    m_imprimerResume->setProperty("variante", "secondaire");
    m_imprimerResume->setCursor(Qt::PointingHandCursor);
    // Sans réglages du poste, pas de format de ticket : pas d'impression.
    m_imprimerResume->setVisible(m_dep.parametres != nullptr);
    connect(m_imprimerResume, &QPushButton::clicked, this, &PageCaisse::imprimerResume);
    v->addWidget(m_imprimerResume);
    return carte;
}

// Defined here and not in the header, where Imprimante is only declared: destroying the unique_ptr
// needs the complete type.
PageCaisse::~PageCaisse() = default;

// La caisse, et à la première lecture le nom de la pharmacie (tête du résumé imprimé),
// qui peut manquer sans gêner.
QCoro::Task<void> PageCaisse::charger()
{
    m_logique.effacerErreur();
    actualiser();
    // The flag is set only by a successful reading, so a pharmacy that could not be read is asked
    // for again, alongside the till, at the next call. Its failure shows no message.
    if (!m_pharmacieLue) {
        auto lu = co_await ensemble(this, m_dep.api.caisseCourante(), m_dep.api.maPharmacie());
        if (lu.pageFermee())
            co_return;
        auto &[caisse, pharmacie] = lu.issues;
        if (pharmacie) {
            m_pharmacieLue = true;
            m_logique.definirPharmacie(pharmacie->nom);
        }
        recevoir(caisse);
        co_return;
    }
    auto lue = co_await dans(this, m_dep.api.caisseCourante());
    if (lue.pageFermee())
        co_return;
    recevoir(lue);
}

// Common end of both kinds of reading. A successful reading can hold an empty optional, which
// leads to the closed card; only a failed one goes to lectureEchouee(). The signal leaves after
// the redraw, so listeners find the widgets up to date.
void PageCaisse::recevoir(const Issue<std::optional<Caisse>> &lue)
{
    if (lue)
        m_logique.caisseLue(*lue);
    else
        m_logique.lectureEchouee(lue.message(QStringLiteral("Erreur.")));
    actualiser();
    Q_EMIT charge();
}

QCoro::Task<void> PageCaisse::ouvrir()
{
    const std::optional<Montant> fond = LogiqueCaisse::lireFond(m_fondSaisi->text());
    // Tested again although the button was enabled: a call that finds a sending under way, or a
    // float that cannot be read, must send nothing.
    if (m_logique.occupee() || !fond)
        co_return;
    m_logique.commencerEnvoi();
    actualiser();
    // Taken before the wait, because m_logique disappears with the page while this local copy
    // remains. The arrow in memoire->reset() empties the stored summary, not the pointer.
    const LogiqueCaisse::MemoireResume memoire = m_logique.memoire();
    auto fait = co_await dans(this, m_dep.api.ouvrirCaisse(*fond));
    // Une caisse ouverte : le résumé de la clôture d'avant n'a plus lieu d'être.
    if (fait)
        memoire->reset();
    // The order of the two tests matters: envoiFini() touches widgets, so it may run only once the
    // page is known to be there. When it returns false, the till is not read again.
    if (fait.pageFermee() || !envoiFini(fait, QStringLiteral("Ouverture impossible."), m_fondSaisi))
        co_return;
    co_await charger();
}

void PageCaisse::demanderCloture()
{
    const std::optional<Montant> compte = LogiqueCaisse::lireComptage(m_compte->text());
    if (!m_logique.peutCloturer(m_compte->text()) || !compte)
        return;
    // Annuler par défaut : on revient au comptage. La boîte part avec la page.
    QPointer<PageCaisse> page(this);
    // The amount is fixed when the question is asked: what is sent is the figure the question
    // showed, whatever the field holds by the time of the answer.
    const Montant montant = *compte;
    demanderConfirmation(this, m_logique.question(montant), [page, montant](bool ok) {
        if (page && ok)
            page->cloturer(montant);
    });
}

QCoro::Task<void> PageCaisse::cloturer(Montant compte)
{
    // The question may have stayed open for a while, so the state is checked again: without a till
    // there is nothing to close or to summarise.
    if (m_logique.occupee() || !m_logique.caisse())
        co_return;
    // Computed before sending, while m_logique still holds the till being closed; the reading that
    // follows a success replaces it. It is stored only if the server accepts the closing.
    const ResumeCloture resume = m_logique.resumePour(compte, QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
    const LogiqueCaisse::MemoireResume memoire = m_logique.memoire();
    m_logique.commencerEnvoi();
    actualiser();
    auto fait = co_await dans(this, m_dep.api.fermerCaisse(compte));
    // Gardé pour la session même si la page est partie entre-temps.
    if (fait)
        *memoire = resume;
    if (fait.pageFermee() || !envoiFini(fait, QStringLiteral("Clôture impossible."), m_compte))
        co_return;
    co_await charger();
}

// Après un envoi : le message de l'échec (faux), sinon le champ vidé (vrai : relire la caisse).
bool PageCaisse::envoiFini(const Issue<Fait> &fait, const QString &repli, QLineEdit *champ)
{
    m_logique.envoiFini(fait ? std::nullopt : std::optional<QString>(fait.message(repli)));
    // Only a success clears the field; after a failure the typed amount stays for another try.
    // Clearing may already redraw through textChanged, but the call below is still needed for the
    // failure case.
    if (fait)
        champ->clear();
    actualiser();
    return fait.reussie();
}

void PageCaisse::imprimerResume()
{
    const std::optional<ContenuResume> contenu = m_logique.contenuImprime();
    if (!contenu || !m_dep.parametres)
        return;
    // With no printer supplied, the system one is created at the first print and kept.
    // m_dep.imprimante then points to the object m_imprimantePropre owns, so later prints reuse
    // it.
    if (!m_dep.imprimante) {
        m_imprimantePropre = std::make_unique<ImprimanteSysteme>(window(), m_dep.parametres);
        m_dep.imprimante = m_imprimantePropre.get();
    }
    // The namespace is required: inside the class, the bare name would find the member function of
    // the same name, which hides the free one.
    cerulia::imprimerResume(*contenu, m_logique.titreImprime(), *m_dep.parametres, *m_dep.imprimante);
}

void PageCaisse::actualiser()
{
    const std::optional<QString> &erreur = m_logique.erreur();
    m_ligneErreur->setText(erreur.value_or(QString()));
    m_ligneErreur->setVisible(erreur.has_value());
    const std::optional<Caisse> &caisse = m_logique.caisse();
    m_carteOuverte->setVisible(caisse.has_value());
    m_carteFermee->setVisible(!caisse.has_value());
    // Without a till the figures keep their former text, unseen because their card is hidden.
    if (caisse) {
        m_ouverteLe->setText(formaterDateHeure(caisse->ouvertAt));
        m_fond->setText(formaterMontant(caisse->fondInitial));
        m_ventes->setText(QString::number(caisse->nombreVentes) + QStringLiteral(" · ")
                          + formaterMontant(caisse->totalEncaisse));
        // An absent total hides its whole row, label included, instead of passing for zero; a
        // total that is present and equal to 0 is still shown.
        const auto montrer = [](QLabel *valeur, const std::optional<Montant> &m) {
            valeur->setText(m ? formaterMontant(*m) : QString());
            valeur->setVisible(m.has_value());
            qobject_cast<QWidget *>(valeur->property("libelle").value<QObject *>())->setVisible(m.has_value());
        };
        montrer(m_especes, caisse->totalEspeces);
        montrer(m_carte, caisse->totalCarte);
        montrer(m_mobile, caisse->totalMobileMoney);
        m_theorique->setText(formaterMontant(caisse->attenduTiroir()));
    }
    montrerResume();
    m_cloturer->setEnabled(m_logique.peutCloturer(m_compte->text()));
    m_ecart->setText(m_logique.ligneEcart(m_compte->text()));
    // The gap line takes up room only when ligneEcart() has something to say about the typed
    // count.
    m_ecart->setVisible(!m_ecart->text().isEmpty());
    m_ouvrir->setEnabled(m_logique.peutOuvrir(m_fondSaisi->text()));
}

// Le résumé de la dernière clôture, tant qu'aucune caisse n'est ouverte ; ses lignes ne
// sont refaites que pour une autre clôture.
void PageCaisse::montrerResume()
{
    m_carteResume->setVisible(m_logique.resumeMontre());
    const std::optional<ResumeCloture> &resume = m_logique.resume();
    // A closing is recognised by its fermeAt. actualiser() runs at each keystroke, so without this
    // test the rows would be destroyed and rebuilt every time.
    if (!resume || m_lignesResume->property("resumeMontre").toString() == resume->fermeAt)
        return;
    m_lignesResume->setProperty("resumeMontre", resume->fermeAt);
    auto *grille = static_cast<QGridLayout *>(m_lignesResume->layout());
    viderDisposition(grille);
    int rang = 0;
    // rang moves on only with the value, so both halves of a pair share a row: the first goes to
    // (0,0) and (0,1), the second to (1,0) and (1,1).
    for (const auto &[libelle, valeur] : resume->lignes()) {
        grille->addWidget(etiquetteTexte(libelle, QStringLiteral("libelleResume"), m_lignesResume, "libelleCaisse"), rang,
                          0);
        auto *v = etiquetteTexte(valeur, QStringLiteral("valeurResume"), m_lignesResume, "valeurCaisse");
        v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grille->addWidget(v, rang++, 1);
    }
}

} // namespace cerulia
