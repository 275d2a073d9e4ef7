#include "ui/sales/dialogue_facture.h"

#include "ui/widgets/modale.h"
#include "ui/receipt/formats_facture.h"
#include "ui/receipt/impression_facture.h"
#include "ui/receipt/vue_facture.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace cerulia {

DialogueFacture::DialogueFacture(QWidget *hote, Parametres &parametres, Imprimante *imprimante)
    : QObject(hote), m_hote(hote), m_parametres(parametres), m_imprimante(imprimante)
{
}

DialogueFacture::~DialogueFacture()
{
    // La boîte est posée sur la fenêtre, hors de l'hôte : elle part avec lui.
    delete m_modale;
}

Modale *DialogueFacture::modale() const
{
    return m_modale;
}

VueFacture *DialogueFacture::vue() const
{
    return m_vue;
}

void DialogueFacture::ouvrir(const Vente &vente)
{
    if (!m_hote)
        return;
    m_vente = vente;
    if (!m_modale) {
        m_modale = new Modale(m_hote);
        m_modale->setLarge(true);
        m_modale->onClose = [this] { fermer(); };
    }
    m_modale->setTitre(QStringLiteral("Facture ") + vente.numeroFacture.value_or(QString()));

    auto *contenu = new QWidget;
    contenu->setObjectName(QStringLiteral("contenuFacture"));
    auto *v = new QVBoxLayout(contenu);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(16);
    m_vue = new VueFacture(m_parametres, contenu);
    m_vue->setVente(vente);
    v->addWidget(m_vue);
    // Les boutons restent en vue sous une longue vente : pied de la boîte, hors du défilement.
    auto *pied = new QWidget;
    pied->setObjectName(QStringLiteral("piedFacture"));
    auto *boutons = new QHBoxLayout(pied);
    boutons->setContentsMargins(0, 0, 0, 0);
    boutons->addStretch(1);
    auto *fermer = new QPushButton(QStringLiteral("Fermer"), pied);
    fermer->setObjectName(QStringLiteral("boutonFermerFacture"));
    fermer->setProperty("variante", "secondaire");
    fermer->setToolTip(QStringLiteral("Fermer (Entrée) et passer à la vente suivante"));
    connect(fermer, &QPushButton::clicked, this, &DialogueFacture::fermer);
    auto *imprimer = new QPushButton(QStringLiteral("🖨️ Imprimer la facture"), pied);
    imprimer->setObjectName(QStringLiteral("boutonImprimerFacture"));
    imprimer->setToolTip(QStringLiteral("Imprimer la facture (Entrée quand le bouton a le focus)"));
    connect(imprimer, &QPushButton::clicked, this, &DialogueFacture::imprimer);
    // Hors d'un QDialog, Entrée ne presse un bouton que s'il est « par défaut automatique ».
    for (QPushButton *b : {fermer, imprimer}) {
        b->setAutoDefault(true);
        b->installEventFilter(this);
    }
    fermer->setDefault(true);
    m_boutonFermer = fermer;
    m_boutonImprimer = imprimer;
    boutons->addWidget(fermer);
    boutons->addWidget(imprimer);
    // L'imprimante choisie la dernière fois pour ce format : en une touche, sans le dialogue,
    // qui reste à un clic (« Imprimer la facture »).
    const QString retenue = imprimante().imprimanteRetenue(lireFormatFacture(m_parametres));
    if (!retenue.isEmpty()) {
        auto *direct = new QPushButton(QStringLiteral("🖨️ Sur « %1 »").arg(retenue), pied);
        direct->setObjectName(QStringLiteral("boutonImprimerDirect"));
        direct->setProperty("variante", "secondaire");
        direct->setToolTip(QStringLiteral("Imprimer tout de suite sur « %1 », sans le dialogue (Ctrl+P)").arg(retenue));
        connect(direct, &QPushButton::clicked, this, &DialogueFacture::imprimerDirect);
        boutons->insertWidget(1, direct);
    }
    auto *raccourci = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_P), pied);
    raccourci->setContext(Qt::WindowShortcut);
    connect(raccourci, &QShortcut::activated, this, &DialogueFacture::imprimerDirect);
    m_modale->setContenu(contenu);
    m_modale->setPied(pied);
    m_modale->setOpen(true);
    fermer->setFocus(Qt::OtherFocusReason);
}

bool DialogueFacture::eventFilter(QObject *objet, QEvent *evenement)
{
    // Tab et Maj+Tab restent entre les deux boutons : le focus ne descend pas sous la boîte.
    if (evenement->type() == QEvent::KeyPress && m_boutonFermer && m_boutonImprimer
        && (objet == m_boutonFermer || objet == m_boutonImprimer)) {
        const int k = static_cast<QKeyEvent *>(evenement)->key();
        if (k == Qt::Key_Tab || k == Qt::Key_Backtab) {
            (objet == m_boutonFermer ? m_boutonImprimer : m_boutonFermer)->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return QObject::eventFilter(objet, evenement);
}

void DialogueFacture::fermer()
{
    m_vente.reset();
    if (m_modale) {
        m_modale->setOpen(false);
        // Différé : la fermeture vient d'un bouton de la boîte.
        m_modale->deleteLater();
        m_modale = nullptr;
        m_vue = nullptr;
        Q_EMIT fermee();
    }
}

Imprimante &DialogueFacture::imprimante()
{
    if (!m_imprimante) {
        if (!m_imprimantePropre)
            m_imprimantePropre = std::make_unique<ImprimanteSysteme>(m_hote->window(), &m_parametres);
        m_imprimante = m_imprimantePropre.get();
    }
    return *m_imprimante;
}

void DialogueFacture::imprimer()
{
    if (!m_vente || !m_hote)
        return;
    imprimerFacture(m_vue, m_vente->numeroFacture, std::nullopt, m_parametres, imprimante());
}

void DialogueFacture::imprimerDirect()
{
    if (!m_vente || !m_hote)
        return;
    // Sans imprimante retenue : le dialogue, comme « Imprimer la facture ».
    if (!imprimerFactureSansDialogue(m_vue, m_vente->numeroFacture, m_parametres, imprimante()))
        imprimer();
}

} // namespace cerulia
