#include "ui/receipt/impression_facture.h"

#include "core/storage/parametres.h"
#include "ui/widgets/boites_dialogue.h"
#include "ui/receipt/document_facture.h"
#include "ui/receipt/formats_facture.h"
#include "ui/receipt/style_impression.h"
#include "ui/receipt/vue_facture.h"

#include <QFutureWatcher>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>

namespace cerulia {

namespace {

// Un rouleau : plus étroit que la plus petite page de bureau (A5, 148 mm).
constexpr double largeurRouleauMaxMm = 120;
// Tolérance sur la largeur d'un papier de pilote (79,5 mm, 80 mm, 72 mm imprimables…).
constexpr double toleranceLargeurMm = 1.5;

} // namespace

PapiersImprimante papiersDe(const QPrinter &imprimante)
{
    PapiersImprimante p;
    if (imprimante.outputFormat() != QPrinter::NativeFormat || imprimante.printerName().isEmpty())
        return p; // un fichier PDF prend tout papier
    const QPrinterInfo info(imprimante);
    p.nom = imprimante.printerName();
    p.offerts = info.supportedPageSizes();
    p.libre = info.supportsCustomPageSizes() || p.offerts.isEmpty();
    p.defaut = info.defaultPageSize();
    return p;
}

bool papierRemisParDefaut(const QPageSize &choisi, const QPageSize &voulu, const QPageSize &defautImprimante)
{
    if (choisi.isEquivalentTo(voulu))
        return false;
    // Le dialogue retombe sur le papier par défaut (de l'imprimante, du fichier PDF, du pays) ;
    // tout autre papier a été choisi exprès par l'utilisateur.
    const QPageSize::PageSizeId id = choisi.id();
    return id == QPageSize::Letter || id == QPageSize::A4 || id == QPageSize::Legal
        || (defautImprimante.isValid() && choisi.isEquivalentTo(defautImprimante));
}

QPageLayout miseEnPageSurImprimante(const StyleImpression &style, const QPageLayout &voulue,
                                    const QPageLayout &choisie, const PapiersImprimante &papiers)
{
    // Le dialogue remet les marges minimales de l'imprimante choisie : la page du format revient toujours.
    if (!style.ticket || papiers.libre)
        return voulue;
    // Pilote à longueurs fixes : le plus long papier de la largeur du ticket.
    std::optional<QPageSize> plusLong;
    for (const QPageSize &papier : papiers.offerts) {
        const QSizeF mm = papier.size(QPageSize::Millimeter);
        if (qAbs(mm.width() - style.largeurMm) > toleranceLargeurMm)
            continue;
        if (!plusLong || mm.height() > plusLong->size(QPageSize::Millimeter).height())
            plusLong = papier;
    }
    if (plusLong)
        return QPageLayout(*plusLong, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    // Aucun papier de cette largeur : un papier choisi exprès est gardé, celui du dialogue non.
    if (papierRemisParDefaut(choisie.pageSize(), voulue.pageSize(), papiers.defaut))
        return voulue;
    QPageLayout gardee = choisie;
    gardee.setMargins(QMarginsF(0, 0, 0, 0));
    return gardee;
}

bool rouleauSeulement(const PapiersImprimante &papiers)
{
    if (papiers.offerts.isEmpty())
        return false;
    for (const QPageSize &papier : papiers.offerts) {
        const QSizeF mm = papier.size(QPageSize::Millimeter);
        if (std::min(mm.width(), mm.height()) >= largeurRouleauMaxMm)
            return false;
    }
    return true;
}

QString cleImprimanteRetenue(const QString &format)
{
    return QStringLiteral("cerulia.imprimante.") + format;
}

ImprimanteSysteme::ImprimanteSysteme(QWidget *fenetre, Parametres *parametres)
    : sonde([] { return QPrinterInfo::availablePrinterNames(); })
    , papiers(papiersDe)
    , m_fenetre(fenetre)
    , m_parametres(parametres)
    , m_sondeEnCours(std::make_shared<bool>(false))
{
}

ImprimanteSysteme::~ImprimanteSysteme() = default;

void ImprimanteSysteme::imprimer(std::unique_ptr<DocumentFacture> document)
{
    lancer(std::move(document), false);
}

bool ImprimanteSysteme::imprimerSansDialogue(std::unique_ptr<DocumentFacture> document)
{
    if (imprimanteRetenue(document->style().format).isEmpty())
        return false;
    lancer(std::move(document), true);
    return true;
}

QString ImprimanteSysteme::imprimanteRetenue(const QString &format) const
{
    if (!m_parametres)
        return {};
    try {
        return m_parametres->lire(cleImprimanteRetenue(format)).value_or(QString());
    } catch (const std::exception &) {
        return {};
    }
}

void ImprimanteSysteme::lancer(std::unique_ptr<DocumentFacture> document, bool direct)
{
    if (!m_fenetre || *m_sondeEnCours)
        return; // un clic de plus pendant la lecture des imprimantes ne l'ajoute pas
    std::shared_ptr<const DocumentFacture> doc(std::move(document));
    *m_sondeEnCours = true;
    // La liste des imprimantes vient du service d'impression, qui peut ne pas répondre :
    // elle est lue à côté, la fenêtre continue de tourner.
    auto *veille = new QFutureWatcher<QStringList>(m_fenetre);
    auto *delai = new QTimer(veille);
    delai->setSingleShot(true);
    QPointer<QWidget> fenetre = m_fenetre;
    std::shared_ptr<bool> enCours = m_sondeEnCours;
    QObject::connect(delai, &QTimer::timeout, veille, [fenetre, enCours] {
        *enCours = false;
        if (fenetre)
            afficherMessage(fenetre, texteServiceImpressionMuet);
    });
    // La veille, posée sur la fenêtre, peut survivre à cet objet : elle emporte une copie du contexte.
    const ContexteDialogue contexte{m_fenetre, m_parametres, papiers, sortieDirecte};
    QObject::connect(veille, &QFutureWatcherBase::finished, veille, [contexte, veille, delai, doc, enCours, direct] {
        veille->deleteLater();
        if (!delai->isActive())
            return; // trop tard : le message est déjà dit
        delai->stop();
        *enCours = false;
        if (direct)
            imprimerDirect(contexte, doc, veille->result());
        else
            ouvrirDialogue(contexte, doc, veille->result());
    });
    veille->setFuture(QtConcurrent::run(sonde));
    delai->start(delaiSondeMs);
}

void ImprimanteSysteme::imprimerDirect(const ContexteDialogue &contexte, std::shared_ptr<const DocumentFacture> doc,
                                       const QStringList &imprimantes)
{
    QString retenue;
    if (contexte.parametres) {
        try {
            retenue = contexte.parametres->lire(cleImprimanteRetenue(doc->style().format)).value_or(QString());
        } catch (const std::exception &) {
        }
    }
    // L'imprimante retenue n'est plus là : le dialogue, pour en choisir une autre.
    if (retenue.isEmpty() || !imprimantes.contains(retenue)) {
        ouvrirDialogue(contexte, doc, imprimantes);
        return;
    }
    QPrinter imprimante(QPrinter::HighResolution);
    imprimante.setPrinterName(retenue);
    doc->preparer(imprimante);
    if (contexte.sortie)
        contexte.sortie(imprimante);
    imprimante.setFullPage(doc->style().ticket);
    imprimante.setPageLayout(miseEnPageSurImprimante(doc->style(), doc->miseEnPage(), imprimante.pageLayout(),
                                                     contexte.papiers(imprimante)));
    doc->imprimer(imprimante);
}

void ImprimanteSysteme::ouvrirDialogue(const ContexteDialogue &contexte, std::shared_ptr<const DocumentFacture> doc,
                                       const QStringList &imprimantes)
{
    QPointer<QWidget> fenetre = contexte.fenetre;
    if (!fenetre)
        return;
    auto imprimante = std::make_shared<QPrinter>(QPrinter::HighResolution);
    const QString format = doc->style().format;
    Parametres *parametres = contexte.parametres;
    if (parametres) {
        // L'imprimante retenue pour ce format est proposée d'abord, si elle est toujours là.
        std::optional<QString> retenue;
        try {
            retenue = parametres->lire(cleImprimanteRetenue(format));
        } catch (const std::exception &) {
        }
        if (retenue && imprimantes.contains(*retenue))
            imprimante->setPrinterName(*retenue);
    }
    doc->preparer(*imprimante);
    // Le dialogue garde un pointeur sur l'imprimante : ses connexions la tiennent en vie
    // jusqu'à sa destruction.
    auto *dialogue = new QPrintDialog(imprimante.get(), fenetre);
    dialogue->setObjectName(QStringLiteral("dialogueImpression"));
    const auto lirePapiers = contexte.papiers;
    QObject::connect(dialogue, &QDialog::accepted, dialogue, [doc, imprimante, parametres, format, fenetre, lirePapiers] {
        const PapiersImprimante offerts = lirePapiers(*imprimante);
        // Toujours réappliquée : une autre imprimante ou un fichier remettent leurs marges et leur papier.
        imprimante->setFullPage(doc->style().ticket);
        imprimante->setPageLayout(
            miseEnPageSurImprimante(doc->style(), doc->miseEnPage(), imprimante->pageLayout(), offerts));
        if (parametres && imprimante->outputFormat() == QPrinter::NativeFormat
            && !imprimante->printerName().isEmpty()) {
            try {
                parametres->ecrire(cleImprimanteRetenue(format), imprimante->printerName());
            } catch (const std::exception &) {
                // Un réglage qui ne s'écrit pas n'empêche pas d'imprimer.
            }
        }
        if (!doc->style().ticket && rouleauSeulement(offerts) && fenetre) {
            demanderConfirmation(fenetre,
                                 QStringLiteral("L’imprimante « %1 » n’imprime que sur un rouleau étroit : la facture "
                                                "%2 y serait réduite au point d’être illisible. Choisissez une "
                                                "imprimante de bureau, ou le format Ticket 80 mm dans les "
                                                "Paramètres. Imprimer quand même ?")
                                     .arg(offerts.nom, format),
                                 [doc, imprimante](bool oui) {
                                     if (oui)
                                         doc->imprimer(*imprimante);
                                 });
            return;
        }
        doc->imprimer(*imprimante);
    });
    QObject::connect(dialogue, &QDialog::finished, dialogue, [dialogue, doc, imprimante] { dialogue->deleteLater(); });
    dialogue->open();
}

bool imprimerFactureSansDialogue(const VueFacture *vue, const std::optional<QString> &numeroFacture,
                                 const Parametres &parametres, Imprimante &imprimante)
{
    if (!vue || !vue->contenu())
        return false;
    const QString titre = QStringLiteral("Facture ") + numeroFacture.value_or(QString());
    return imprimante.imprimerSansDialogue(
        std::make_unique<DocumentFacture>(*vue->contenu(), titre, styleImpression(lireFormatFacture(parametres))));
}

void imprimerFacture(const VueFacture *vue, const std::optional<QString> &numeroFacture,
                     const std::optional<QString> &format, const Parametres &parametres, Imprimante &imprimante)
{
    if (!vue || !vue->contenu())
        return;
    const QString code = format ? *format : lireFormatFacture(parametres);
    const QString titre = QStringLiteral("Facture ") + numeroFacture.value_or(QString());
    imprimante.imprimer(std::make_unique<DocumentFacture>(*vue->contenu(), titre, styleImpression(code)));
}

} // namespace cerulia
