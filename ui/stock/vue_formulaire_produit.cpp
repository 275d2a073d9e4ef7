/*
 * Lays out a product entry form as one column and converts it to and from a FormulaireProduit. The
 * constructor decides which fields exist; ajouterChamp files each one under a text key, and the
 * other methods find the field and its error line by that key. Nothing is parsed or saved here:
 * the form emits enregistrement and offers its content through formulaire(), while definirOccupe
 * and the error setters bring the outcome back. All changes to the button's state go through
 * actualiserBouton.
 */
#include "ui/stock/vue_formulaire_produit.h"

#include "ui/widgets/etiquette.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace cerulia {

// The order of the calls is the order on screen. libelle and prix must exist in both
// presentations, because actualiserBouton dereferences them without a test. The button is created
// last, so no field may receive text before it: textChanged would reach actualiserBouton while
// m_bouton is still null.
VueFormulaireProduit::VueFormulaireProduit(Presentation presentation, bool nouveau, const QString &texteBouton,
                                           QWidget *enTete, QWidget *parent)
    : QWidget(parent), m_texteBouton(texteBouton)
{
    setObjectName(QStringLiteral("formulaireProduit"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    const bool catalogue = presentation == Presentation::Catalogue;

    // Note : texte riche fixe, sans donnée.
    auto *note = new QLabel(this);
    note->setObjectName(QStringLiteral("noteObligatoire"));
    note->setWordWrap(true);
    note->setTextFormat(Qt::RichText);
    note->setText(catalogue
        ? QStringLiteral("Les champs marqués <b>*</b> sont obligatoires. Une fiche complète (photo, DCI, dosage…) est mieux mise en valeur dans l'application patient.")
        : QStringLiteral("Les champs marqués <b>*</b> sont obligatoires. Après enregistrement, vous revenez à la réception avec le produit sélectionné."));
    note->setProperty("role", "discret");
    v->addWidget(note);
    // Once in the layout, the header has this form as Qt parent and is deleted with it.
    if (enTete)
        v->addWidget(enTete);

    ajouterChamp(v, QStringLiteral("libelle"), QStringLiteral("Libellé *"), false);
    ajouterChamp(v, QStringLiteral("prix"), QStringLiteral("Prix de vente (GNF) *"), true);
    if (catalogue)
        v->addWidget(etiquetteTexte(QStringLiteral("Identification"), QStringLiteral("sectionIdentification"), this, "section"));
    ajouterChamp(v, QStringLiteral("dci"), catalogue ? QStringLiteral("DCI (molécule)") : QStringLiteral("DCI"), false);
    ajouterChamp(v, QStringLiteral("codeBarre"), catalogue ? QStringLiteral("Code-barres (scan)") : QStringLiteral("Code-barres"), false);
    ajouterChamp(v, QStringLiteral("forme"), QStringLiteral("Forme (comprimé, sirop…)"), false);
    ajouterChamp(v, QStringLiteral("dosage"), QStringLiteral("Dosage (ex. 500mg)"), false);
    ajouterChamp(v, QStringLiteral("conditionnement"), QStringLiteral("Conditionnement"), false);
    ajouterChamp(v, QStringLiteral("categorie"), QStringLiteral("Catégorie"), false);
    ajouterChamp(v, QStringLiteral("fabricant"), catalogue ? QStringLiteral("Fabricant / laboratoire") : QStringLiteral("Fabricant"), false);
    if (catalogue)
        v->addWidget(etiquetteTexte(QStringLiteral("Gestion"), QStringLiteral("sectionGestion"), this, "section"));
    ajouterChamp(v, QStringLiteral("prixAchat"), QStringLiteral("Prix d'achat (GNF)"), true);
    if (catalogue && nouveau) {
        // The only optional input line: twelve exist in this case, eleven otherwise. Without it,
        // remplir drops f.stock and formulaire() returns it empty.
        ajouterChamp(v, QStringLiteral("stock"), QStringLiteral("Stock initial"), true);
        // La plateforme ne fait pas de lot de ce stock : on le dit, plutôt qu'un lot
        // fabriqué ici qui doublerait le stock à la réception.
        QLabel *note = etiquetteTexte(QStringLiteral("Sans lot ni date de péremption. Pour suivre les péremptions, "
                                                     "laissez 0 et réceptionnez ce stock depuis la page Stock."),
                                      QStringLiteral("noteStockInitial"), this, "discret");
        note->setWordWrap(true);
        v->addWidget(note);
    }
    ajouterChamp(v, QStringLiteral("seuilAlerte"), QStringLiteral("Seuil d'alerte"), true);
    if (catalogue) {
        v->addWidget(etiquetteTexte(QStringLiteral("Description / posologie"), QStringLiteral("libelleDescription"), this, "champ"));
        m_description = new QPlainTextEdit(this);
        m_description->setObjectName(QStringLiteral("champDescription"));
        // Otherwise Tab would insert a tab character instead of moving on to the checkbox.
        m_description->setTabChangesFocus(true);
        m_description->setFixedHeight(80);
        v->addWidget(m_description);
    }
    // Built in both presentations, so remplir and formulaire() use it without the null test that
    // m_description needs.
    m_ordonnance = new QCheckBox(catalogue ? QStringLiteral("Délivrance sur ordonnance uniquement")
                                           : QStringLiteral("Nécessite une ordonnance"), this);
    m_ordonnance->setObjectName(QStringLiteral("caseOrdonnance"));
    v->addWidget(m_ordonnance);

    m_erreur = etiquetteTexte(QString(), QStringLiteral("erreurFormulaire"), this, "erreur");
    m_erreur->setWordWrap(true);
    m_erreur->hide();
    v->addWidget(m_erreur);

    m_bouton = new QPushButton(m_texteBouton, this);
    m_bouton->setObjectName(QStringLiteral("boutonEnregistrerProduit"));
    m_bouton->setDefault(true);
    // A disabled button emits no click, so this needs no test, unlike the Enter key in
    // ajouterChamp.
    connect(m_bouton, &QPushButton::clicked, this, &VueFormulaireProduit::enregistrement);
    v->addWidget(m_bouton);
    actualiserBouton();
}

// Stacks a label, the input and a hidden error line, named after the key: "prix" gives
// libelle_prix, champ_prix and erreur_prix. remplir and formulaire() must spell the key the same
// way, since they take an unknown one for a missing field and say nothing.
QLineEdit *VueFormulaireProduit::ajouterChamp(QVBoxLayout *v, const QString &cle, const QString &libelle, bool numerique)
{
    v->addWidget(etiquetteTexte(libelle, QStringLiteral("libelle_") + cle, this, "champ"));
    auto *c = new QLineEdit(this);
    c->setObjectName(QStringLiteral("champ_") + cle);
    // A hint for virtual keyboards, not a validator: letters can still be typed, so the text may
    // not be a number.
    if (numerique)
        c->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // Entrée dans un champ vaut le bouton, quand il est actif.
    connect(c, &QLineEdit::returnPressed, this, [this] {
        if (m_bouton->isEnabled())
            Q_EMIT enregistrement();
    });
    connect(c, &QLineEdit::textChanged, this, &VueFormulaireProduit::actualiserBouton);
    v->addWidget(c);
    m_champs.insert(cle, c);
    auto *erreur = etiquetteTexte(QString(), QStringLiteral("erreur_") + cle, this, "erreur");
    erreur->setWordWrap(true);
    erreur->hide();
    v->addWidget(erreur);
    m_erreursChamps.insert(cle, erreur);
    return c;
}

// Replaces the whole form rather than merging: an empty value clears its field. An unknown key
// gives a null pointer from the hash and is skipped.
void VueFormulaireProduit::remplir(const FormulaireProduit &f)
{
    const QList<std::pair<QString, QString>> valeurs{
        {QStringLiteral("libelle"), f.libelle}, {QStringLiteral("prix"), f.prix},
        {QStringLiteral("prixAchat"), f.prixAchat}, {QStringLiteral("dci"), f.dci},
        {QStringLiteral("codeBarre"), f.codeBarre}, {QStringLiteral("forme"), f.forme},
        {QStringLiteral("dosage"), f.dosage}, {QStringLiteral("conditionnement"), f.conditionnement},
        {QStringLiteral("categorie"), f.categorie}, {QStringLiteral("fabricant"), f.fabricant},
        {QStringLiteral("stock"), f.stock}, {QStringLiteral("seuilAlerte"), f.seuilAlerte}};
    for (const auto &[cle, valeur] : valeurs)
        if (QLineEdit *c = m_champs.value(cle))
            c->setText(valeur);
    if (m_description)
        m_description->setPlainText(f.description);
    m_ordonnance->setChecked(f.necessiteOrdonnance);
    actualiserBouton();
}

// Returns the texts as typed, neither trimmed nor converted; checking them is left to whoever
// calls.
FormulaireProduit VueFormulaireProduit::formulaire() const
{
    auto texte = [this](const char *cle) {
        const QLineEdit *c = m_champs.value(QString::fromLatin1(cle));
        return c ? c->text() : QString();
    };
    FormulaireProduit f;
    f.libelle = texte("libelle");
    f.prix = texte("prix");
    f.prixAchat = texte("prixAchat");
    f.dci = texte("dci");
    f.codeBarre = texte("codeBarre");
    f.forme = texte("forme");
    f.dosage = texte("dosage");
    f.conditionnement = texte("conditionnement");
    f.categorie = texte("categorie");
    f.fabricant = texte("fabricant");
    f.stock = m_champs.contains(QStringLiteral("stock")) ? texte("stock") : QString();
    f.seuilAlerte = texte("seuilAlerte");
    f.description = m_description ? m_description->toPlainText() : QString();
    f.necessiteOrdonnance = m_ordonnance->isChecked();
    return f;
}

void VueFormulaireProduit::definirOccupe(bool occupe)
{
    // Fields stay editable while busy. Typing then runs actualiserBouton, but this flag keeps the
    // button grey until a call with false.
    m_occupe = occupe;
    actualiserBouton();
}

void VueFormulaireProduit::definirErreur(const QString &message)
{
    m_erreur->setText(message);
    m_erreur->setVisible(!message.isEmpty());
}

void VueFormulaireProduit::definirErreurChamp(const QString &cle, const QString &message)
{
    // Visits every error line, so at most one stays visible. With "prix" and a message, the line
    // under prix shows and the others are emptied; an empty message or an unknown key hides them
    // all.
    for (auto it = m_erreursChamps.cbegin(); it != m_erreursChamps.cend(); ++it) {
        const bool fautif = it.key() == cle && !message.isEmpty();
        it.value()->setText(fautif ? message : QString());
        it.value()->setVisible(fautif);
    }
    if (QLineEdit *c = m_champs.value(cle); c && !message.isEmpty())
        c->setFocus(Qt::OtherFocusReason);
}

void VueFormulaireProduit::actualiserBouton()
{
    m_bouton->setText(m_occupe ? QStringLiteral("…") : m_texteBouton);
    // Tests presence only: "0" or a single space counts as filled. With "Aspirine" as libelle and
    // an empty prix the button is grey; one character in prix enables it, unless busy.
    m_bouton->setEnabled(!m_occupe && !m_champs.value(QStringLiteral("libelle"))->text().isEmpty()
                         && !m_champs.value(QStringLiteral("prix"))->text().isEmpty());
}

} // namespace cerulia
