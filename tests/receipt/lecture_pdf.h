#pragma once

#include <poppler-qt6.h>

#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>

#include <memory>

namespace cerulia::tests {

// Un PDF relu avec poppler : taille des pages et mots avec leur boîte, en millimètres.
struct PdfLu
{
    struct Mot
    {
        QString texte;
        QRectF boite; // mm, origine en haut à gauche
    };

    bool valide = false;
    int pages = 0;
    QSizeF tailleMm; // première page
    QString titre;
    QString texte; // toutes les pages
    QList<Mot> mots; // première page
    std::unique_ptr<Poppler::Document> document;

    static constexpr double ptEnMm = 25.4 / 72.0;

    static PdfLu lire(const QString &chemin)
    {
        PdfLu p;
        p.document = Poppler::Document::load(chemin);
        if (!p.document || p.document->isLocked())
            return p;
        p.valide = true;
        p.pages = p.document->numPages();
        p.titre = p.document->info(QStringLiteral("Title"));
        for (int i = 0; i < p.pages; ++i) {
            std::unique_ptr<Poppler::Page> page = p.document->page(i);
            p.texte += page->text(QRectF());
            if (i == 0) {
                const QSizeF pt = page->pageSizeF();
                p.tailleMm = QSizeF(pt.width() * ptEnMm, pt.height() * ptEnMm);
                for (const auto &boite : page->textList()) {
                    const QRectF b = boite->boundingBox();
                    p.mots.append({boite->text(), QRectF(b.x() * ptEnMm, b.y() * ptEnMm, b.width() * ptEnMm,
                                                         b.height() * ptEnMm)});
                }
            }
        }
        return p;
    }

    // Les mots égaux à texte, dans l'ordre de la page.
    QList<Mot> trouver(const QString &texte) const
    {
        QList<Mot> r;
        for (const Mot &m : mots) {
            if (m.texte == texte)
                r.append(m);
        }
        return r;
    }

    QImage rendu(double dpi = 150) const
    {
        if (!document)
            return {};
        document->setRenderHint(Poppler::Document::Antialiasing);
        document->setRenderHint(Poppler::Document::TextAntialiasing);
        return document->page(0)->renderToImage(dpi, dpi);
    }
};

} // namespace cerulia::tests
