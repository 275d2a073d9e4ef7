/*
 * Lists the operations the server refused and lets the user retry or abandon each one. The rows
 * come from the OfflineProvider's list of failures, while the two actions go to the Outbox by
 * refusal id. A retry is followed by a synchronisation; after either action succeeds, the display
 * relies on etatChange to be rebuilt. When an action throws, its message is kept in m_erreur and
 * the list is rebuilt at once to show it. The modal is created on first opening and deleted with
 * this object.
 */
#include "ui/frame/dialogue_refus.h"

#include "core/outbox/outbox.h"
#include "core/session/offline_provider.h"
#include "core/transport/erreurs.h"
#include "ui/frame/description_operation.h"
#include "ui/widgets/attente_page.h"
#include "ui/widgets/modale.h"
#include "ui/widgets/etiquette.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

namespace cerulia {

namespace {

// The label gets an empty object name here; callers that need one set it afterwards.
QLabel *texte(const QString &t, const char *role, QWidget *parent)
{
    QLabel *l = etiquetteTexte(t, QString(), parent, role);
    l->setWordWrap(true);
    return l;
}

} // namespace

DialogueRefus::DialogueRefus(OfflineProvider &synchro, Outbox &outbox, QWidget *hote)
    : QObject(hote)
    , m_synchro(synchro)
    , m_outbox(outbox)
    , m_hote(hote)
{
    // Passing this as context ends the connection when the dialogue is destroyed, so the lambda
    // cannot run on a dead object. A closed box is left alone, as ouvrir() rebuilds it anyway.
    connect(&m_synchro, &OfflineProvider::etatChange, this, [this] {
        if (estOuvert())
            reconstruire();
    });
}

// The QPointer is null if the window went first, which makes the delete harmless.
DialogueRefus::~DialogueRefus()
{
    // La boîte vit sur la fenêtre, pas sous la barre : elle part avec son propriétaire.
    delete m_modale;
}

void DialogueRefus::ouvrir()
{
    if (!m_modale) {
        m_modale = new Modale(m_hote);
        m_modale->setTitre(QStringLiteral("Opérations refusées par le serveur"));
        m_modale->setLarge(true);
        m_modale->onClose = [this] { fermer(); };
    }
    // An error from an action in an earlier opening must not reappear. It has to be cleared before
    // the rebuild, which is what draws it.
    m_erreur.clear();
    reconstruire();
    m_modale->setOpen(true);
}

void DialogueRefus::fermer()
{
    if (m_modale)
        m_modale->setOpen(false);
}

bool DialogueRefus::estOuvert() const { return m_modale && m_modale->isOpen(); }

// Needs an existing m_modale. It is reached from ouvrir(), from the signal handler once the box is
// open, and from the two actions, whose buttons live inside the modal.
void DialogueRefus::reconstruire()
{
    auto *contenu = new QWidget;
    contenu->setObjectName(QStringLiteral("listeRefus"));
    auto *colonne = new QVBoxLayout(contenu);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(12);
    colonne->addWidget(texte(QStringLiteral("Ces opérations ont été faites hors ligne, mais le serveur les a refusées lors "
                                            "de la synchronisation. Les suivantes n'ont pas été bloquées. Vérifiez chacune, "
                                            "puis réessayez-la ou abandonnez-la."),
                             "discret", contenu));
    // m_erreur outlives a single rebuild: the message stays through later etatChange signals until
    // the next action or the next opening clears it.
    if (!m_erreur.isEmpty()) {
        auto *erreur = texte(m_erreur, "erreur", contenu);
        erreur->setObjectName(QStringLiteral("erreurRefus"));
        colonne->addWidget(erreur);
    }

    const QList<Refus> &refus = m_synchro.echecs();
    if (refus.isEmpty()) {
        auto *vide = texte(QStringLiteral("Aucune opération refusée."), nullptr, contenu);
        vide->setObjectName(QStringLiteral("aucunRefus"));
        colonne->addWidget(vide);
    }
    for (const Refus &r : refus) {
        auto *cadre = new QFrame(contenu);
        cadre->setObjectName(QStringLiteral("refus"));
        cadre->setProperty("role", "elementRefus");
        // Ties the frame to its refusal, as every row has the same object name.
        cadre->setProperty("idRefus", r.id);
        auto *ligne = new QHBoxLayout(cadre);
        ligne->setContentsMargins(12, 10, 12, 10);
        auto *textes = new QVBoxLayout;
        auto *description = texte(descriptionOperation(r), nullptr, cadre);
        description->setObjectName(QStringLiteral("descriptionRefus"));
        description->setProperty("role", "descriptionRefus");
        auto *message = texte(r.message, "erreur", cadre);
        message->setObjectName(QStringLiteral("messageRefus"));
        textes->addWidget(description);
        // Only a sale can have a receipt number; for other operations the string is empty and no
        // row is added.
        if (const QString recu = recuOperation(r.operation); !recu.isEmpty()) {
            auto *numero = texte(recu, nullptr, cadre);
            numero->setObjectName(QStringLiteral("recuRefus"));
            textes->addWidget(numero);
        }
        textes->addWidget(message);
        ligne->addLayout(textes, 1);

        auto *boutonReessayer = new QPushButton(QStringLiteral("Réessayer"), cadre);
        boutonReessayer->setObjectName(QStringLiteral("boutonReessayer"));
        boutonReessayer->setProperty("variante", "petit");
        auto *boutonAbandonner = new QPushButton(QStringLiteral("Abandonner"), cadre);
        boutonAbandonner->setObjectName(QStringLiteral("boutonAbandonner"));
        boutonAbandonner->setProperty("variante", "petitDanger");
        ligne->addWidget(boutonReessayer, 0, Qt::AlignTop);
        ligne->addWidget(boutonAbandonner, 0, Qt::AlignTop);
        // A copy, captured by value in both lambdas: the click comes long after this loop, when r
        // is out of scope and the list of refusals may have changed.
        const QString id = r.id;
        connect(boutonReessayer, &QPushButton::clicked, this, [this, id] { reessayer(id); });
        connect(boutonAbandonner, &QPushButton::clicked, this, [this, id] { abandonner(id); });
        colonne->addWidget(cadre);
    }
    m_modale->setContenu(contenu);
}

// The synchronisation starts only if the outbox accepted the retry. On failure the method shows
// the error and returns, leaving the refusal to be retried again.
void DialogueRefus::reessayer(const QString &id)
{
    m_erreur.clear();
    try {
        m_outbox.reessayerRefus(id);
    } catch (const std::exception &) {
        m_erreur = messagePourUtilisateur(std::current_exception(),
                                          QStringLiteral("Réessai impossible : la base locale ne répond pas."));
        // Setting m_erreur draws nothing by itself; only a rebuild puts it on screen.
        reconstruire();
        return;
    }
    // The returned task is not awaited. A QCoro task starts running at the call and goes on after
    // the task object is dropped, so the click handler returns without waiting for the network.
    synchroniserApresReessai();
}

QCoro::Task<void> DialogueRefus::synchroniserApresReessai()
{
    // Hors ligne ou rejeu interrompu : l'opération attend dans la file, la barre la compte.
    (void)co_await dans(this, m_synchro.synchroniser(true));
}

// Unlike a retry, this sends nothing to the server, so no synchronisation follows. On success
// there is no rebuild here either; the row's removal is left to the etatChange handler.
void DialogueRefus::abandonner(const QString &id)
{
    m_erreur.clear();
    try {
        m_outbox.abandonnerRefus(id);
    } catch (const std::exception &) {
        m_erreur = messagePourUtilisateur(std::current_exception(),
                                          QStringLiteral("Abandon impossible : la base locale ne répond pas."));
        reconstruire();
    }
}

} // namespace cerulia
