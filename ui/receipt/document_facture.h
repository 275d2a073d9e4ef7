#pragma once

#include "ui/receipt/contenu_facture.h"
#include "ui/receipt/style_impression.h"

#include <QImage>
#include <QList>
#include <QPageLayout>
#include <QString>

#include <memory>

class QPainter;
class QPrinter;
class QTextDocument;

namespace cerulia {

// Le document d'impression d'une facture, construit hors écran et jamais affiché :
// mis en page à 96 px/pouce, aux dimensions de la page du format.
class DocumentFacture
{
public:
    DocumentFacture(const ContenuFacture &contenu, const QString &titre, const StyleImpression &style);
    // Un autre document du poste (résumé de clôture) au balisage fait par baliseLogo et
    // texteImprime : mêmes règles, même mise en page, même chemin d'impression.
    DocumentFacture(const QString &html, const QImage &logo, const QString &titre, const StyleImpression &style);
    ~DocumentFacture();

    const QString &titre() const { return m_titre; }
    const StyleImpression &style() const { return m_style; }
    // Papier et marges : un ticket aussi long que son contenu, une page A4/A5 à marges de 14 mm.
    const QPageLayout &miseEnPage() const { return m_miseEnPage; }
    const QTextDocument &document() const { return *m_document; }

    // Règle l'imprimante sur ce document (titre, papier, marges) ; à faire avant le dialogue.
    void preparer(QPrinter &imprimante) const;
    // Imprime sur une imprimante préparée (et éventuellement réglée par l'utilisateur).
    void imprimer(QPrinter &imprimante) const;

    // L'aperçu à l'écran : le même document, peint à largeurCible px de large (papier entier).
    void peindreApercu(QPainter &peintre, double largeurCible) const;
    double hauteurApercu(double largeurCible) const;

    // Une portion verticale du document, en px (1/96 po).
    struct Bande
    {
        double haut = 0;
        double bas = 0;
    };
    // Les unités insécables (rangées, paragraphes), de haut en bas.
    QList<Bande> bandes() const;
    // Les morceaux imprimés sur des pages de hauteurPage px : coupés entre deux unités ;
    // chaque morceau après le premier laisse en haut la place de la mention « suite ».
    QList<Bande> morceaux(double hauteurPage) const;

private:
    double hauteurMentionSuite() const;
    void dessinerMentionSuite(QPainter &peintre) const;

    QString m_titre;
    StyleImpression m_style;
    QPageLayout m_miseEnPage;
    std::unique_ptr<QTextDocument> m_document;
};

// Une donnée prête pour le balisage : échappée, montants insécables.
QString texteImprime(const QString &texte);
// Le logo centré en tête du document (vide sans logo).
QString baliseLogo(const QImage &logo, const StyleImpression &style);

// Le balisage du document : titre, règles du format et contenu, chaque donnée échappée.
QString htmlImpression(const ContenuFacture &contenu, const QString &titre, const StyleImpression &style);

} // namespace cerulia
