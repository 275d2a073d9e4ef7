#include "ui/stock/page_fournisseurs.h"

#include "core/api/api.h"
#include "core/transport/erreurs.h"
#include "ui/widgets/attente_taches.h"
#include "ui/widgets/etiquette.h"
#include "ui/stock/saisies_stock.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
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
    auto *champs = new QHBoxLayout;
    champs->setSpacing(8);
    auto champ = [&](const QString &indication, const QString &nom) {
        auto *c = new QLineEdit(panneau);
        c->setObjectName(nom);
        c->setPlaceholderText(indication);
        champs->addWidget(c, 1);
        connect(c, &QLineEdit::textChanged, this, &PageFournisseurs::actualiserBouton);
        connect(c, &QLineEdit::returnPressed, this, [this] {
            if (m_ajouter->isEnabled())
                ajouter();
        });
        return c;
    };
    m_nom = champ(QStringLiteral("Nom"), QStringLiteral("champNom"));
    m_telephone = champ(QStringLiteral("Téléphone"), QStringLiteral("champTelephone"));
    m_adresse = champ(QStringLiteral("Adresse"), QStringLiteral("champAdresse"));
    pv->addLayout(champs);
    m_ajouter = new QPushButton(QStringLiteral("Ajouter"), panneau);
    m_ajouter->setObjectName(QStringLiteral("boutonAjouter"));
    m_ajouter->setCursor(Qt::PointingHandCursor);
    connect(m_ajouter, &QPushButton::clicked, this, [this] { ajouter(); });
    pv->addWidget(m_ajouter, 0, Qt::AlignLeft);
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
    actualiserBouton();
    charger();
}

void PageFournisseurs::definirMessage(std::optional<QString> message)
{
    m_message = std::move(message);
    m_banniere->setText(m_message.value_or(QString()));
    m_banniere->setVisible(m_message.has_value());
}

void PageFournisseurs::actualiserBouton()
{
    m_ajouter->setEnabled(!m_occupe && m_nom->text().trimmed().size() >= 2);
}

// La lecture ne vide pas un message déjà affiché.
QCoro::Task<void> PageFournisseurs::charger()
{
    QPointer<PageFournisseurs> vivante(this);
    const quint64 generation = ++m_generation;
    ++m_chargements;
    std::exception_ptr echec;
    QList<Fournisseur> liste;
    co_await attendreDans(m_api.fournisseurs(), liste, echec);
    if (!vivante)
        co_return;
    --m_chargements;
    if (generation != m_generation)
        co_return;
    if (echec) {
        definirMessage(messagePourUtilisateur(echec, QStringLiteral("Erreur.")));
    } else {
        m_fournisseurs = std::move(liste);
        actualiserListe();
    }
    Q_EMIT charge();
}

QCoro::Task<void> PageFournisseurs::ajouter()
{
    const QString nom = m_nom->text().trimmed();
    if (m_occupe || nom.size() < 2)
        co_return;
    QPointer<PageFournisseurs> vivante(this);
    m_occupe = true;
    definirMessage(std::nullopt);
    actualiserBouton();
    const DonneesFournisseur corps{nom, m_telephone->text(), m_adresse->text()};
    std::exception_ptr echec;
    co_await attendreDans(m_api.creerFournisseur(corps.versJson()), echec);
    if (!vivante)
        co_return;
    m_occupe = false;
    if (echec) {
        definirMessage(messagePourUtilisateur(echec, QStringLiteral("Ajout impossible.")));
    } else {
        m_nom->clear();
        m_telephone->clear();
        m_adresse->clear();
        m_nom->setFocus();
        co_await charger();
        if (!vivante)
            co_return;
    }
    actualiserBouton();
    Q_EMIT ajoutTermine();
}

void PageFournisseurs::actualiserListe()
{
    while (QLayoutItem *item = m_lignes->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (qsizetype i = 0; i < m_fournisseurs.size(); ++i) {
        const Fournisseur &f = m_fournisseurs.at(i);
        auto *ligne = new QFrame(m_liste);
        ligne->setObjectName(QStringLiteral("ligneFournisseur"));
        ligne->setProperty("premiere", i == 0);
        auto *lv = new QVBoxLayout(ligne);
        lv->setContentsMargins(0, 8, 0, 8);
        lv->setSpacing(2);
        lv->addWidget(etiquetteTexte(f.nom, QStringLiteral("nomFournisseur"), ligne, "moyen"));
        QStringList details;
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
