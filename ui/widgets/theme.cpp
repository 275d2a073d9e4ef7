#include "ui/widgets/theme.h"

#include <QApplication>
#include <QFile>
#include <QFont>

namespace cerulia {

void appliquerTheme(QApplication &app)
{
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
