#include "ui/sales/page_caisse.h"

#include "core/api/api.h"
#include "ui/frame/etiquette.h"
#include "ui/frame/formats.h"
#include "ui/frame/message_erreur.h"
#include "ui/frame/saisie_nombres.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace cerulia {

namespace {

constexpr int largeurColonne = 512;

} // namespace

PageCaisse::PageCaisse(Api &api, QWidget *parent) : QWidget(parent), m_api(api)
{
    setObjectName(QStringLiteral("pageCaisse"));
    auto *exterieur = new QHBoxLayout(this);
    exterieur->setContentsMargins(0, 0, 0, 0);
    auto *colonne = new QWidget(this);
    colonne->setMaximumWidth(largeurColonne);
    // La colonne prend jusqu'à 512 px, le reste de la largeur reste vide à droite.
    exterieur->addWidget(colonne, 10);
    exterieur->addStretch(1);
    auto *v = new QVBoxLayout(colonne);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(16);
    v->addWidget(etiquetteTexte(QStringLiteral("Caisse"), QStringLiteral("titrePage"), colonne, "titre"));
    m_ligneErreur = etiquetteTexte(QString(), QStringLiteral("erreurCaisse"), colonne, "erreur");
    m_ligneErreur->setWordWrap(true);
    v->addWidget(m_ligneErreur);
    v->addWidget(m_carteOuverte = construireCarteOuverte());
    v->addWidget(m_carteFermee = construireCarteFermee());
    v->addStretch(1);
    actualiser();
    charger();
}

QFrame *PageCaisse::construireCarteOuverte()
{
    auto *carte = new QFrame(this);
    carte->setObjectName(QStringLiteral("carteCaisseOuverte"));
    carte->setProperty("role", "carte");
    auto *v = new QVBoxLayout(carte);
    v->setContentsMargins(20, 20, 20, 20);
    v->setSpacing(12);
    auto *grille = new QGridLayout;
    grille->setHorizontalSpacing(16);
    grille->setVerticalSpacing(10);
    auto ligne = [&](int rang, const QString &libelle, const QString &nom, QLabel *&valeur) {
        grille->addWidget(etiquetteTexte(libelle, nom + QStringLiteral("Libelle"), carte, "libelleCaisse"), rang, 0);
        valeur = etiquetteTexte(QString(), nom, carte, "valeurCaisse");
        valeur->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grille->addWidget(valeur, rang, 1);
    };
    ligne(0, QStringLiteral("Ouverte le"), QStringLiteral("caisseOuverteLe"), m_ouverteLe);
    ligne(1, QStringLiteral("Fond initial"), QStringLiteral("caisseFond"), m_fond);
    ligne(2, QStringLiteral("Ventes encaissées"), QStringLiteral("caisseVentes"), m_ventes);
    auto *separateur = new QFrame(carte);
    separateur->setObjectName(QStringLiteral("separateurCaisse"));
    separateur->setFrameShape(QFrame::HLine);
    grille->addWidget(separateur, 3, 0, 1, 2);
    ligne(4, QStringLiteral("Total théorique"), QStringLiteral("caisseTheorique"), m_theorique);
    grille->itemAtPosition(4, 0)->widget()->setProperty("role", "totalCaisse");
    m_theorique->setProperty("role", "totalCaisse");
    v->addLayout(grille);

    m_compte = new QLineEdit(carte);
    m_compte->setObjectName(QStringLiteral("montantReel"));
    m_compte->setPlaceholderText(QStringLiteral("Montant réel en caisse (comptage)"));
    m_compte->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    connect(m_compte, &QLineEdit::textChanged, this, &PageCaisse::actualiser);
    connect(m_compte, &QLineEdit::returnPressed, this, [this] {
        if (m_cloturer->isEnabled())
            cloturer();
    });
    v->addWidget(m_compte);
    m_cloturer = new QPushButton(QStringLiteral("Clôturer la caisse"), carte);
    m_cloturer->setObjectName(QStringLiteral("boutonCloturer"));
    m_cloturer->setProperty("variante", "danger");
    m_cloturer->setCursor(Qt::PointingHandCursor);
    connect(m_cloturer, &QPushButton::clicked, this, [this] { cloturer(); });
    v->addWidget(m_cloturer);
    return carte;
}

QFrame *PageCaisse::construireCarteFermee()
{
    auto *carte = new QFrame(this);
    carte->setObjectName(QStringLiteral("carteCaisseFermee"));
    carte->setProperty("role", "carte");
    auto *v = new QVBoxLayout(carte);
    v->setContentsMargins(20, 20, 20, 20);
    v->setSpacing(12);
    v->addWidget(etiquetteTexte(QStringLiteral("Aucune caisse ouverte."), QStringLiteral("aucuneCaisse"), carte, "vide"));
    m_fondSaisi = new QLineEdit(carte);
    m_fondSaisi->setObjectName(QStringLiteral("fondInitial"));
    m_fondSaisi->setPlaceholderText(QStringLiteral("Fond de caisse initial (GNF)"));
    m_fondSaisi->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    connect(m_fondSaisi, &QLineEdit::textChanged, this, &PageCaisse::actualiser);
    connect(m_fondSaisi, &QLineEdit::returnPressed, this, [this] {
        if (m_ouvrir->isEnabled())
            ouvrir();
    });
    v->addWidget(m_fondSaisi);
    m_ouvrir = new QPushButton(QStringLiteral("Ouvrir la caisse"), carte);
    m_ouvrir->setObjectName(QStringLiteral("boutonOuvrir"));
    m_ouvrir->setCursor(Qt::PointingHandCursor);
    connect(m_ouvrir, &QPushButton::clicked, this, [this] { ouvrir(); });
    v->addWidget(m_ouvrir);
    return carte;
}

QCoro::Task<void> PageCaisse::charger()
{
    QPointer<PageCaisse> vivante(this);
    m_erreur.reset();
    actualiser();
    std::exception_ptr echec;
    std::optional<Caisse> lue;
    try {
        lue = co_await m_api.caisseCourante();
    } catch (...) {
        echec = std::current_exception();
    }
    if (!vivante)
        co_return;
    if (echec)
        m_erreur = messageErreur(echec, QStringLiteral("Erreur."));
    else
        m_caisse = lue;
    ++m_lectures;
    actualiser();
    Q_EMIT charge();
}

QCoro::Task<void> PageCaisse::ouvrir()
{
    // Vide : un fond de 0, comme le serveur l'entend.
    const QString saisie = m_fondSaisi->text();
    const std::optional<Montant> fond = saisie.trimmed().isEmpty() ? std::optional<Montant>(Montant()) : lireMontant(saisie);
    if (m_occupee || !fond || *fond < Montant())
        co_return;
    const Montant montant = *fond;
    co_await envoyer([this, montant] { return m_api.ouvrirCaisse(montant); }, QStringLiteral("Ouverture impossible."),
                     m_fondSaisi);
}

QCoro::Task<void> PageCaisse::cloturer()
{
    // Un comptage vide n'est pas un comptage de 0 : la clôture attend un montant saisi.
    const std::optional<Montant> compte = lireMontant(m_compte->text());
    if (m_occupee || !compte || *compte < Montant())
        co_return;
    const Montant montant = *compte;
    co_await envoyer([this, montant] { return m_api.fermerCaisse(montant); }, QStringLiteral("Clôture impossible."),
                     m_compte);
}

// Ouverture et clôture : page occupée avant que l'envoi parte, message en cas d'échec,
// sinon le champ est vidé et la caisse relue.
QCoro::Task<void> PageCaisse::envoyer(std::function<QCoro::Task<void>()> envoi, QString messageEchec,
                                      QLineEdit *champ)
{
    QPointer<PageCaisse> vivante(this);
    m_occupee = true;
    m_erreur.reset();
    actualiser();
    std::exception_ptr echec;
    try {
        co_await envoi();
    } catch (...) {
        echec = std::current_exception();
    }
    if (!vivante)
        co_return;
    m_occupee = false;
    if (echec) {
        m_erreur = messageErreur(echec, messageEchec);
        actualiser();
        co_return;
    }
    champ->clear();
    co_await charger();
}

void PageCaisse::actualiser()
{
    m_ligneErreur->setText(m_erreur.value_or(QString()));
    m_ligneErreur->setVisible(m_erreur.has_value());
    m_carteOuverte->setVisible(m_caisse.has_value());
    m_carteFermee->setVisible(!m_caisse.has_value());
    if (m_caisse) {
        m_ouverteLe->setText(formaterDateHeure(m_caisse->ouvertAt));
        m_fond->setText(formaterMontant(m_caisse->fondInitial));
        m_ventes->setText(QString::number(m_caisse->nombreVentes) + QStringLiteral(" · ")
                          + formaterMontant(m_caisse->totalEncaisse));
        m_theorique->setText(formaterMontant(m_caisse->totalTheorique));
    }
    const std::optional<Montant> compte = lireMontant(m_compte->text());
    m_cloturer->setEnabled(!m_occupee && compte && *compte >= Montant());
    const QString fond = m_fondSaisi->text();
    const std::optional<Montant> fondLu = fond.trimmed().isEmpty() ? std::optional<Montant>(Montant()) : lireMontant(fond);
    m_ouvrir->setEnabled(!m_occupee && fondLu && *fondLu >= Montant());
}

} // namespace cerulia
