/*
 * Lists the online orders in a grid, puts the routed ones first and keeps their countdowns moving.
 * charger() reads the orders, sorts them into m_commandes, then has afficher() rebuild the whole
 * grid from that list. Between two reads, the timer calls actualiserMarques(), which rewrites the
 * countdown texts and leaves the grid alone. The countdown labels find their order by index in
 * m_commandes, so the list and the labels must be renewed together, without returning to the event
 * loop in between.
 */
#include "ui/orders/page_commandes.h"

#include "core/api/api.h"
#include "core/temps.h"
#include "ui/widgets/attente_page.h"
#include "ui/widgets/etiquette.h"
#include "ui/widgets/formats.h"
#include "ui/widgets/vider_disposition.h"
#include "ui/frame/routeur.h"
#include "ui/orders/statuts_commande.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>

namespace cerulia {

namespace {

// Jour et heure locaux, sans les secondes : deux commandes du même jour se distinguent.
QString dateHeure(const QString &instant)
{
    // A text that does not parse gives an invalid date, and the raw text then goes to
    // formaterDate. A valid instant is moved to the workstation's zone, which can change the day:
    // 2024-05-01T23:30:00Z reads 02/05/2024 01:30 at UTC+2.
    const QDateTime t = QDateTime::fromString(instant, Qt::ISODateWithMs);
    return t.isValid() ? t.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm")) : formaterDate(instant);
}

} // namespace

QList<Commande> ordonnerCommandes(QList<Commande> commandes)
{
    // Stability matters: orders the comparison treats as equal keep the server's order. From A
    // (not routed), B (routed, due 15:00), C (routed, unreadable deadline) and D (routed, due
    // 14:00), the result is D, B, C, A.
    std::stable_sort(commandes.begin(), commandes.end(), [](const Commande &a, const Commande &b) {
        const bool ra = estCommandeRoutee(a), rb = estCommandeRoutee(b);
        if (ra != rb)
            return ra;
        // Both orders share the same routed state from here on; two that are not routed compare as
        // equal.
        if (!ra)
            return false;
        const std::optional<QDateTime> ea = echeanceRoutage(a), eb = echeanceRoutage(b);
        if (ea.has_value() != eb.has_value())
            return ea.has_value();
        // Either both deadlines exist or neither does. Without them the answer is false both ways,
        // as a strict ordering requires for equals.
        return ea && *ea < *eb;
    });
    return commandes;
}

QString marqueRoutage(const Commande &commande, const QDateTime &maintenant)
{
    if (!estCommandeRoutee(commande))
        return {};
    const std::optional<QDateTime> e = echeanceRoutage(commande);
    if (!e)
        return QStringLiteral("⏱️ À confirmer");
    // Goes negative once the deadline is past; a remainder of exactly zero already counts as
    // expired.
    const qint64 reste = maintenant.secsTo(*e);
    if (reste <= 0)
        return QStringLiteral("⏱️ Délai dépassé");
    return QStringLiteral("⏱️ À confirmer — %1").arg(dureeRestante(reste));
}

PageCommandes::PageCommandes(Api &api, Routeur &routeur, SourceTemps *temps, QWidget *parent)
    : QWidget(parent), m_api(api), m_routeur(routeur), m_temps(temps)
{
    setObjectName(QStringLiteral("pageCommandes"));
    // m_temps is never null after this block. The fallback clock belongs to m_tempsPropre,
    // declared before m_minuteur, so the timer is destroyed before the clock that created it.
    if (!m_temps) {
        m_tempsPropre = std::make_unique<TempsSysteme>();
        m_temps = m_tempsPropre.get();
    }
    m_minuteur = m_temps->creerMinuteur(true);
    connect(m_minuteur.get(), &Minuteur::echeance, this, &PageCommandes::actualiserMarques);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(12);
    auto *tete = new QHBoxLayout;
    tete->addWidget(etiquetteTexte(QStringLiteral("Commandes"), QStringLiteral("titrePage"), this, "titre"), 1);
    m_actualiser = new QPushButton(QStringLiteral("↻ Actualiser"), this);
    m_actualiser->setObjectName(QStringLiteral("actualiserCommandes"));
    m_actualiser->setProperty("variante", "secondaire");
    // The constructor ends by starting a read, so the button begins disabled; charger() enables it
    // when the answer arrives.
    m_actualiser->setEnabled(false);
    // The check on m_chargement prevents overlapping reads, where a slow older answer could
    // replace a newer one.
    connect(m_actualiser, &QPushButton::clicked, this, [this] {
        if (!m_chargement)
            charger();
    });
    tete->addWidget(m_actualiser);
    v->addLayout(tete);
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
    // Must stay last: the coroutine uses m_actualiser before it first suspends, and afficher()
    // needs every widget built above.
    charger();
}

PageCommandes::~PageCommandes() = default;

QCoro::Task<void> PageCommandes::charger()
{
    m_chargement = true;
    // Désactivé, le bouton passerait le focus au bandeau (« Passer hors ligne ») : il le
    // retrouve après la lecture.
    const bool focus = m_actualiser->hasFocus();
    m_actualiser->setEnabled(false);
    auto lues = co_await dans(this, m_api.commandes());
    // The page may have been destroyed during the wait, so no member can be touched before this
    // test.
    if (lues.pageFermee())
        co_return;
    // Un échec garde la liste déjà montrée et dit pourquoi.
    const QString message = lues ? QString() : lues.message(QStringLiteral("Erreur de chargement."));
    if (lues)
        m_commandes = ordonnerCommandes(std::move(*lues));
    // Cleared before charge() is emitted, so a slot that asks chargementEnCours() gets false.
    m_chargement = false;
    // Has to precede setFocus: a disabled widget cannot take the focus.
    m_actualiser->setEnabled(true);
    if (focus)
        m_actualiser->setFocus(Qt::OtherFocusReason);
    m_message->setText(message);
    m_message->setVisible(!message.isEmpty());
    afficher();
    Q_EMIT charge();
}

void PageCommandes::afficher()
{
    // Cachée pendant qu'on la remplit : chaque cellule montrée dans une grille visible la
    // ferait redisposer entière, des centaines de fois pour une longue liste.
    m_table->hide();
    viderDisposition(m_grille);
    // These are plain pointers to labels of the grid being emptied; kept, they would be written to
    // at the next tick.
    m_marques.clear();
    m_etat->setText(QStringLiteral("Aucune commande."));
    m_etat->setVisible(m_commandes.isEmpty());
    // With no order, the table stays hidden behind the "Aucune commande." text and no countdown
    // needs the timer.
    if (m_commandes.isEmpty()) {
        m_minuteur->arreter();
        return;
    }

    const QStringList entetes{QStringLiteral("Date"), QStringLiteral("Patient"), QStringLiteral("Articles"),
                              QStringLiteral("Montant"), QStringLiteral("Remise"), QStringLiteral("Statut"), QString()};
    // The headers fill row 0, which is why order i goes to row i + 1. The last header is empty,
    // above the "Traiter →" buttons.
    for (int c = 0; c < entetes.size(); ++c)
        m_grille->addWidget(etiquetteTexte(entetes[c], QStringLiteral("enteteListeCommandes"), m_table, "enteteTable"), 0, c);
    // Start of the Tab chain: from "Actualiser", the focus goes down the "Traiter →" buttons row
    // by row.
    QWidget *precedent = m_actualiser;
    for (int i = 0; i < m_commandes.size(); ++i) {
        const Commande &cmd = m_commandes[i];
        const int ligne = i + 1;
        m_grille->addWidget(etiquetteTexte(dateHeure(cmd.createdAt), QStringLiteral("dateCommande"), m_table), ligne, 0);
        // Le nom vient du serveur : texte brut ; absent, un tiret discret.
        m_grille->addWidget(etiquetteTexte(cmd.patientNom.value_or(QStringLiteral("—")), QStringLiteral("patientCommande"), m_table,
                                           cmd.patientNom ? nullptr : "discret"),
                            ligne, 1);
        m_grille->addWidget(etiquetteTexte(QString::number(cmd.lignes.size()), QStringLiteral("articlesCommande"), m_table),
                            ligne, 2);
        auto *montant = etiquetteTexte(formaterMontant(cmd.montantTotal), QStringLiteral("montantCommande"), m_table);
        m_grille->addWidget(montant, ligne, 3);
        m_grille->addWidget(etiquetteTexte(libelleRemise(cmd.modeRemise), QStringLiteral("remiseCommande"), m_table),
                            ligne, 4);
        auto *statut = new QHBoxLayout;
        statut->setSpacing(6);
        auto *pastille = etiquetteTexte(libelleStatutListe(cmd.status), QStringLiteral("statutCommande"), m_table, "pastille");
        pastille->setProperty("ton", nomTon(tonStatutCommande(cmd.status)));
        statut->addWidget(pastille);
        if (estCommandeRoutee(cmd)) {
            // Elle partira ailleurs sans réponse : marquée en rouge avec son compte à rebours.
            auto *marque = etiquetteTexte(QString(), QStringLiteral("marqueRoutage"), m_table, "pastille");
            marque->setProperty("ton", "routee");
            // Position in m_commandes, read back by actualiserMarques(). It stays valid because
            // charger() calls afficher() right after replacing the list.
            marque->setProperty("indice", i);
            statut->addWidget(marque);
            m_marques << marque;
        }
        statut->addStretch(1);
        m_grille->addLayout(statut, ligne, 5);
        auto *traiter = new QPushButton(QStringLiteral("Traiter →"), m_table);
        traiter->setObjectName(QStringLiteral("traiter_") + cmd.id);
        traiter->setProperty("variante", "lien");
        traiter->setCursor(Qt::PointingHandCursor);
        // Copied for the lambda: cmd refers to an element of m_commandes, which the next read
        // replaces.
        const QString id = cmd.id;
        connect(traiter, &QPushButton::clicked, this, [this, id] { m_routeur.naviguer(QStringLiteral("/commandes/") + id); });
        m_grille->addWidget(traiter, ligne, 6, Qt::AlignRight);
        QWidget::setTabOrder(precedent, traiter);
        precedent = traiter;
    }
    m_grille->setColumnStretch(5, 1);
    m_table->show();
    // The marks were created empty; this fills them at once instead of leaving them blank until
    // the first tick.
    actualiserMarques();
    // A timer already running is left alone, so refreshing the list does not push back the next
    // tick.
    if (m_marques.isEmpty())
        m_minuteur->arreter();
    else if (!m_minuteur->actif())
        m_minuteur->demarrer(std::chrono::seconds(1));
}

void PageCommandes::actualiserMarques()
{
    // Taken once, so all the marks are computed from the same instant.
    const QDateTime maintenant = m_temps->maintenant();
    for (QLabel *marque : std::as_const(m_marques))
        marque->setText(marqueRoutage(m_commandes.at(marque->property("indice").toInt()), maintenant));
}

} // namespace cerulia
