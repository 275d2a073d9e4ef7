/*
 * Builds a three-field form in one of two layouts, chosen once at construction, and emits
 * enregistrement() when the user validates it. The form sends nothing itself: its owner reads
 * donnees(), signals a sending in progress with definirOccupe() and shows a failure with
 * definirErreur(). Typing and the busy state both end in actualiserBouton(), which computes the
 * button state from valide() and m_occupe.
 */
#include "ui/stock/formulaire_fournisseur.h"

#include "ui/widgets/etiquette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace cerulia {

FormulaireFournisseur::FormulaireFournisseur(Presentation presentation, QWidget *parent) : QWidget(parent)
{
    const bool boite = presentation == Presentation::Boite;
    setObjectName(boite ? QStringLiteral("formulaireFournisseur") : QStringLiteral("champsNouveauFournisseur"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(boite ? 6 : 10);
    // Null in the box, where the fields go straight into the vertical layout; this null is what
    // the helper below tests to place each field.
    auto *cote = boite ? nullptr : new QHBoxLayout;
    if (cote) {
        cote->setSpacing(8);
        v->addLayout(cote);
    }
    // Les noms d'objets des deux présentations restent ceux que les pages avaient.
    const QString suffixe = boite ? QStringLiteral("Fournisseur") : QString();
    // Captures by reference, so it must not outlive the constructor; the connections it makes
    // capture only this. The root "champNom" gives "champNom" in the panel, and
    // "champNomFournisseur" with its title "libelle_champNomFournisseur" in the box.
    auto champ = [&](const QString &titre, const QString &indication, const QString &racine) {
        const QString nom = racine + suffixe;
        if (boite)
            v->addWidget(etiquetteTexte(titre, QStringLiteral("libelle_") + nom, this, "champ"));
        auto *c = new QLineEdit(this);
        c->setObjectName(nom);
        if (!boite)
            c->setPlaceholderText(indication);
        if (cote)
            cote->addWidget(c, 1);
        else
            v->addWidget(c);
        // No text may be set on a field before m_bouton is created: the slot uses the button
        // without testing it.
        connect(c, &QLineEdit::textChanged, this, &FormulaireFournisseur::actualiserBouton);
        connect(c, &QLineEdit::returnPressed, this, [this] {
            if (m_bouton->isEnabled())
                Q_EMIT enregistrement();
        });
        return c;
    };
    m_nom = champ(QStringLiteral("Nom *"), QStringLiteral("Nom"), QStringLiteral("champNom"));
    m_telephone = champ(QStringLiteral("Téléphone"), QStringLiteral("Téléphone"), QStringLiteral("champTelephone"));
    m_adresse = champ(QStringLiteral("Adresse"), QStringLiteral("Adresse"), QStringLiteral("champAdresse"));
    if (boite) {
        m_erreur = etiquetteTexte(QString(), QStringLiteral("erreurFournisseur"), this, "erreur");
        m_erreur->setWordWrap(true);
        m_erreur->hide();
        v->addWidget(m_erreur);
    }
    m_bouton = new QPushButton(boite ? QStringLiteral("Enregistrer et continuer") : QStringLiteral("Ajouter"), this);
    m_bouton->setObjectName(boite ? QStringLiteral("boutonEnregistrerFournisseur") : QStringLiteral("boutonAjouter"));
    m_bouton->setCursor(Qt::PointingHandCursor);
    // Repeats the condition of actualiserBouton(), since bouton() lets other code change the
    // enabled state.
    connect(m_bouton, &QPushButton::clicked, this, [this] {
        if (valide() && !m_occupe)
            Q_EMIT enregistrement();
    });
    if (boite)
        v->addWidget(m_bouton);
    else
        v->addWidget(m_bouton, 0, Qt::AlignLeft);
    actualiserBouton();
}

DonneesFournisseur FormulaireFournisseur::donnees() const
{
    // The values follow the field order of DonneesFournisseur; swapping two of them would still
    // compile, all being texts.
    return {m_nom->text().trimmed(), m_telephone->text(), m_adresse->text()};
}

// Surrounding spaces do not count: " A " has size 1 and is refused, "Al" is accepted.
bool FormulaireFournisseur::valide() const { return m_nom->text().trimmed().size() >= 2; }

void FormulaireFournisseur::remplir(const QString &nom)
{
    // Changing the text fires textChanged, so the button follows without an explicit call. The
    // busy state is left as it is.
    m_nom->setText(nom);
    m_telephone->clear();
    m_adresse->clear();
    definirErreur(QString());
}

void FormulaireFournisseur::definirOccupe(bool occupe)
{
    m_occupe = occupe;
    actualiserBouton();
}

void FormulaireFournisseur::definirErreur(const QString &message)
{
    // The panel has no error label, which lets remplir() call this in both presentations.
    if (!m_erreur)
        return;
    m_erreur->setText(message);
    m_erreur->setVisible(!message.isEmpty());
}

void FormulaireFournisseur::actualiserBouton() { m_bouton->setEnabled(!m_occupe && valide()); }

} // namespace cerulia
