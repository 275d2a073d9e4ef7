/*
 * Collects what is needed to receive a lot into stock and signals when the user asks to record it.
 * The chosen product and supplier ids are kept here, apart from the combos, so option lists can be
 * replaced without losing the choice. The button, Enter in a text field and a validated date all
 * lead to the reception signal, under the single condition given by pret(). The panel records
 * nothing itself: saisie() gives the content, definirOccupe blocks a second request and
 * viderSaisie prepares the next lot.
 */
#include "ui/stock/vue_reception.h"

#include "ui/widgets/champ_date.h"
#include "ui/widgets/etiquette.h"
#include "ui/widgets/nom_produit.h"
#include "ui/widgets/recherche_texte.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace cerulia {

VueReception::VueReception(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("panneauReception"));
    setProperty("role", "carte");
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(16, 14, 16, 14);
    v->setSpacing(10);
    v->addWidget(etiquetteTexte(QStringLiteral("Réceptionner du stock"), QStringLiteral("titreReception"), this, "sousTitre"));
    auto *grille = new QGridLayout;
    grille->setHorizontalSpacing(12);
    grille->setVerticalSpacing(4);
    int colonne = 0;
    int rang = 0;
    // Puts each label above its field, three pairs across, so a pair takes two grid rows. The
    // third call lands in column 2, rows 0 and 1; the fourth wraps to column 0, rows 2 and 3. The
    // order of the calls is therefore the order on screen.
    auto ajouter = [&](const QString &libelle, const QString &nom, QWidget *champ) {
        grille->addWidget(etiquetteTexte(libelle, QStringLiteral("libelle_") + nom, this, "champ"), rang * 2, colonne);
        grille->addWidget(champ, rang * 2 + 1, colonne);
        if (++colonne == 3) {
            colonne = 0;
            ++rang;
        }
    };
    auto texte = [&](const QString &nom, const QString &indication, Qt::InputMethodHints indices) {
        auto *c = new QLineEdit(this);
        c->setObjectName(nom);
        c->setPlaceholderText(indication);
        c->setInputMethodHints(indices);
        // Entrée dans un champ simple de la réception vaut le bouton.
        connect(c, &QLineEdit::returnPressed, this, [this] {
            // Enter is emitted whatever the state of the button, so the condition has to be tested
            // again here.
            if (pret())
                Q_EMIT reception();
        });
        return c;
    };

    auto choix = [&](const QString &nom, const QString &indication, const QString &creation) {
        auto *c = new ComboCreation(this);
        c->setObjectName(nom);
        c->setPlaceholder(indication);
        c->setCreateLabel(creation);
        return c;
    };
    m_choixProduit = choix(QStringLiteral("choixProduit"), QStringLiteral("Saisir le nom du médicament…"),
                           QStringLiteral("Créer le produit"));
    m_choixProduit->onSelect = [this](const QString &id) { choisirProduit(id); };
    m_choixProduit->onCreate = [this](const QString &t) { Q_EMIT creationProduit(t); };
    ajouter(QStringLiteral("Médicament"), QStringLiteral("medicament"), m_choixProduit);

    m_quantite = texte(QStringLiteral("champQuantite"), QStringLiteral("Quantité reçue"), Qt::ImhDigitsOnly);
    // Quantity is the only typed text that pret() looks at, which is why the other text fields
    // have no such connection.
    connect(m_quantite, &QLineEdit::textChanged, this, &VueReception::actualiserBouton);
    ajouter(QStringLiteral("Quantité"), QStringLiteral("quantite"), m_quantite);
    m_numeroLot = texte(QStringLiteral("champNumeroLot"), QStringLiteral("Ex. PARA-2026-A"), Qt::ImhNone);
    ajouter(QStringLiteral("N° de lot"), QStringLiteral("numeroLot"), m_numeroLot);
    m_date = new ChampDate(this);
    connect(m_date, &ChampDate::validee, this, [this] {
        if (pret())
            Q_EMIT reception();
    });
    ajouter(QStringLiteral("Date de péremption"), QStringLiteral("datePeremption"), m_date);
    m_prixAchat = texte(QStringLiteral("champPrixAchat"), QStringLiteral("GNF"), Qt::ImhFormattedNumbersOnly);
    ajouter(QStringLiteral("Prix d'achat (unitaire)"), QStringLiteral("prixAchat"), m_prixAchat);

    m_choixFournisseur = choix(QStringLiteral("choixFournisseur"), QStringLiteral("Saisir le nom du fournisseur…"),
                               QStringLiteral("Créer le fournisseur"));
    m_choixFournisseur->onSelect = [this](const QString &id) { choisirFournisseur(id); };
    m_choixFournisseur->onCreate = [this](const QString &t) { Q_EMIT creationFournisseur(t); };
    ajouter(QStringLiteral("Fournisseur"), QStringLiteral("fournisseur"), m_choixFournisseur);
    for (int c = 0; c < 3; ++c)
        grille->setColumnStretch(c, 1);
    v->addLayout(grille);

    m_bouton = new QPushButton(QStringLiteral("Réceptionner"), this);
    m_bouton->setObjectName(QStringLiteral("boutonReceptionner"));
    m_bouton->setCursor(Qt::PointingHandCursor);
    connect(m_bouton, &QPushButton::clicked, this, &VueReception::reception);
    v->addWidget(m_bouton, 0, Qt::AlignLeft);
    actualiserBouton();
}

// Static and limited to its argument: it touches no widget or member, so it can run outside the
// interface thread. A product with 12 units gets the detail "12 en stock" beside its label.
ComboCreation::OptionsPliees VueReception::batirOptionsProduits(const ProduitsStock &produits)
{
    QList<OptionCombo> p;
    p.reserve(produits.size());
    for (qsizetype i = 0; i < produits.size(); ++i)
        // Avec le dosage : deux « Métronidazole comprimé » (250 et 500 mg) ne se confondent
        // pas, un lot n'est pas reçu sur le mauvais produit.
        p.append({produits.id(i), libelleEtDosage(produits.libelle(i), produits.dosage(i)),
                  QString::number(produits.stock(i)) + QStringLiteral(" en stock")});
    // Ordre français : « Érythromycine » parmi les E, pas après Z.
    trierEnFrancais(p, [](const OptionCombo &o) -> const QString & { return o.label; });
    return ComboCreation::plier(std::move(p));
}

ComboCreation::OptionsPliees VueReception::batirOptionsFournisseurs(const QList<Fournisseur> &fournisseurs)
{
    QList<OptionCombo> f;
    f.reserve(fournisseurs.size());
    // A supplier without a telephone gets an empty detail.
    for (const Fournisseur &x : fournisseurs)
        f.append({x.id, x.nom, x.telephone.value_or(QString())});
    trierEnFrancais(f, [](const OptionCombo &o) -> const QString & { return o.label; });
    return ComboCreation::plier(std::move(f));
}

// Only hands the combo a callback. When the combo calls it, the signal asks the owner for the
// list, which comes back through definirOptionsProduits.
void VueReception::attendreOptionsProduits()
{
    m_choixProduit->attendreOptions([this] { Q_EMIT optionsProduitsDemandees(); });
}

void VueReception::definirOptionsProduits(ComboCreation::OptionsPliees options)
{
    m_choixProduit->setOptions(std::move(options));
    // Applies the panel's own choice again after the list is replaced; with no product chosen, the
    // id is empty.
    m_choixProduit->setValue(m_produitChoisi);
}

void VueReception::definirOptionsFournisseurs(ComboCreation::OptionsPliees options)
{
    m_choixFournisseur->setOptions(std::move(options));
    m_choixFournisseur->setValue(m_fournisseurChoisi);
}

// Filled by position, so this order must match the fields of SaisieReception: two texts swapped
// would still compile. The texts go out as typed, without any number check.
SaisieReception VueReception::saisie() const
{
    return {m_produitChoisi,     m_quantite->text(),  m_numeroLot->text(),
            m_date->texteIso(), m_prixAchat->text(), m_fournisseurChoisi};
}

// The name is written only while the options are pending, since the combo then has no list in
// which to find it; later the argument is ignored. An empty id removes the choice and greys the
// button.
void VueReception::choisirProduit(const QString &id, const QString &libelle)
{
    m_produitChoisi = id;
    if (!libelle.isEmpty() && m_choixProduit->enAttente())
        m_choixProduit->champ()->setText(libelle);
    m_choixProduit->setValue(id);
    actualiserBouton();
}

// No button update here: the supplier is not a condition of pret().
void VueReception::choisirFournisseur(const QString &id)
{
    m_fournisseurChoisi = id;
    m_choixFournisseur->setValue(id);
}

// Clearing the quantity emits textChanged, which greys the button without an explicit call, even
// though the product stays chosen.
void VueReception::viderSaisie()
{
    m_quantite->clear();
    m_numeroLot->clear();
    m_date->vider();
    m_prixAchat->clear();
}

void VueReception::definirOccupe(bool occupe)
{
    m_occupe = occupe;
    actualiserBouton();
}

// Tests that a quantity is present, not its value: "0" passes. A product with an empty quantity
// does not, nor does a complete entry while busy.
bool VueReception::pret() const { return !m_occupe && !m_produitChoisi.isEmpty() && !m_quantite->text().isEmpty(); }

// Nothing watches pret() by itself: a condition added there also needs a call to this method
// wherever its value changes, as definirOccupe and choisirProduit do.
void VueReception::actualiserBouton() { m_bouton->setEnabled(pret()); }

} // namespace cerulia
