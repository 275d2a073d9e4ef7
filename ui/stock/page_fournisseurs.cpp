/*
 * Shows the suppliers in a narrow column, below a small form that adds one. A read fills
 * m_fournisseurs, from which the rows are rebuilt in full; a successful addition inserts no row
 * itself but empties the form and reads the list again. Both operations wait for the server and
 * check that the page is still open before going on, and a generation number discards an answer
 * overtaken by a newer read.
 */
#include "ui/stock/page_fournisseurs.h"

#include "core/api/api.h"
#include "ui/widgets/attente_page.h"
#include "ui/widgets/etiquette.h"
#include "ui/stock/formulaire_fournisseur.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace cerulia {

namespace {
constexpr int largeurColonne = 720; // colonne étroite
} // namespace

PageFournisseurs::PageFournisseurs(Api &api, QWidget *parent) : QWidget(parent), m_api(api)
{
    setObjectName(QStringLiteral("pageFournisseurs"));
    auto *exterieur = new QHBoxLayout(this);
    exterieur->setContentsMargins(0, 0, 0, 0);
    auto *colonne = new QWidget(this);
    colonne->setMaximumWidth(largeurColonne);
    exterieur->addWidget(colonne, 1);
    exterieur->addStretch(0);
    auto *v = new QVBoxLayout(colonne);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(16);
    v->addWidget(etiquetteTexte(QStringLiteral("Fournisseurs"), QStringLiteral("titrePage"), colonne, "titre"));
    m_banniere = etiquetteTexte(QString(), QStringLiteral("messageFournisseurs"), colonne, "banniere");
    m_banniere->setWordWrap(true);
    m_banniere->hide();
    v->addWidget(m_banniere);

    auto *panneau = new QFrame(colonne);
    panneau->setObjectName(QStringLiteral("panneauNouveauFournisseur"));
    panneau->setProperty("role", "carte");
    auto *pv = new QVBoxLayout(panneau);
    pv->setContentsMargins(16, 14, 16, 14);
    pv->setSpacing(10);
    pv->addWidget(etiquetteTexte(QStringLiteral("Nouveau fournisseur"), QStringLiteral("titreNouveauFournisseur"), panneau, "sousTitre"));
    m_formulaire = new FormulaireFournisseur(FormulaireFournisseur::Presentation::Panneau, panneau);
    connect(m_formulaire, &FormulaireFournisseur::enregistrement, this, [this] { ajouter(); });
    pv->addWidget(m_formulaire);
    v->addWidget(panneau);

    m_liste = new QFrame(colonne);
    m_liste->setObjectName(QStringLiteral("listeFournisseurs"));
    m_liste->setProperty("role", "carte");
    m_lignes = new QVBoxLayout(m_liste);
    m_lignes->setContentsMargins(16, 8, 16, 8);
    m_lignes->setSpacing(0);
    v->addWidget(m_liste);
    m_aucun = etiquetteTexte(QStringLiteral("Aucun fournisseur."), QStringLiteral("aucunFournisseur"), colonne, "vide");
    v->addWidget(m_aucun);
    v->addStretch(1);

    actualiserListe();
    charger();
}

// No value hides the banner, whereas an empty string would leave it visible without text.
void PageFournisseurs::definirMessage(std::optional<QString> message)
{
    m_message = std::move(message);
    m_banniere->setText(m_message.value_or(QString()));
    m_banniere->setVisible(m_message.has_value());
}

// La lecture ne vide pas un message déjà affiché.
QCoro::Task<void> PageFournisseurs::charger()
{
    const quint64 generation = ++m_generation;
    ++m_chargements;
    auto lu = co_await dans(this, m_api.fournisseurs());
    if (lu.pageFermee())
        co_return;
    // An overtaken read is counted out too, before it gives up; otherwise chargementEnCours()
    // would stay true for good.
    --m_chargements;
    if (generation != m_generation)
        co_return;
    if (!lu) {
        definirMessage(lu.message(QStringLiteral("Erreur.")));
    } else {
        // The list is replaced only on success: after a failed read the rows already shown stay,
        // with the message above them.
        m_fournisseurs = std::move(*lu);
        actualiserListe();
    }
    Q_EMIT charge();
}

// Sends the form, then reloads. A second request is ignored while one is being sent, and so is a
// form that is not valid.
QCoro::Task<void> PageFournisseurs::ajouter()
{
    if (m_occupe || !m_formulaire->valide())
        co_return;
    m_occupe = true;
    definirMessage(std::nullopt);
    m_formulaire->definirOccupe(true);
    auto fait = co_await dans(this, m_api.creerFournisseur(m_formulaire->donnees().versJson()));
    if (fait.pageFermee())
        co_return;
    m_occupe = false;
    if (!fait) {
        definirMessage(fait.message(QStringLiteral("Ajout impossible.")));
    } else {
        // Emptied only once the server has accepted: after a refusal the input stays there to be
        // corrected.
        m_formulaire->remplir(QString());
        m_formulaire->nom()->setFocus();
        if ((co_await dans(this, charger())).pageFermee())
            co_return;
    }
    // The form is released after the reload, later than m_occupe, which covers the sending alone.
    m_formulaire->definirOccupe(false);
    Q_EMIT ajoutTermine();
}

void PageFournisseurs::actualiserListe()
{
    // takeAt() removes the item from the layout but leaves its widget alive under m_liste, so both
    // are deleted here, the widget first since it is reached through the item. It returns null
    // once the layout is empty, which ends the loop.
    while (QLayoutItem *item = m_lignes->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (qsizetype i = 0; i < m_fournisseurs.size(); ++i) {
        const Fournisseur &f = m_fournisseurs.at(i);
        auto *ligne = new QFrame(m_liste);
        ligne->setObjectName(QStringLiteral("ligneFournisseur"));
        // True for row 0 only, so that a style can tell the first row from the others.
        ligne->setProperty("premiere", i == 0);
        auto *lv = new QVBoxLayout(ligne);
        lv->setContentsMargins(0, 8, 0, 8);
        lv->setSpacing(2);
        lv->addWidget(etiquetteTexte(f.nom, QStringLiteral("nomFournisseur"), ligne, "moyen"));
        QStringList details;
        // A missing value and an empty one are treated alike. With a phone and an address the line
        // reads "phone · address", with one of them just that one, and with neither a dash.
        if (f.telephone && !f.telephone->isEmpty())
            details << *f.telephone;
        if (f.adresse && !f.adresse->isEmpty())
            details << *f.adresse;
        lv->addWidget(etiquetteTexte(details.isEmpty() ? QStringLiteral("—") : details.join(QStringLiteral(" · ")),
                                     QStringLiteral("detailsFournisseur"), ligne, "discret"));
        m_lignes->addWidget(ligne);
    }
    m_liste->setVisible(!m_fournisseurs.isEmpty());
    m_aucun->setVisible(m_fournisseurs.isEmpty());
}

} // namespace cerulia
