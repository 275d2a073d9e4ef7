#include "ui/receipt/impression_facture.h"

#include "ui/receipt/document_facture.h"
#include "ui/receipt/formats_facture.h"
#include "ui/receipt/vue_facture.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace cerulia {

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

ImprimanteSysteme::ImprimanteSysteme(QWidget *fenetre) : m_fenetre(fenetre) {}

void ImprimanteSysteme::imprimer(std::unique_ptr<DocumentFacture> document)
{
    std::shared_ptr<const DocumentFacture> doc(std::move(document));
    auto imprimante = std::make_shared<QPrinter>(QPrinter::HighResolution);
    doc->preparer(*imprimante);
    // Le dialogue garde un pointeur sur l'imprimante : ses connexions la tiennent en vie
    // jusqu'à sa destruction.
    auto *dialogue = new QPrintDialog(imprimante.get(), m_fenetre);
    dialogue->setObjectName(QStringLiteral("dialogueImpression"));
    QObject::connect(dialogue, &QDialog::accepted, dialogue, [doc, imprimante] {
        // « Imprimer dans un fichier » remet une page Letter : le ticket reprend son papier.
        const QPageSize defaut = QPrinterInfo(*imprimante).defaultPageSize();
        if (papierRemisParDefaut(imprimante->pageLayout().pageSize(), doc->miseEnPage().pageSize(), defaut))
            doc->preparer(*imprimante);
        doc->imprimer(*imprimante);
    });
    QObject::connect(dialogue, &QDialog::finished, dialogue, [dialogue, doc, imprimante] { dialogue->deleteLater(); });
    dialogue->open();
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
