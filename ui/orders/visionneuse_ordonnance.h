#pragma once

#include <QByteArray>
#include <QWidget>

class QBuffer;
class QLabel;
class QPdfDocument;
class QPdfView;
class QPushButton;
class QScrollArea;

namespace cerulia {

// Genre d'un document, reconnu à ses premiers octets (jamais à l'en-tête de la réponse).
enum class GenreDocument { Pdf, Image, Inconnu };
GenreDocument reconnaitreDocument(const QByteArray &octets);

// Fenêtre de lecture d'une ordonnance tenue en mémoire : un PDF (Qt PDF, ajusté à la
// largeur, zoom, page par page) ou une image. Rien n'est écrit sur le disque : le PDF est
// lu depuis un tampon qui vit aussi longtemps que le document.
class VisionneuseOrdonnance : public QWidget
{
    Q_OBJECT
public:
    VisionneuseOrdonnance(const QByteArray &octets, const QString &titre, QWidget *parent = nullptr);
    ~VisionneuseOrdonnance() override;

    // La taille de la fenêtre : 820 × 900 quand l'écran le permet, sinon ce que laisse la
    // zone utile de l'écran (barre des tâches et bord de la fenêtre compris).
    static QSize tailleVoulue(const QSize &zoneUtile);

    GenreDocument genre() const { return m_genre; }
    QPdfDocument *document() const { return m_document; }
    QPdfView *vuePdf() const { return m_vue; }
    int pageCourante() const;
    // Le document n'a pas pu être lu (abîmé, incomplet, ni PDF ni image).
    bool illisible() const { return m_genre == GenreDocument::Inconnu; }

Q_SIGNALS:
    // L'utilisateur demande à télécharger de nouveau un document illisible.
    void retelechargementDemande();

private:
    void construirePdf(const QByteArray &octets);
    void construireImage(const QByteArray &octets);
    void allerPage(int page);
    void zoomer(double facteur);
    void actualiserPages();

    GenreDocument m_genre = GenreDocument::Inconnu;
    QBuffer *m_tampon = nullptr;
    QPdfDocument *m_document = nullptr;
    QPdfView *m_vue = nullptr;
    QLabel *m_image = nullptr;
    QLabel *m_pages = nullptr;
    QPushButton *m_precedente = nullptr;
    QPushButton *m_suivante = nullptr;
};

} // namespace cerulia
