/*
 * Shows the operations still waiting in the outbox, in the order the outbox returns them, inside a
 * modal created on first opening. Opening builds the list and then shows it; while it is visible,
 * each etatChange signal from the OfflineProvider builds it again from a new read of the queue.
 * The descriptions come from descriptionEnAttente with the cache given at construction, and
 * detailAttente adds the time and the attempts. Nothing here changes the queue.
 */
#include "ui/frame/dialogue_attente.h"

#include "core/outbox/outbox.h"
#include "core/session/offline_provider.h"
#include "core/transport/erreurs.h"
#include "ui/frame/description_operation.h"
#include "ui/widgets/etiquette.h"
#include "ui/widgets/formats.h"
#include "ui/widgets/modale.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

#include <exception>

namespace cerulia {

// With no attempt yet there is no failure reason to show, so the line stops at "pas encore
// envoyée".
QString detailAttente(const Operation &operation)
{
    const QString faite = QStringLiteral("Faite le %1").arg(formaterDateHeure(operation.creeLe));
    if (operation.essais == 0)
        return faite + QStringLiteral(" · pas encore envoyée");
    // The arguments are filled one after the other, with the free-form reason last, so a "%"
    // followed by a digit inside it is never taken for a marker.
    return QStringLiteral("%1 · %2 essai(s) · dernière raison : %3")
        .arg(faite)
        .arg(operation.essais)
        .arg(operation.derniereRaison);
}

DialogueAttente::DialogueAttente(OfflineProvider &synchro, Outbox &outbox, QWidget *hote, LectureCache cache)
    : QObject(hote)
    , m_outbox(outbox)
    , m_cache(std::move(cache))
    , m_hote(hote)
{
    // Les compteurs publiés suivent chaque changement de la file.
    connect(&synchro, &OfflineProvider::etatChange, this, [this] {
        // A closed box skips the rebuild, and with it a read of the local database. Nothing is
        // missed, because ouvrir() rebuilds before showing.
        if (estOuvert())
            reconstruire();
    });
}

// m_modale is a QPointer: if the window has already destroyed the modal, it is null and the delete
// does nothing.
DialogueAttente::~DialogueAttente()
{
    // La boîte vit sur la fenêtre : elle part avec son propriétaire.
    delete m_modale;
}

void DialogueAttente::ouvrir()
{
    // Also true again if the modal was destroyed along with its window, in which case a new one is
    // made.
    if (!m_modale) {
        m_modale = new Modale(m_hote);
        m_modale->setTitre(QStringLiteral("Opérations en attente d’envoi"));
        m_modale->setLarge(true);
        m_modale->onClose = [this] { fermer(); };
    }
    // Must be called explicitly: the signal handler ignores a box that is not open yet. Filling it
    // first avoids showing an old list.
    reconstruire();
    m_modale->setOpen(true);
}

void DialogueAttente::fermer()
{
    if (m_modale)
        m_modale->setOpen(false);
}

bool DialogueAttente::estOuvert() const { return m_modale && m_modale->isOpen(); }

// Requires m_modale to exist, since the last line dereferences it. Both callers ensure this:
// ouvrir() creates it first, and the signal handler checks estOuvert().
void DialogueAttente::reconstruire()
{
    auto *contenu = new QWidget;
    contenu->setObjectName(QStringLiteral("listeAttente"));
    auto *colonne = new QVBoxLayout(contenu);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(12);
    auto *intro = etiquetteTexte(QStringLiteral("Ces opérations ont été faites sur ce poste et n’ont pas encore été "
                                                "reçues par le serveur. Elles partiront dans cet ordre dès que la "
                                                "connexion le permettra."),
                                 QStringLiteral("introAttente"), contenu, "discret");
    intro->setWordWrap(true);
    colonne->addWidget(intro);

    QList<Operation> file;
    // Reading the queue can throw when the local database fails. Catching it here keeps the
    // exception out of the signal handler and turns it into a message inside the box.
    try {
        file = m_outbox.operationsEnAttente();
    } catch (const std::exception &) {
        // Le détail d'une panne interne va au journal, jamais à l'écran.
        auto *erreur = etiquetteTexte(
            messagePourUtilisateur(std::current_exception(),
                                   QStringLiteral("Liste d'attente illisible : la base locale ne répond pas.")),
            QStringLiteral("erreurAttente"), contenu, "erreur");
        erreur->setWordWrap(true);
        colonne->addWidget(erreur);
    }
    if (file.isEmpty()) {
        colonne->addWidget(etiquetteTexte(QStringLiteral("Aucune opération en attente."), QStringLiteral("aucuneAttente"), contenu));
    }
    // std::as_const keeps the range loop from detaching, and so copying, the implicitly shared
    // list.
    for (const Operation &op : std::as_const(file)) {
        auto *cadre = new QFrame(contenu);
        cadre->setObjectName(QStringLiteral("operationAttente"));
        cadre->setProperty("role", "elementRefus");
        auto *textes = new QVBoxLayout(cadre);
        textes->setContentsMargins(12, 10, 12, 10);
        auto *description =
            etiquetteTexte(descriptionEnAttente(op, m_cache), QStringLiteral("descriptionAttente"), cadre, "descriptionRefus");
        description->setWordWrap(true);
        auto *detail = etiquetteTexte(detailAttente(op), QStringLiteral("detailAttente"), cadre, "discret");
        detail->setWordWrap(true);
        textes->addWidget(description);
        textes->addWidget(detail);
        colonne->addWidget(cadre);
    }
    m_modale->setContenu(contenu);
}

} // namespace cerulia
