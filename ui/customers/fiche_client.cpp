/*
 * Builds the body of a customer's record in one go, from the detail and credits passed to the
 * constructor. It keeps no copy of them, so new data needs a new widget. A click on a settle
 * button only emits reglement with the sale's id and the amount left; the owner does the asking
 * and the sending. The buttons are remembered in m_regler so that the owner can lock them while a
 * request runs.
 */
#include "ui/customers/fiche_client.h"

#include "ui/widgets/etiquette.h"
#include "ui/widgets/formats.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace cerulia {

namespace {

// The tone is set on the frame and again on the value label, as a property of each. Child names
// derive from nom: tuileAchats gives tuileAchatsLibelle and tuileAchatsValeur.
QFrame *tuile(const QString &libelle, const QString &valeur, const QString &nom, const char *ton, QWidget *parent)
{
    auto *t = new QFrame(parent);
    t->setObjectName(nom);
    t->setProperty("role", "tuile");
    t->setProperty("ton", ton);
    auto *v = new QVBoxLayout(t);
    v->setContentsMargins(14, 12, 14, 12);
    v->setSpacing(4);
    v->addWidget(etiquetteTexte(libelle, nom + QStringLiteral("Libelle"), t, "libelleTuile"));
    auto *montant = etiquetteTexte(valeur, nom + QStringLiteral("Valeur"), t, "valeurTuile");
    montant->setProperty("ton", ton);
    v->addWidget(montant);
    return t;
}

// A missing text and an empty one look the same: a dash.
QString ouTiret(const std::optional<QString> &texte)
{
    return texte && !texte->isEmpty() ? *texte : QStringLiteral("—");
}

} // namespace

FicheClient::FicheClient(const ClientDetail &detail, const QList<Credit> &credits, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ficheClient"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(14);

    auto *tuiles = new QHBoxLayout;
    tuiles->setSpacing(12);
    // Both tiles get a stretch of 1, so they share the spare width equally.
    tuiles->addWidget(tuile(QStringLiteral("Total des achats"), formaterMontant(detail.totalAchats),
                            QStringLiteral("tuileAchats"), "marque", this), 1);
    tuiles->addWidget(tuile(QStringLiteral("Crédits en cours"), formaterMontant(detail.creditsEnCours),
                            QStringLiteral("tuileCredits"), "ambre", this), 1);
    v->addLayout(tuiles);

    const Client &c = detail.client;
    // This line is shown even when nothing is known, and then reads « — · — »; notes, by contrast,
    // get no line at all when empty.
    auto *coordonnees = etiquetteTexte(ouTiret(c.telephone) + QStringLiteral(" · ") + ouTiret(c.adresse),
                                       QStringLiteral("coordonneesClient"), this, "discret");
    coordonnees->setWordWrap(true);
    v->addWidget(coordonnees);
    if (c.notes && !c.notes->isEmpty()) {
        auto *notes = etiquetteTexte(QStringLiteral("📝 ") + *c.notes, QStringLiteral("notesClient"), this);
        notes->setWordWrap(true);
        v->addWidget(notes);
    }

    // Without credits the panel isn't built and m_regler stays empty, so definirOccupee has
    // nothing to do.
    if (!credits.isEmpty()) {
        auto *panneau = new QFrame(this);
        panneau->setObjectName(QStringLiteral("creditsARegler"));
        panneau->setProperty("role", "panneauAmbre");
        auto *vp = new QVBoxLayout(panneau);
        vp->setContentsMargins(14, 12, 14, 12);
        vp->setSpacing(8);
        vp->addWidget(etiquetteTexte(QStringLiteral("💳 Crédits à régler (%1)").arg(credits.size()),
                                     QStringLiteral("teteCreditsClient"), panneau, "teteAmbre"));
        for (const Credit &credit : credits) {
            auto *ligne = new QHBoxLayout;
            ligne->setSpacing(10);
            // A sale without an invoice number leaves the part before the dot empty; the date
            // still identifies the line.
            ligne->addWidget(etiquetteTexte(credit.vente.numeroFacture.value_or(QString()) + QStringLiteral(" · ")
                                                + formaterDate(credit.vente.createdAt),
                                            QStringLiteral("factureCreditClient"), panneau),
                             1);
            auto *restant = etiquetteTexte(formaterMontant(credit.restant), QStringLiteral("restantCreditClient"), panneau,
                                           "montantAmbre");
            ligne->addWidget(restant);
            auto *regler = new QPushButton(QStringLiteral("Régler"), panneau);
            regler->setObjectName(QStringLiteral("reglerCreditClient"));
            regler->setProperty("variante", "petitAmbre");
            // The settle buttons share one object name; this property tells them apart by sale.
            regler->setProperty("ligneId", credit.vente.id);
            regler->setCursor(Qt::PointingHandCursor);
            // Copied for the handler, because credit refers to the caller's list, which may be
            // gone by the time of the click.
            const QString id = credit.vente.id;
            const Montant reste = credit.restant;
            connect(regler, &QPushButton::clicked, this, [this, id, reste] { Q_EMIT reglement(id, reste); });
            ligne->addWidget(regler);
            // The panel owns the button and the list only borrows it; both disappear with this
            // widget, so the pointer stays valid for as long as the list is used.
            m_regler.append(regler);
            vp->addLayout(ligne);
        }
        v->addWidget(panneau);
    }

    v->addWidget(etiquetteTexte(QStringLiteral("Historique d'achats"), QStringLiteral("titreHistorique"), this, "sousTitre"));
    if (detail.ventes.isEmpty())
        v->addWidget(etiquetteTexte(QStringLiteral("Aucun achat."), QStringLiteral("aucunAchat"), this, "vide"));
    for (const Vente &vente : detail.ventes) {
        auto *ligne = new QFrame(this);
        ligne->setObjectName(QStringLiteral("achatClient"));
        ligne->setProperty("role", "ligneHistorique");
        auto *h = new QHBoxLayout(ligne);
        h->setContentsMargins(0, 4, 0, 4);
        h->setSpacing(8);
        // The number shown is the count of the sale's lines.
        h->addWidget(etiquetteTexte(formaterDate(vente.createdAt) + QStringLiteral(" · ")
                                        + QString::number(vente.lignes.size()) + QStringLiteral(" article(s)"),
                                    QStringLiteral("resumeAchat"), ligne));
        // The status must match exactly; a sale with another status gets no badge.
        if (vente.statut == QLatin1String("CREDIT")) {
            auto *badge = etiquetteTexte(QStringLiteral("crédit"), QStringLiteral("badgeCredit"), ligne, "pastille");
            badge->setProperty("ton", "ambre");
            h->addWidget(badge);
        }
        // The stretch takes up the free space and pushes the amount to the right edge, with or
        // without a badge before it.
        h->addStretch(1);
        h->addWidget(etiquetteTexte(formaterMontant(vente.montantTotal), QStringLiteral("montantAchat"), ligne, "montantAchat"));
        v->addWidget(ligne);
    }
}

// Works in both directions and can be repeated. Buttons start enabled, so a record built while a
// request runs must get this call afterwards; PageClients::actualiser makes it.
void FicheClient::definirOccupee(bool occupee)
{
    for (QPushButton *b : std::as_const(m_regler))
        b->setEnabled(!occupee);
}

} // namespace cerulia
