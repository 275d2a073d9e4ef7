/*
 * Shows the quote being built for an order and passes each edit on to the LogiqueCommande it
 * shares with its owner. User input goes to the logic first, then actualiserProduits or
 * actualiserSelection reads the logic back into the widgets; only the amount of a single line is
 * multiplied out here. Rows are rebuilt when the list of chosen product ids changes, and are
 * otherwise updated in place through hashes keyed by product id. The constructor fills in neither
 * the empty-list message nor the total, so the owner has to run both refresh methods before the
 * panel reflects the logic. Sending the quote is only signalled, through chiffrerDemande.
 */
#include "ui/orders/vue_devis.h"

#include "ui/orders/liste_devis.h"
#include "ui/orders/logique_commande.h"
#include "ui/orders/panneau_commande.h"
#include "ui/widgets/etiquette.h"
#include "ui/widgets/formats.h"
#include "ui/widgets/nom_produit.h"
#include "ui/widgets/repolir.h"
#include "ui/widgets/vider_disposition.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace cerulia {

VueDevis::VueDevis(LogiqueCommande &logique, QWidget *parent) : QFrame(parent), m_logique(logique)
{
    QVBoxLayout *v = preparerPanneau(this, QStringLiteral("panneauChiffrage"), "ambre",
                                     QStringLiteral("Saisir les produits de l’ordonnance"), QStringLiteral("titreChiffrage"));
    v->addWidget(notePanneau(QStringLiteral("Lisez l’ordonnance, ajoutez les médicaments prescrits puis chiffrez la commande. "
                                            "Le patient sera invité à payer."),
                             QStringLiteral("noteChiffrage"), this));
    m_recherche = new QLineEdit(this);
    m_recherche->setObjectName(QStringLiteral("rechercheDevis"));
    m_recherche->setPlaceholderText(QStringLiteral("Rechercher un médicament…"));
    m_recherche->setClearButtonEnabled(true);
    // textChanged also fires when the clear button empties the field, so the full list comes back
    // then too. The logic must receive the text first, because actualiserProduits reads the
    // filtered result from it.
    connect(m_recherche, &QLineEdit::textChanged, this, [this](const QString &texte) {
        m_logique.definirRecherche(texte);
        actualiserProduits();
    });
    // Entrée dans la recherche : le premier produit offert, comme au comptoir.
    connect(m_recherche, &QLineEdit::returnPressed, this, [this] {
        // The entries of indicesOfferts are indexes to pass to produitActif, not products. The
        // emptiness test is needed because first() may not be called on an empty list.
        if (!m_logique.indicesOfferts().isEmpty())
            choisirProduit(m_logique.produitActif(m_logique.indicesOfferts().first()).id);
    });
    v->addWidget(m_recherche);

    // Un modèle et une vue : avec 10 000 produits, une frappe ne refait que le filtre et
    // les quelques rangées visibles.
    m_modele = new ModeleProduitsDevis(m_logique, this);
    m_liste = new ListeProduitsDevis(this);
    m_liste->setModel(m_modele);
    m_liste->setFixedHeight(220);
    m_liste->setAccessibleName(QStringLiteral("Produits du catalogue"));
    connect(m_liste, &ListeProduitsDevis::produitChoisi, this, &VueDevis::choisirProduit);
    v->addWidget(m_liste);
    m_aucunProduit = etiquetteTexte(QString(), QStringLiteral("aucunProduitDevis"), this, "discret");
    m_aucunProduit->setWordWrap(true);
    m_aucunProduit->hide();
    v->addWidget(m_aucunProduit);

    // Creates m_boite, so it has to run before the next line puts that box in the layout.
    construireSelection();
    v->addWidget(m_boite);

    m_chiffrer = new QPushButton(QStringLiteral("Chiffrer et envoyer au patient"), this);
    m_chiffrer->setObjectName(QStringLiteral("chiffrer"));
    connect(m_chiffrer, &QPushButton::clicked, this, &VueDevis::chiffrerDemande);
    v->addWidget(m_chiffrer, 0, Qt::AlignLeft);
}

void VueDevis::construireSelection()
{
    m_boite = new QFrame(this);
    m_boite->setObjectName(QStringLiteral("selectionDevis"));
    m_boite->setProperty("role", "carte");
    auto *v = new QVBoxLayout(m_boite);
    v->setContentsMargins(12, 10, 12, 10);
    // The rows get a layout of their own so that rebatirLignes can empty it without touching the
    // message and the total that sit below it in the same box.
    m_lignes = new QVBoxLayout;
    m_lignes->setSpacing(4);
    v->addLayout(m_lignes);
    m_message = etiquetteTexte(QString(), QStringLiteral("messageDevis"), m_boite, "erreur");
    m_message->setWordWrap(true);
    m_message->hide();
    v->addWidget(m_message);
    auto *total = new QHBoxLayout;
    total->addWidget(etiquetteTexte(QStringLiteral("Total"), QStringLiteral("libelleTotalDevis"), m_boite, "fort"));
    m_total = etiquetteTexte(QString(), QStringLiteral("totalDevis"), m_boite, "fort");
    m_total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    total->addWidget(m_total, 1);
    v->addLayout(total);
}

// The result is a snapshot: rebatirLignes replaces the row widgets, so callers must ask again
// after each lignesRebaties.
QList<QWidget *> VueDevis::focalisables() const
{
    QList<QWidget *> ordre{m_recherche, m_liste};
    ordre += m_focalisablesLignes;
    ordre << m_chiffrer;
    return ordre;
}

// --- Affichage -------------------------------------------------------------------------

void VueDevis::actualiserProduits()
{
    m_modele->actualiser();
    // An empty list has two causes with different wording: the search matches nothing although
    // active products exist, or there is no active product at all. When products are offered, the
    // old text stays in the label but is hidden.
    const bool vide = m_logique.indicesOfferts().isEmpty();
    if (vide && m_logique.nombreProduitsActifs() > 0)
        m_aucunProduit->setText(QStringLiteral("Aucun médicament ne correspond à « %1 ».").arg(m_logique.recherche().trimmed()));
    else if (vide)
        m_aucunProduit->setText(QStringLiteral("Aucun médicament actif au catalogue."));
    m_aucunProduit->setVisible(vide);
}

void VueDevis::actualiserSelection()
{
    const QList<LogiqueCommande::Choix> &selection = m_logique.selection();
    QStringList ids;
    for (const LogiqueCommande::Choix &c : selection)
        ids << c.produit.id;
    // La boîte n'est rebâtie que si les produits changent : le champ en saisie garde le focus.
    if (ids != m_ids)
        rebatirLignes(ids);
    // By now each selected id has its row, since rebatirLignes ran if the ids differed. The
    // lookups below depend on that: value() returns a null pointer for an unknown id, and it would
    // be dereferenced.
    for (const LogiqueCommande::Choix &c : selection) {
        QLineEdit *champ = m_champs.value(c.produit.id);
        const QString texte = QString::number(c.quantite);
        // Pendant la saisie, le texte tapé reste tel quel ; quitté, le champ montre la
        // quantité, sauf une saisie refusée qui reste sous les yeux avec son message.
        if (c.produit.id != m_champEnSaisie && !c.saisieRefusee && champ->text() != texte)
            champ->setText(texte);
        // Qt does not reapply a style sheet when a dynamic property changes, hence repolir.
        // Comparing first limits that work to fields whose refusal state has really changed.
        if (champ->property("refuse").toBool() != c.saisieRefusee) {
            champ->setProperty("refuse", c.saisieRefusee);
            repolir(champ);
        }
        // Refusée, la quantité écrite n'a pas de montant : rien qui ressemble à un chiffrage.
        m_montants.value(c.produit.id)->setText(c.saisieRefusee ? QStringLiteral("—")
                                                                : formaterMontant(c.produit.prix * c.quantite));
    }
    // One text drives both places: when it is not empty the message appears and the total becomes
    // a dash, when it is empty the message hides and the total is formatted.
    const QString messageQuantite = m_logique.messageQuantite();
    m_message->setText(messageQuantite);
    m_message->setVisible(!messageQuantite.isEmpty());
    m_boite->setVisible(!selection.isEmpty());
    // Une ligne refusée n'a pas de montant : le total non plus.
    m_total->setText(messageQuantite.isEmpty() ? formaterMontant(m_logique.totalDevis()) : QStringLiteral("—"));
    // Asked again on each refresh, which is why a mere change of the page's busy state also has to
    // come through this method.
    m_chiffrer->setEnabled(m_logique.peutChiffrer());
}

void VueDevis::rebatirLignes(const QStringList &ids)
{
    // Où était le focus dans le devis : il y reste quand une ligne part (sans quoi il
    // sauterait au bout de la page, sur « Passer hors ligne »).
    QWidget *focus = QApplication::focusWidget();
    // The focus has to be noted before the rows are emptied, because the focused widget goes with
    // them. The rank is -1 when nothing has the focus or when it lies outside the rows, and the
    // focus is then left alone.
    const qsizetype rangFocus = m_focalisablesLignes.indexOf(focus);
    const QString produitFocus = rangFocus >= 0 ? focus->property("produit").toString() : QString();
    const bool champFocus = rangFocus >= 0 && qobject_cast<QLineEdit *>(focus);
    // The hashes and the focus list hold plain pointers to the old row widgets, so they are all
    // cleared together with the layout, before ajouterLigne fills them again.
    viderDisposition(m_lignes);
    m_montants.clear();
    m_champs.clear();
    m_retraits.clear();
    m_focalisablesLignes.clear();
    for (const LogiqueCommande::Choix &c : m_logique.selection())
        ajouterLigne(c.produit.id, libelleEtDosage(c.produit));
    // Stored before the signal, so that a slot calling actualiserSelection finds the ids equal and
    // does not start a second rebuild.
    m_ids = ids;
    Q_EMIT lignesRebaties();
    if (rangFocus < 0)
        return;
    // Each row adds two entries, so rangFocus / 2 * 2 rounds down to its quantity field. With
    // three rows and the focus on the second row's button, the rank is 3, rounded to 2; once that
    // row is gone four entries remain and min(2, 4 - 2) gives 2, the field of the row that moved
    // up. If the last row goes instead, rank 5 becomes 4 and min(4, 2) picks the new last row.
    // With no row left, the product list takes the focus.
    QWidget *cible = nullptr;
    if (ids.contains(produitFocus))
        cible = champFocus ? static_cast<QWidget *>(m_champs.value(produitFocus)) : m_retraits.value(produitFocus);
    else if (!m_focalisablesLignes.isEmpty())
        // La ligne est partie : la suivante, ou la dernière.
        cible = m_focalisablesLignes.at(std::min(rangFocus / 2 * 2, m_focalisablesLignes.size() - 2));
    else
        cible = m_liste;
    cible->setFocus(Qt::OtherFocusReason);
}

void VueDevis::ajouterLigne(const QString &id, const QString &libelleProduit)
{
    auto *ligne = new QHBoxLayout;
    auto *libelle = etiquetteTexte(libelleProduit, QStringLiteral("libelleDevis"), m_boite);
    libelle->setWordWrap(true);
    ligne->addWidget(libelle, 1);
    auto *champ = new QLineEdit(m_boite);
    champ->setObjectName(QStringLiteral("quantiteDevis_") + id);
    champ->setProperty("produit", id);
    champ->setAccessibleName(QStringLiteral("Quantité de ") + libelleProduit);
    champ->setInputMethodHints(Qt::ImhDigitsOnly);
    champ->setFixedWidth(72);
    champ->setAlignment(Qt::AlignRight);
    // textEdited fires for typing only, so the setText calls in actualiserSelection do not loop
    // back here. m_champEnSaisie is set just for the length of this refresh, which keeps the field
    // from being rewritten under the cursor. The id is captured by value because the parameter is
    // a reference that may not outlive the call.
    connect(champ, &QLineEdit::textEdited, this, [this, id](const QString &texte) {
        m_logique.saisirQuantite(id, texte);
        m_champEnSaisie = id;
        actualiserSelection();
        m_champEnSaisie.clear();
    });
    // Comes on Enter or when the field loses the focus. m_champEnSaisie is empty by then, so the
    // refresh may write the accepted quantity into the field.
    connect(champ, &QLineEdit::editingFinished, this, [this, id, champ] {
        m_logique.quitterQuantite(id, champ->text());
        actualiserSelection();
    });
    ligne->addWidget(champ);
    auto *montant = etiquetteTexte(QString(), QStringLiteral("montantDevis"), m_boite);
    montant->setMinimumWidth(110);
    montant->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ligne->addWidget(montant);
    auto *retirer = new QPushButton(QStringLiteral("✕"), m_boite);
    retirer->setObjectName(QStringLiteral("retirerDevis_") + id);
    retirer->setProperty("variante", "retirer");
    retirer->setProperty("produit", id);
    retirer->setAccessibleName(QStringLiteral("Retirer ") + libelleProduit);
    retirer->setToolTip(QStringLiteral("Retirer du devis"));
    // When the product leaves the selection, the refresh rebuilds the rows, including the one
    // whose button was clicked, so nothing after it may use this row's widgets.
    connect(retirer, &QPushButton::clicked, this, [this, id] {
        m_logique.retirerProduit(id);
        actualiserSelection();
    });
    ligne->addWidget(retirer);
    m_lignes->addLayout(ligne);
    m_montants.insert(id, montant);
    m_champs.insert(id, champ);
    m_retraits.insert(id, retirer);
    // Field first, then button: the index arithmetic in rebatirLignes relies on exactly two
    // entries per row in this order.
    m_focalisablesLignes << champ << retirer;
    // Montrés tout de suite : le focus peut y revenir dans ce même appel.
    for (QWidget *w : {static_cast<QWidget *>(libelle), static_cast<QWidget *>(champ), static_cast<QWidget *>(montant),
                       static_cast<QWidget *>(retirer)})
        w->show();
}

// --- Actions ---------------------------------------------------------------------------

void VueDevis::choisirProduit(const QString &id)
{
    // Reached from the product list and from Enter in the search field. If the id list stays the
    // same, the refresh updates quantities and amounts without rebuilding the rows.
    m_logique.ajouterProduit(id);
    actualiserSelection();
}

} // namespace cerulia
