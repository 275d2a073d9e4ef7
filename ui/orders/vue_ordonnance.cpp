/*
 * Downloads the prescription of the current order, holds its bytes in memory and opens them in a
 * separate viewer window. telecharger is a coroutine that raises m_enCours, waits for the reply,
 * then either fills m_document or leaves a message in the logic. m_document decides which button
 * is visible: download while it is empty, open once it is filled. A request from the viewer to
 * download again drops the document and goes back through telecharger.
 */
#include "ui/orders/vue_ordonnance.h"

#include "core/api/api.h"
#include "core/session/offline_provider.h"
#include "core/transport/echange.h"
#include "ui/orders/logique_commande.h"
#include "ui/orders/page_commande.h"
#include "ui/orders/panneau_commande.h"
#include "ui/orders/visionneuse_ordonnance.h"
#include "ui/widgets/attente_page.h"
#include "ui/widgets/formats.h"

#include <QLabel>
#include <QNetworkRequest>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace cerulia {

namespace {

// Le message d'un téléchargement qui n'a rien donné de lisible ; vide quand le document est bon.
QString messageTelechargement(const ResultatEchange &reponse)
{
    // Tested first so that an oversized reply gets its own message whatever its other fields say.
    if (reponse.tropGros)
        return QStringLiteral("Ordonnance trop volumineuse : elle n’est pas affichée.");
    if (!reponse.repondu)
        return QStringLiteral("Ordonnance indisponible.");
    if (reponse.status < 200 || reponse.status > 299)
        return QStringLiteral("Téléchargement impossible.");
    // A success status is not enough: the bytes themselves must be recognised, so an error page
    // sent with status 200 is turned down as well.
    if (reconnaitreDocument(reponse.corps) == GenreDocument::Inconnu)
        // Abîmé en route le plus souvent : rien n'est gardé, le bouton reste pour réessayer.
        return QStringLiteral("L’ordonnance reçue n’a pas pu être lue (fichier abîmé ou incomplet). "
                              "Téléchargez-la de nouveau.");
    return {};
}

} // namespace

VueOrdonnance::VueOrdonnance(const DependancesCommande &dependances, LogiqueCommande &logique, QWidget *parent)
    : QFrame(parent), m_dep(dependances), m_logique(logique)
{
    QVBoxLayout *v = preparerPanneau(this, QStringLiteral("panneauOrdonnance"), nullptr, QStringLiteral("Ordonnance"),
                                     QStringLiteral("titreOrdonnance"));
    v->addWidget(notePanneau(QStringLiteral("Contrôle humain obligatoire avant préparation (document chiffré, accès journalisé)."),
                             QStringLiteral("noteOrdonnance"), this));
    m_consulter = new QPushButton(QStringLiteral("Consulter l’ordonnance"), this);
    m_consulter->setObjectName(QStringLiteral("consulterOrdonnance"));
    m_consulter->setProperty("variante", "secondaire");
    // The lambda drops the returned task. A QCoro task starts at once and runs on after its Task
    // object is destroyed, so nobody has to hold it.
    connect(m_consulter, &QPushButton::clicked, this, [this] { telecharger(); });
    v->addWidget(m_consulter, 0, Qt::AlignLeft);
    m_ouvrir = new QPushButton(QStringLiteral("Ouvrir l’ordonnance téléchargée"), this);
    m_ouvrir->setObjectName(QStringLiteral("ouvrirOrdonnance"));
    m_ouvrir->setProperty("variante", "lien");
    m_ouvrir->setCursor(Qt::PointingHandCursor);
    connect(m_ouvrir, &QPushButton::clicked, this, &VueOrdonnance::ouvrir);
    v->addWidget(m_ouvrir, 0, Qt::AlignLeft);
    // Hides the open button from the start, since no document is held yet.
    actualiser();
}

VueOrdonnance::~VueOrdonnance()
{
    // La visionneuse est une fenêtre à part : elle part avec la page, et l'ordonnance avec.
    delete m_visionneuse;
}

QList<QWidget *> VueOrdonnance::focalisables() const
{
    return {m_consulter, m_ouvrir};
}

void VueOrdonnance::actualiser()
{
    const bool garde = !m_document.isEmpty();
    m_ouvrir->setVisible(garde);
    m_consulter->setVisible(!garde);
    m_consulter->setEnabled(!m_enCours);
    // Comes after the visibility and enabled changes because a hidden or disabled button cannot
    // take the focus. Success sends it to the open button, failure back to the download button.
    if (m_rendreFocus && !m_enCours) {
        m_rendreFocus = false;
        (garde ? m_ouvrir : m_consulter)->setFocus(Qt::OtherFocusReason);
    }
}

// --- Actions ---------------------------------------------------------------------------

QCoro::Task<void> VueOrdonnance::telecharger()
{
    // This reference points into the logic, so it is used only before the co_await; the order may
    // have changed by the time the reply arrives.
    const std::optional<Commande> &commande = m_logique.commande();
    // Un seul téléchargement à la fois : un second clic n'en lance pas un autre.
    if (m_enCours || !commande || !commande->ordonnanceId)
        co_return;
    m_logique.definirMessage(QString());
    // This way out emits telechargementFini without telechargementCommence, so listeners must not
    // count on receiving the two in pairs.
    if (m_dep.synchro.offline()) {
        m_logique.definirMessage(QStringLiteral("Ordonnance indisponible."));
        Q_EMIT telechargementFini();
        co_return;
    }
    // Désactivé, le bouton passerait le focus au refus qui le suit : il revient ici à la fin.
    m_rendreFocus = m_consulter->hasFocus();
    // Set before actualiser, which reads it to disable the button, and before the first
    // suspension, so that another call stops at the guard above. The focus had to be read earlier
    // still, as disabling the button loses it.
    m_enCours = true;
    actualiser();
    Q_EMIT telechargementCommence();

    QNetworkRequest requete{QUrl(m_dep.api.ordonnanceUrl(*commande->ordonnanceId))};
    // Document médical : jamais de copie dans un cache.
    requete.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    requete.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // Both the callback and the token it returns may be absent; the request then leaves without an
    // Authorization header.
    if (m_dep.jetonAcces) {
        if (const std::optional<QString> jeton = m_dep.jetonAcces())
            requete.setRawHeader("Authorization", "Bearer " + jeton->toUtf8());
    }
    // L'échange ne suit aucune redirection : le jeton ne part jamais vers un autre hôte.
    auto reponse = co_await dans(this, echangerHttp(m_dep.reseau, requete, QByteArrayLiteral("GET"), std::nullopt,
                                                    m_dep.delaiOrdonnanceMs, nullptr, m_dep.plafondOrdonnance));
    // The view may have been destroyed during the wait, so no member may be touched before this
    // test.
    if (reponse.pageFermee())
        co_return;
    m_enCours = false;
    const QString message = reponse ? messageTelechargement(*reponse) : QStringLiteral("Ordonnance indisponible.");
    if (message.isEmpty())
        m_document = reponse->corps;
    else
        m_logique.definirMessage(message);
    // Runs once m_document is settled, because that picks the button to show. The signal goes last
    // so that the page finds the final state and message.
    actualiser();
    Q_EMIT telechargementFini();
}

void VueOrdonnance::ouvrir()
{
    if (m_document.isEmpty())
        return;
    // m_visionneuse is a QPointer and becomes null by itself when the window is destroyed, so a
    // new viewer is built then. One that still exists is only brought to the front.
    if (!m_visionneuse) {
        const Commande &c = *m_logique.commande();
        m_visionneuse = new VisionneuseOrdonnance(
            m_document, QStringLiteral("Ordonnance — commande du %1").arg(formaterDate(c.createdAt)), this);
        m_visionneuse->setObjectName(QStringLiteral("visionneuseOrdonnance"));
        connect(m_visionneuse, &VisionneuseOrdonnance::retelechargementDemande, this, &VueOrdonnance::retelecharger);
    }
    m_visionneuse->show();
    m_visionneuse->raise();
    m_visionneuse->activateWindow();
}

void VueOrdonnance::retelecharger()
{
    if (m_visionneuse)
        m_visionneuse->close();
    // Emptied before the new attempt so that the download button returns; if the attempt fails,
    // there is no document left to open.
    m_document.clear();
    actualiser();
    telecharger();
}

} // namespace cerulia
