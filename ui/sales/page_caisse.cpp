#include "ui/sales/page_caisse.h"

#include "core/api/api.h"
#include "ui/widgets/boites_dialogue.h"
#include "ui/widgets/etiquette.h"
#include "ui/widgets/formats.h"
#include "core/transport/erreurs.h"
#include "ui/widgets/saisie_nombres.h"

#include <QDateTime>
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

PageCaisse::PageCaisse(Api &api, std::shared_ptr<std::optional<ResumeCloture>> resume, QWidget *parent)
    : QWidget(parent), m_api(api),
      m_resume(resume ? std::move(resume) : std::make_shared<std::optional<ResumeCloture>>())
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
    v->addWidget(m_carteResume = construireCarteResume());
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
        QLabel *texte = etiquetteTexte(libelle, nom + QStringLiteral("Libelle"), carte, "libelleCaisse");
        grille->addWidget(texte, rang, 0);
        valeur = etiquetteTexte(QString(), nom, carte, "valeurCaisse");
        valeur->setProperty("libelle", QVariant::fromValue<QObject *>(texte));
        valeur->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grille->addWidget(valeur, rang, 1);
    };
    ligne(0, QStringLiteral("Ouverte le"), QStringLiteral("caisseOuverteLe"), m_ouverteLe);
    ligne(1, QStringLiteral("Fond initial"), QStringLiteral("caisseFond"), m_fond);
    ligne(2, QStringLiteral("Ventes encaissées"), QStringLiteral("caisseVentes"), m_ventes);
    // Le détail, quand le serveur le donne : ce qui va au tiroir, ce qui n'y va pas.
    ligne(3, QStringLiteral("Espèces reçues (ventes, acomptes, remboursements)"), QStringLiteral("caisseEspeces"),
          m_especes);
    ligne(4, QStringLiteral("Carte (hors tiroir)"), QStringLiteral("caisseCarte"), m_carte);
    ligne(5, QStringLiteral("Mobile Money (hors tiroir)"), QStringLiteral("caisseMobileMoney"), m_mobile);
    auto *separateur = new QFrame(carte);
    separateur->setObjectName(QStringLiteral("separateurCaisse"));
    separateur->setFrameShape(QFrame::HLine);
    grille->addWidget(separateur, 6, 0, 1, 2);
    ligne(7, QStringLiteral("Espèces attendues dans le tiroir"), QStringLiteral("caisseTheorique"), m_theorique);
    grille->itemAtPosition(7, 0)->widget()->setProperty("role", "totalCaisse");
    m_theorique->setProperty("role", "totalCaisse");
    static_cast<QLabel *>(grille->itemAtPosition(3, 0)->widget())->setWordWrap(true);
    grille->setColumnStretch(0, 1);
    v->addLayout(grille);

    m_compte = new QLineEdit(carte);
    m_compte->setObjectName(QStringLiteral("montantReel"));
    m_compte->setPlaceholderText(QStringLiteral("Montant réel en caisse (comptage)"));
    m_compte->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    connect(m_compte, &QLineEdit::textChanged, this, &PageCaisse::actualiser);
    // Entrée ne clôture pas d'emblée : elle demande la même confirmation que le bouton.
    connect(m_compte, &QLineEdit::returnPressed, this, [this] {
        if (m_cloturer->isEnabled())
            demanderCloture();
    });
    v->addWidget(m_compte);
    m_ecart = etiquetteTexte(QString(), QStringLiteral("ecartCaisse"), carte, "discret");
    v->addWidget(m_ecart);
    m_cloturer = new QPushButton(QStringLiteral("Clôturer la caisse"), carte);
    m_cloturer->setObjectName(QStringLiteral("boutonCloturer"));
    m_cloturer->setProperty("variante", "danger");
    m_cloturer->setCursor(Qt::PointingHandCursor);
    connect(m_cloturer, &QPushButton::clicked, this, [this] { demanderCloture(); });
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
        m_erreur = messagePourUtilisateur(echec, QStringLiteral("Erreur."));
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
    auto garde = m_resume;
    // Une caisse ouverte : le résumé de la clôture d'avant n'a plus lieu d'être.
    if (co_await envoyer([this, montant] { return m_api.ouvrirCaisse(montant); }, QStringLiteral("Ouverture impossible."),
                         m_fondSaisi))
        garde->reset();
}

QFrame *PageCaisse::construireCarteResume()
{
    auto *carte = new QFrame(this);
    carte->setObjectName(QStringLiteral("carteResumeCloture"));
    carte->setProperty("role", "carte");
    auto *v = new QVBoxLayout(carte);
    v->setContentsMargins(20, 20, 20, 20);
    v->setSpacing(10);
    v->addWidget(etiquetteTexte(QStringLiteral("Dernière clôture"), QStringLiteral("titreResumeCloture"), carte,
                                "sousTitre"));
    m_lignesResume = new QWidget(carte);
    new QGridLayout(m_lignesResume);
    m_lignesResume->layout()->setContentsMargins(0, 0, 0, 0);
    v->addWidget(m_lignesResume);
    return carte;
}

void PageCaisse::demanderCloture()
{
    const std::optional<Montant> compte = lireMontant(m_compte->text());
    if (m_occupee || !m_caisse || !compte || *compte < Montant())
        return;
    // Annuler par défaut : on revient au comptage.
    QPointer<PageCaisse> vivante(this);
    const Montant montant = *compte;
    demanderConfirmation(this, questionCloture(*m_caisse, montant), [this, vivante, montant](bool ok) {
        if (vivante && ok)
            cloturer(montant);
    });
}

QCoro::Task<void> PageCaisse::cloturer(Montant compte)
{
    if (m_occupee || !m_caisse)
        co_return;
    // Le résumé est fait de la caisse telle qu'à la clôture ; gardé si elle réussit.
    ResumeCloture resume{*m_caisse, compte, QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)};
    auto garde = m_resume;
    QPointer<PageCaisse> vivante(this);
    const bool reussie = co_await envoyer([this, compte] { return m_api.fermerCaisse(compte); },
                                          QStringLiteral("Clôture impossible."), m_compte);
    if (!reussie)
        co_return;
    *garde = resume;
    if (vivante)
        actualiser();
}

// Ouverture et clôture : page occupée avant que l'envoi parte, message en cas d'échec,
// sinon le champ est vidé et la caisse relue.
QCoro::Task<bool> PageCaisse::envoyer(std::function<QCoro::Task<void>()> envoi, QString messageEchec,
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
        co_return !echec;
    m_occupee = false;
    if (echec) {
        m_erreur = messagePourUtilisateur(echec, messageEchec);
        actualiser();
        co_return false;
    }
    champ->clear();
    co_await charger();
    co_return true;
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
        const auto montrer = [](QLabel *valeur, const std::optional<Montant> &m) {
            valeur->setText(m ? formaterMontant(*m) : QString());
            valeur->setVisible(m.has_value());
            qobject_cast<QWidget *>(valeur->property("libelle").value<QObject *>())->setVisible(m.has_value());
        };
        montrer(m_especes, m_caisse->totalEspeces);
        montrer(m_carte, m_caisse->totalCarte);
        montrer(m_mobile, m_caisse->totalMobileMoney);
        m_theorique->setText(formaterMontant(m_caisse->attenduTiroir()));
    }
    // Le résumé de la dernière clôture, tant qu'aucune caisse n'est ouverte.
    const std::optional<ResumeCloture> &resume = *m_resume;
    m_carteResume->setVisible(!m_caisse && resume.has_value());
    if (resume && m_lignesResume->property("resumeMontre").toString() != resume->fermeAt) {
        m_lignesResume->setProperty("resumeMontre", resume->fermeAt);
        auto *grille = static_cast<QGridLayout *>(m_lignesResume->layout());
        while (QLayoutItem *item = grille->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        int rang = 0;
        for (const auto &[libelle, valeur] : resume->lignes()) {
            grille->addWidget(etiquetteTexte(libelle, QStringLiteral("libelleResume"), m_lignesResume, "libelleCaisse"),
                              rang, 0);
            auto *v = etiquetteTexte(valeur, QStringLiteral("valeurResume"), m_lignesResume, "valeurCaisse");
            v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grille->addWidget(v, rang++, 1);
        }
    }
    const std::optional<Montant> compte = lireMontant(m_compte->text());
    const bool lisible = compte && *compte >= Montant();
    m_cloturer->setEnabled(!m_occupee && lisible);
    m_ecart->setText(m_caisse && lisible ? QStringLiteral("Écart : ") + texteEcart(*compte, m_caisse->attenduTiroir())
                                         : QString());
    m_ecart->setVisible(!m_ecart->text().isEmpty());
    const QString fond = m_fondSaisi->text();
    const std::optional<Montant> fondLu = fond.trimmed().isEmpty() ? std::optional<Montant>(Montant()) : lireMontant(fond);
    m_ouvrir->setEnabled(!m_occupee && fondLu && *fondLu >= Montant());
}

} // namespace cerulia
