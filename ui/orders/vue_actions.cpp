/*
 * Shows an order's raw status and one button per allowed status change. actualiser() can be called
 * repeatedly: it rebuilds the buttons only when the list of targets changes, then updates their
 * enabled state and the "no action" note. Clicks are reported through actionDemandee, and the view
 * changes no status itself.
 */
#include "ui/orders/vue_actions.h"

#include "ui/orders/panneau_commande.h"
#include "ui/widgets/etiquette.h"
#include "ui/widgets/vider_disposition.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace cerulia {

VueActions::VueActions(QWidget *parent) : QFrame(parent)
{
    QVBoxLayout *v = preparerPanneau(this, QStringLiteral("panneauTraitement"), nullptr, QStringLiteral("Traitement"),
                                     QStringLiteral("titreTraitement"));
    m_statut = etiquetteTexte(QString(), QStringLiteral("statutBrut"), this);
    v->addWidget(m_statut);
    m_pile = new QVBoxLayout;
    m_pile->setSpacing(6);
    v->addLayout(m_pile);
    m_aucune = etiquetteTexte(QStringLiteral("Aucune action disponible."), QStringLiteral("aucuneAction"), this, "discret");
    v->addWidget(m_aucune);
}

void VueActions::actualiser(const QString &status, const QList<ActionStatut> &actions, bool occupe)
{
    m_statut->setText(QStringLiteral("Statut : ") + status);
    bool memes = actions.size() == m_boutons.size();
    // The loop does not run when the sizes differ, which keeps the index within m_boutons. Targets
    // are compared in order; labels are not, so a given target is expected to keep the same label.
    for (qsizetype i = 0; memes && i < actions.size(); ++i)
        memes = m_boutons[i]->property("cible").toString() == actions[i].cible;
    // Keeping unchanged buttons preserves keyboard focus across refreshes.
    if (!memes) {
        viderDisposition(m_pile);
        // Emptied together with the layout, so that the list refers only to buttons now in the
        // pile.
        m_boutons.clear();
        for (const ActionStatut &a : actions) {
            auto *b = new QPushButton(a.libelle, this);
            b->setObjectName(QStringLiteral("action_") + a.cible);
            b->setProperty("cible", a.cible);
            if (a.danger)
                b->setProperty("variante", "danger");
            // The action is captured by copy, because the list passed in may be gone by the time
            // of the click.
            connect(b, &QPushButton::clicked, this, [this, a] { Q_EMIT actionDemandee(a); });
            m_pile->addWidget(b, 0, Qt::AlignLeft);
            b->show(); // tout de suite : le focus peut y revenir dans ce même appel
            m_boutons.append(b);
        }
    }
    for (QPushButton *b : std::as_const(m_boutons))
        b->setEnabled(!occupe);
    m_aucune->setVisible(actions.isEmpty());
}

void VueActions::focaliser(const QString &cible)
{
    // An unknown target does nothing. Qt gives no focus to a disabled button, so call this after
    // actualiser() with occupe false.
    for (QPushButton *b : std::as_const(m_boutons))
        if (b->property("cible").toString() == cible)
            b->setFocus();
}

} // namespace cerulia
