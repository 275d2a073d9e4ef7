#pragma once

#include "ui/receipt/document_facture.h"
#include "ui/receipt/impression_facture.h"

#include <QPrinter>
#include <QStringList>

#include <functional>

namespace cerulia::tests {

// Imprime chaque document reçu dans un PDF, sans dialogue, par le même chemin que
// l'impression réelle (préparation de l'imprimante puis impression du document).
class ImprimantePdf : public Imprimante
{
public:
    explicit ImprimantePdf(QString chemin) : m_chemin(std::move(chemin)) {}

    void imprimer(std::unique_ptr<DocumentFacture> document) override
    {
        {
            QPrinter imprimante(QPrinter::HighResolution);
            imprimante.setOutputFormat(QPrinter::PdfFormat);
            imprimante.setOutputFileName(m_chemin);
            document->preparer(imprimante);
            if (pilote)
                pilote(imprimante); // ce qu'un pilote change après la préparation
            document->imprimer(imprimante);
        } // le PDF n'est complet qu'à la destruction de l'imprimante
        titres.append(document->titre());
        formats.append(document->style().format);
    }

    const QString &chemin() const { return m_chemin; }
    QStringList titres;
    QStringList formats;
    std::function<void(QPrinter &)> pilote;

private:
    QString m_chemin;
};

} // namespace cerulia::tests
