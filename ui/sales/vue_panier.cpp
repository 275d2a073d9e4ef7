/*
 * Shows the cart as one row of widgets per line, in the order of the list received, and turns each
 * gesture into a signal carrying the product id. actualiser() is the entry point: it compares the
 * ids in order, rebuilds the rows only when they differ, then writes the values into every row.
 * The texts given to definirLots() are read during that last step, so they have to be set before
 * the actualiser() call that should show them. m_reconstruction mutes the focus handling of
 * eventFilter() while rows are being replaced or destroyed.
 */
#include "ui/sales/vue_panier.h"

#include "ui/widgets/nom_produit.h"

#include "ui/widgets/formats.h"
#include "ui/widgets/repolir.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace cerulia {

VuePanier::VuePanier(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("vuePanier"));
    m_disposition = new QVBoxLayout(this);
    m_disposition->setContentsMargins(0, 0, 0, 0);
    m_disposition->setSpacing(8);
}

VuePanier::~VuePanier()
{
    // Les champs détruits avec la vue perdent le focus : rien à signaler.
    m_reconstruction = true;
}

// The pointer holds only until the next rebuild, which replaces every field; look it up again
// rather than keep it.
QLineEdit *VuePanier::champQuantite(const QString &id) const
{
    for (const Rangee &r : m_rangees) {
        if (r.id == id)
            return r.quantite;
    }
    return nullptr;
}

// Creates the widgets and their connections but none of the line's values: mettreAJour() must
// follow before the row shows anything useful.
VuePanier::Rangee VuePanier::creerRangee(const LignePanier &ligne)
{
    Rangee r;
    r.id = ligne.med.id;
    r.cadre = new QWidget(this);
    r.cadre->setObjectName(QStringLiteral("lignePanier"));
    r.cadre->setProperty("produit", r.id);
    auto *h = new QHBoxLayout(r.cadre);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);

    auto *noms = new QVBoxLayout;
    noms->setSpacing(0);
    r.libelle = new QLabel(r.cadre);
    r.libelle->setObjectName(QStringLiteral("libelleLigne"));
    // Plain text is forced on labels that receive data: by default QLabel guesses the format, and
    // a name containing tags would be rendered as markup.
    r.libelle->setTextFormat(Qt::PlainText);
    r.libelle->setWordWrap(true);
    r.alerte = new QLabel(r.cadre);
    r.alerte->setObjectName(QStringLiteral("alerteStockLigne"));
    r.alerte->setTextFormat(Qt::PlainText);
    r.lot = new QLabel(r.cadre);
    r.lot->setObjectName(QStringLiteral("lotLigne"));
    r.lot->setTextFormat(Qt::PlainText);
    r.lot->setProperty("role", "discret");
    // Replié comme le libellé : un lot long ne serre pas le nom du produit.
    r.lot->setWordWrap(true);
    r.lot->setToolTip(QStringLiteral("Le lot à prendre d’abord en rayon : celui qui périme le plus tôt"));
    noms->addWidget(r.libelle);
    noms->addWidget(r.lot);
    noms->addWidget(r.alerte);
    h->addLayout(noms, 1);

    r.quantite = new QLineEdit(r.cadre);
    r.quantite->setObjectName(QStringLiteral("quantiteLigne"));
    r.quantite->setInputMethodHints(Qt::ImhDigitsOnly);
    r.quantite->setAlignment(Qt::AlignRight);
    r.quantite->setFixedWidth(64);
    r.quantite->setAccessibleName(QStringLiteral("Quantité"));
    // Focus changes of the field reach eventFilter() this way, without subclassing QLineEdit.
    r.quantite->installEventFilter(this);
    // The lambdas keep their own copy of the id, since the local row is gone once this method
    // returns.
    const QString id = r.id;
    // textEdited fires for typing only, not for setText(), so a text rewritten by mettreAJour()
    // does not come back as a new entry.
    connect(r.quantite, &QLineEdit::textEdited, this, [this, id](const QString &texte) { Q_EMIT quantiteSaisie(id, texte); });
    h->addWidget(r.quantite);

    r.montant = new QLabel(r.cadre);
    r.montant->setObjectName(QStringLiteral("montantLigne"));
    r.montant->setTextFormat(Qt::PlainText);
    r.montant->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    r.montant->setMinimumWidth(96);
    h->addWidget(r.montant);

    r.retirer = new QPushButton(QStringLiteral("×"), r.cadre);
    r.retirer->setObjectName(QStringLiteral("retirerLigne"));
    r.retirer->setProperty("variante", "retirer");
    r.retirer->setToolTip(QStringLiteral("Retirer"));
    r.retirer->setAccessibleName(QStringLiteral("Retirer"));
    r.retirer->setCursor(Qt::PointingHandCursor);
    connect(r.retirer, &QPushButton::clicked, this, [this, id] { Q_EMIT retrait(id); });
    h->addWidget(r.retirer);
    return r;
}

void VuePanier::mettreAJour(Rangee &r, const LignePanier &ligne)
{
    // Strictly greater: with 10 in stock, a quantity of 10 raises nothing, while 11 shows the "max
    // 10" alert and marks the field.
    const bool depasse = ligne.qte > ligne.med.stock;
    // Un produit retiré, ajouté par son code-barres : vendu, mais signalé sur sa ligne.
    const bool retire = ligne.med.statut == QLatin1String("RETIRE");
    // Le dosage suit le libellé : 1 g et 500 mg d'un même produit ne se confondent pas.
    const QString nom = libelleEtDosage(ligne.med);
    r.libelle->setText(retire ? nom + QStringLiteral(" (retiré de la vente)") : nom);
    const QString lot = m_lots.value(ligne.med.id);
    r.lot->setText(lot);
    // A product without a lot text hides the label, which then takes no height in the row.
    r.lot->setVisible(!lot.isEmpty());
    r.alerte->setText(QStringLiteral("⚠️ max %1 en stock").arg(ligne.med.stock));
    r.alerte->setVisible(depasse);
    // Le texte tapé reste tel quel pendant la saisie ; seul un texte réécrit est reposé.
    if (r.quantite->text() != ligne.saisie)
        r.quantite->setText(ligne.saisie);
    // Style rules on a dynamic property are evaluated when the widget is polished, hence
    // repolir(), called only when the state flips. A new field has no such property, which reads
    // as false, so a row within stock skips it.
    if (r.quantite->property("horsStock").toBool() != depasse) {
        r.quantite->setProperty("horsStock", depasse);
        repolir(r.quantite);
    }
    r.montant->setText(formaterMontant(ligne.med.prix * ligne.qte));
}

void VuePanier::reconstruire(const QList<LignePanier> &lignes)
{
    // Hiding a field that has the focus makes it lose it; the flag and the removed filter keep
    // that loss from being emitted as quantiteQuittee().
    m_reconstruction = true;
    for (Rangee &r : m_rangees) {
        r.quantite->removeEventFilter(this);
        m_disposition->removeWidget(r.cadre);
        r.cadre->hide();
        // Detached at once because deleteLater() waits for the event loop: until then, the old row
        // would still be among the children of the view.
        r.cadre->setParent(nullptr);
        r.cadre->deleteLater(); // peut être l'émetteur du geste en cours (« × »)
    }
    m_rangees.clear();
    for (const LignePanier &l : lignes) {
        Rangee r = creerRangee(l);
        m_disposition->addWidget(r.cadre);
        m_rangees.append(r);
    }
    m_reconstruction = false;
}

void VuePanier::definirLots(const QHash<QString, QString> &textes)
{
    m_lots = textes;
}

// With rows A, B, a list A, B with new quantities is updated in place; A, C or B, A or A alone
// rebuilds everything.
void VuePanier::actualiser(const QList<LignePanier> &lignes)
{
    bool memes = lignes.size() == m_rangees.size();
    for (qsizetype i = 0; memes && i < lignes.size(); ++i)
        memes = lignes[i].med.id == m_rangees[i].id;
    if (!memes)
        reconstruire(lignes);
    // Both lists have the same length and order here, rebuilt or not, so one index serves for
    // both.
    for (qsizetype i = 0; i < lignes.size(); ++i)
        mettreAJour(m_rangees[i], lignes[i]);
}

bool VuePanier::eventFilter(QObject *objet, QEvent *evenement)
{
    auto *champ = qobject_cast<QLineEdit *>(objet);
    if (champ && !m_reconstruction) {
        // The field is the context of the timer, so the pending selection is dropped if the field
        // is destroyed first.
        if (evenement->type() == QEvent::FocusIn) {
            // Différé : le clic qui donne le focus placerait sinon le curseur après la sélection.
            QTimer::singleShot(0, champ, &QLineEdit::selectAll);
        } else if (evenement->type() == QEvent::FocusOut) {
            for (const Rangee &r : std::as_const(m_rangees)) {
                if (r.quantite == champ) {
                    // Copied before emitting: a slot may lead to actualiser() and a rebuild, which
                    // clears m_rangees and leaves r dangling. For the same reason the loop stops
                    // right after the signal.
                    const QString id = r.id;
                    Q_EMIT quantiteQuittee(id);
                    break;
                }
            }
        }
    }
    return QWidget::eventFilter(objet, evenement);
}

} // namespace cerulia
