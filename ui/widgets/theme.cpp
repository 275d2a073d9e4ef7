#include "ui/widgets/theme.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <QProxyStyle>

namespace cerulia {

namespace {

// Le style de Qt, à l'icône « effacer » des champs près : Qt la lit en laissant son lecteur
// deviner le format ; ici elle est lue par le seul lecteur PNG.
class StyleCerulia : public QProxyStyle
{
public:
    QIcon standardIcon(StandardPixmap quelle, const QStyleOption *option, const QWidget *widget) const override
    {
        if (quelle != SP_LineEditClearButton)
            return QProxyStyle::standardIcon(quelle, option, widget);
        static const QIcon effacer = [] {
            QIcon icone;
            for (const char *taille : {"16", "32"}) {
                const QImage image = lirePngEmbarque(
                    QStringLiteral(":/qt-project.org/styles/commonstyle/images/cleartext-%1.png").arg(QLatin1String(taille)));
                if (!image.isNull())
                    icone.addPixmap(QPixmap::fromImage(image));
            }
            return icone;
        }();
        return effacer.isNull() ? QProxyStyle::standardIcon(quelle, option, widget) : effacer;
    }
};

} // namespace

QImage lirePngEmbarque(const QString &chemin)
{
    QImageReader lecteur(chemin, "png");
    lecteur.setAutoDetectImageFormat(false);
    return lecteur.read();
}

void appliquerTheme(QApplication &app)
{
    if (dynamic_cast<StyleCerulia *>(app.style()) == nullptr)
        app.setStyle(new StyleCerulia);
    QFile feuille(QStringLiteral(":/style.qss"));
    if (feuille.open(QIODevice::ReadOnly))
        app.setStyleSheet(QString::fromUtf8(feuille.readAll()));
    // Repli pour les emoji de l'interface (💊, 📍, 🖨️…) quand la police principale n'en a pas.
    QFont police = app.font();
    police.setFamilies({QStringLiteral("Segoe UI"), QStringLiteral("DejaVu Sans"),
                        QStringLiteral("Noto Color Emoji"), QStringLiteral("Segoe UI Emoji")});
    app.setFont(police);
}

} // namespace cerulia
