/*
 * Shows a prescription held in memory in its own window, choosing the display from the leading
 * bytes. The constructor sizes the window, installs the vertical layout and title, then hands the
 * bytes to construirePdf() or construireImage(), which add their widgets to that layout. Either
 * one can reset m_genre to Inconnu when decoding fails, and the constructor then shows an error
 * with a button to download again. For a PDF, page and zoom buttons act on the view, and
 * actualiserPages() brings the page label and buttons back in line.
 */
#include "ui/orders/visionneuse_ordonnance.h"

#include "ui/widgets/etiquette.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QScreen>
#include <QBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfView>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>

#include <algorithm>

namespace cerulia {

GenreDocument reconnaitreDocument(const QByteArray &octets)
{
    // Un PDF peut être précédé de quelques octets parasites : la norme tolère 1024 octets.
    if (octets.left(1024).contains("%PDF-"))
        return GenreDocument::Pdf;
    // RIFF is a container shared by other formats, so the tag at offset 8 is checked as well
    // before the bytes count as an image. A match here only selects the decoder; the content may
    // still fail to decode.
    if (octets.startsWith("\x89PNG\r\n\x1a\n") || octets.startsWith("\xff\xd8\xff") || octets.startsWith("GIF8")
        || octets.startsWith("BM") || (octets.startsWith("RIFF") && octets.mid(8, 4) == "WEBP"))
        return GenreDocument::Image;
    return GenreDocument::Inconnu;
}

QSize VisionneuseOrdonnance::tailleVoulue(const QSize &zoneUtile)
{
    // Place gardée pour la barre de titre et les bords que le gestionnaire de fenêtres ajoute.
    constexpr int cadreFenetre = 48;
    // The upper bounds apply first, then the floor of 320. A usable area of 1366 by 728 gives
    // min(820, 1350) = 820 wide and min(900, 680) = 680 high. On an area narrower than 336 the
    // floor wins and the window may exceed it.
    return QSize(std::max(320, std::min(820, zoneUtile.width() - 16)),
                 std::max(320, std::min(900, zoneUtile.height() - cadreFenetre)));
}

VisionneuseOrdonnance::VisionneuseOrdonnance(const QByteArray &octets, const QString &titre, QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("visionneuseOrdonnance"));
    // The window deletes itself when closed, so a caller that keeps a pointer to it must track its
    // destruction.
    setAttribute(Qt::WA_DeleteOnClose);
    // Le titre de fenêtre n'est jamais interprété ; l'en-tête non plus.
    setWindowTitle(titre);
    // Jamais plus grande que l'écran (768 px de haut sur bien des postes) : centrée dans sa zone utile.
    const QScreen *ecran = parent ? parent->screen() : QGuiApplication::primaryScreen();
    // With no screen to ask, an area of the full preferred size stands in, so the computation
    // below still works.
    const QRect zone = ecran ? ecran->availableGeometry() : QRect(0, 0, 820, 900);
    const QSize taille = tailleVoulue(zone.size());
    resize(taille);
    move(zone.center() - QPoint(taille.width() / 2, taille.height() / 2));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(12, 12, 12, 12);
    v->setSpacing(8);
    auto *titreVu = etiquetteTexte(titre, QStringLiteral("titreVisionneuse"), this, "sousTitre");
    titreVu->setWordWrap(true);
    v->addWidget(titreVu);

    m_genre = reconnaitreDocument(octets);
    if (m_genre == GenreDocument::Pdf)
        construirePdf(octets);
    else if (m_genre == GenreDocument::Image)
        construireImage(octets);
    // Tested separately rather than as a last else, because both builders above may have just
    // changed m_genre to Inconnu.
    if (m_genre == GenreDocument::Inconnu) {
        // Abîmé en route le plus souvent : le dire, et offrir de le télécharger de nouveau.
        auto *inconnu = etiquetteTexte(QStringLiteral("L’ordonnance n’a pas pu être lue : le fichier reçu est abîmé ou "
                                                      "incomplet. Téléchargez-la de nouveau."),
                                       QStringLiteral("documentInconnu"), this, "erreur");
        inconnu->setWordWrap(true);
        v->addWidget(inconnu);
        auto *retelecharger = new QPushButton(QStringLiteral("Télécharger de nouveau"), this);
        retelecharger->setObjectName(QStringLiteral("retelechargerOrdonnance"));
        // The viewer only emits the signal; downloading is left to whoever is connected to it.
        connect(retelecharger, &QPushButton::clicked, this, &VisionneuseOrdonnance::retelechargementDemande);
        v->addWidget(retelecharger, 0, Qt::AlignLeft);
        v->addStretch(1);
        retelecharger->setFocus();
    }
    auto *fermer = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(fermer, &QShortcut::activated, this, &QWidget::close);
}

VisionneuseOrdonnance::~VisionneuseOrdonnance()
{
    // Le document lit le tampon jusqu'au bout : il part le premier.
    if (m_vue)
        m_vue->setDocument(nullptr);
    // The document has no parent, so it is deleted by hand here. The buffer and the view are
    // children of the window and go later, in the base destructor. For an image or unreadable file
    // the pointer is null and delete does nothing.
    delete m_document;
}

void VisionneuseOrdonnance::construirePdf(const QByteArray &octets)
{
    m_tampon = new QBuffer(this);
    m_tampon->setData(octets);
    m_tampon->open(QIODevice::ReadOnly);
    // Created without a parent so that the destructor, not the order of child deletion, decides
    // when it goes relative to the buffer it reads.
    m_document = new QPdfDocument(nullptr);
    m_document->load(m_tampon);
    // A file that loads but has no page is treated like a failed one. This check comes before any
    // widget is created, so the layout holds just the title when the constructor adds its error
    // message.
    if (m_document->status() == QPdfDocument::Status::Error || m_document->pageCount() == 0) {
        delete m_document;
        // Reset to null because document(), allerPage() and the destructor all use this pointer
        // after a failure.
        m_document = nullptr;
        m_genre = GenreDocument::Inconnu;
        return;
    }

    auto *barre = new QHBoxLayout;
    barre->setSpacing(6);
    m_precedente = new QPushButton(QStringLiteral("◀ Page précédente"), this);
    m_precedente->setObjectName(QStringLiteral("pagePrecedente"));
    m_suivante = new QPushButton(QStringLiteral("Page suivante ▶"), this);
    m_suivante->setObjectName(QStringLiteral("pageSuivante"));
    m_pages = etiquetteTexte(QString(), QStringLiteral("numeroPage"), this);
    auto *moins = new QPushButton(QStringLiteral("−"), this);
    moins->setObjectName(QStringLiteral("zoomMoins"));
    moins->setAccessibleName(QStringLiteral("Réduire"));
    auto *plus = new QPushButton(QStringLiteral("+"), this);
    plus->setObjectName(QStringLiteral("zoomPlus"));
    plus->setAccessibleName(QStringLiteral("Agrandir"));
    auto *largeur = new QPushButton(QStringLiteral("Ajuster à la largeur"), this);
    largeur->setObjectName(QStringLiteral("ajusterLargeur"));
    for (QPushButton *b : {m_precedente, m_suivante, moins, plus, largeur})
        b->setProperty("variante", "secondaire");
    barre->addWidget(m_precedente);
    barre->addWidget(m_pages);
    barre->addWidget(m_suivante);
    barre->addStretch(1);
    barre->addWidget(moins);
    barre->addWidget(plus);
    barre->addWidget(largeur);
    // The cast relies on the constructor having installed a QVBoxLayout before calling this
    // method.
    static_cast<QVBoxLayout *>(layout())->addLayout(barre);

    m_vue = new QPdfView(this);
    m_vue->setObjectName(QStringLiteral("vuePdf"));
    m_vue->setDocument(m_document);
    m_vue->setPageMode(QPdfView::PageMode::SinglePage);
    m_vue->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    layout()->addWidget(m_vue);

    connect(m_precedente, &QPushButton::clicked, this, [this] { allerPage(pageCourante() - 1); });
    connect(m_suivante, &QPushButton::clicked, this, [this] { allerPage(pageCourante() + 1); });
    connect(moins, &QPushButton::clicked, this, [this] { zoomer(1 / 1.25); });
    connect(plus, &QPushButton::clicked, this, [this] { zoomer(1.25); });
    connect(largeur, &QPushButton::clicked, this, [this] { m_vue->setZoomMode(QPdfView::ZoomMode::FitToWidth); });
    // Page changes that do not come from the two buttons are caught here, so the label and button
    // states follow them too.
    connect(m_vue->pageNavigator(), &QPdfPageNavigator::currentPageChanged, this, [this] { actualiserPages(); });
    // Called once by hand, as the label is still empty and no page change has been signalled yet.
    actualiserPages();
}

void VisionneuseOrdonnance::construireImage(const QByteArray &octets)
{
    const QImage image = QImage::fromData(octets);
    // Recognised leading bytes do not prove the rest is intact; a truncated image ends here and
    // takes the same error path as an unknown file.
    if (image.isNull()) {
        m_genre = GenreDocument::Inconnu;
        return;
    }
    auto *defilement = new QScrollArea(this);
    defilement->setObjectName(QStringLiteral("defilementImage"));
    defilement->setAlignment(Qt::AlignCenter);
    m_image = new QLabel(defilement);
    m_image->setObjectName(QStringLiteral("imageOrdonnance"));
    m_image->setPixmap(QPixmap::fromImage(image));
    // The scroll area takes ownership of the label and sizes it from its hint, so the pixmap must
    // be set first. The image is shown unscaled and scrolls when it exceeds the window.
    defilement->setWidget(m_image);
    layout()->addWidget(defilement);
}

int VisionneuseOrdonnance::pageCourante() const
{
    // Page numbers are zero-based; without a PDF view the answer is 0.
    return m_vue ? m_vue->pageNavigator()->currentPage() : 0;
}

void VisionneuseOrdonnance::allerPage(int page)
{
    // Out-of-range pages are ignored, so the buttons can ask for the current page plus or minus
    // one without checking.
    if (!m_document || page < 0 || page >= m_document->pageCount())
        return;
    m_vue->pageNavigator()->jump(page, QPointF(), m_vue->zoomFactor());
    actualiserPages();
}

void VisionneuseOrdonnance::zoomer(double facteur)
{
    // In fit-to-width mode the factor restarts from 1.0, since zoomFactor() holds the custom value
    // and not the fitted scale. Two clicks on "+" from there give 1.25, then 1.5625; one on "−"
    // gives 0.8. The result stays between 0.25 and 8.
    const double actuel = m_vue->zoomMode() == QPdfView::ZoomMode::Custom ? m_vue->zoomFactor() : 1.0;
    m_vue->setZoomMode(QPdfView::ZoomMode::Custom);
    m_vue->setZoomFactor(std::clamp(actuel * facteur, 0.25, 8.0));
}

void VisionneuseOrdonnance::actualiserPages()
{
    if (!m_document)
        return;
    const int n = m_document->pageCount();
    const int p = pageCourante();
    // The index is shifted by one for display. With three pages, index 0 reads "Page 1 / 3" with
    // the previous button disabled, and index 2 reads "Page 3 / 3" with the next one disabled.
    m_pages->setText(QStringLiteral("Page %1 / %2").arg(p + 1).arg(n));
    m_precedente->setEnabled(p > 0);
    m_suivante->setEnabled(p + 1 < n);
}

} // namespace cerulia
