#include "ui/orders/page_commandes.h"

#include "core/api/api.h"
#include "core/transport/erreurs.h"
#include "ui/frame/etiquette.h"
#include "ui/frame/formats.h"
#include "ui/frame/routeur.h"
#include "ui/orders/statuts_commande.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace cerulia {

PageCommandes::PageCommandes(Api &api, Routeur &routeur, QWidget *parent)
    : QWidget(parent), m_api(api), m_routeur(routeur)
{
    setObjectName(QStringLiteral("pageCommandes"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(12);
    v->addWidget(etiquetteTexte(QStringLiteral("Commandes"), QStringLiteral("titrePage"), this, "titre"));
    m_message = etiquetteTexte(QString(), QStringLiteral("messageCommandes"), this, "erreur");
    m_message->setWordWrap(true);
    m_message->hide();
    v->addWidget(m_message);

    auto *panneau = new QFrame(this);
    panneau->setObjectName(QStringLiteral("panneauCommandes"));
    panneau->setProperty("role", "carte");
    auto *vp = new QVBoxLayout(panneau);
    vp->setContentsMargins(16, 12, 16, 12);
    m_etat = etiquetteTexte(QStringLiteral("Chargement…"), QStringLiteral("etatCommandes"), panneau, "vide");
    vp->addWidget(m_etat);
    m_table = new QWidget(panneau);
    m_table->setObjectName(QStringLiteral("tableCommandes"));
    m_grille = new QGridLayout(m_table);
    m_grille->setContentsMargins(0, 0, 0, 0);
    m_grille->setHorizontalSpacing(16);
    m_grille->setVerticalSpacing(8);
    vp->addWidget(m_table);
    m_table->hide();
    v->addWidget(panneau);
    v->addStretch(1);
    charger();
}

QCoro::Task<void> PageCommandes::charger()
{
    QPointer<PageCommandes> vivante(this);
    QString message;
    QList<Commande> lues;
    try {
        lues = co_await m_api.commandes();
    } catch (const ErreurApi &e) {
        message = e.message;
    } catch (...) {
        message = QStringLiteral("Erreur de chargement.");
    }
    if (!vivante)
        co_return;
    if (message.isEmpty())
        m_commandes = std::move(lues);
    m_chargement = false;
    m_message->setText(message);
    m_message->setVisible(!message.isEmpty());
    afficher();
    Q_EMIT charge();
}

void PageCommandes::afficher()
{
    while (QLayoutItem *item = m_grille->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_etat->setText(QStringLiteral("Aucune commande."));
    m_etat->setVisible(m_commandes.isEmpty());
    m_table->setVisible(!m_commandes.isEmpty());
    if (m_commandes.isEmpty())
        return;

    const QStringList entetes{QStringLiteral("Date"), QStringLiteral("Articles"), QStringLiteral("Montant"),
                              QStringLiteral("Remise"), QStringLiteral("Statut"), QString()};
    for (int c = 0; c < entetes.size(); ++c)
        m_grille->addWidget(etiquetteTexte(entetes[c], QStringLiteral("enteteListeCommandes"), m_table, "enteteTable"), 0, c);
    for (int i = 0; i < m_commandes.size(); ++i) {
        const Commande &cmd = m_commandes[i];
        const int ligne = i + 1;
        m_grille->addWidget(etiquetteTexte(formaterDate(cmd.createdAt), QStringLiteral("dateCommande"), m_table), ligne, 0);
        m_grille->addWidget(etiquetteTexte(QString::number(cmd.lignes.size()), QStringLiteral("articlesCommande"), m_table),
                            ligne, 1);
        auto *montant = etiquetteTexte(formaterMontant(cmd.montantTotal), QStringLiteral("montantCommande"), m_table);
        m_grille->addWidget(montant, ligne, 2);
        m_grille->addWidget(etiquetteTexte(libelleRemise(cmd.modeRemise), QStringLiteral("remiseCommande"), m_table),
                            ligne, 3);
        auto *pastille = etiquetteTexte(libelleStatutListe(cmd.status), QStringLiteral("statutCommande"), m_table, "pastille");
        pastille->setProperty("ton", nomTon(tonStatutCommande(cmd.status)));
        m_grille->addWidget(pastille, ligne, 4, Qt::AlignLeft);
        auto *traiter = new QPushButton(QStringLiteral("Traiter →"), m_table);
        traiter->setObjectName(QStringLiteral("traiter_") + cmd.id);
        traiter->setProperty("variante", "lien");
        traiter->setCursor(Qt::PointingHandCursor);
        const QString id = cmd.id;
        connect(traiter, &QPushButton::clicked, this, [this, id] { m_routeur.naviguer(QStringLiteral("/commandes/") + id); });
        m_grille->addWidget(traiter, ligne, 5, Qt::AlignRight);
    }
    m_grille->setColumnStretch(4, 1);
}

} // namespace cerulia
