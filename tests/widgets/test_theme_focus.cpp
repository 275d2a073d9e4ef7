// Le focus au clavier se voit sur chaque variante de bouton de la feuille de style et sur
// chaque genre de champ : le widget focalisé ne se dessine pas comme au repos. Les variantes
// sont lues dans la feuille elle-même : une variante ajoutée sans marque de focus échoue ici.
#include "support/capture.h"
#include "ui/widgets/theme.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QVBoxLayout>

using namespace cerulia;

namespace {

// Pixels qui changent entre deux rendus du même widget.
qsizetype pixelsDifferents(const QImage &a, const QImage &b)
{
    // Images of different sizes cannot be compared pixel by pixel, so the larger area is returned,
    // as if everything had changed. This also keeps the loops below within the bounds of both
    // images.
    if (a.size() != b.size())
        return std::max<qsizetype>(a.width() * a.height(), b.width() * b.height());
    qsizetype n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

// Reads the sheet set on the application, so appliquerTheme must have run first. A variant named
// by several rules, for its hover or disabled state for instance, is returned once. The set only
// detects repeats, while the list keeps the order of first appearance.
QStringList variantesDeLaFeuille()
{
    QSet<QString> vues;
    QStringList variantes;
    static const QRegularExpression forme(QStringLiteral("QPushButton\\[variante=\"(\\w+)\"\\]"));
    for (auto it = forme.globalMatch(qApp->styleSheet()); it.hasNext();) {
        const QString v = it.next().captured(1);
        if (!vues.contains(v)) {
            vues.insert(v);
            variantes << v;
        }
    }
    return variantes;
}

} // namespace

class TestThemeFocus : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        appliquerTheme(*qApp);
        // An empty or truncated list would only remove rows from focusVisible, and the test would
        // pass without having checked those variants.
        QVERIFY(variantesDeLaFeuille().size() >= 15); // la feuille est bien lue
    }

    void focusVisible_data()
    {
        // The rows are derived from the application's sheet, so it has to be in place before they
        // are built.
        appliquerTheme(*qApp);
        QTest::addColumn<QString>("genre");
        QTest::addColumn<QString>("variante");
        QTest::newRow("bouton principal") << "bouton" << QString();
        for (const QString &v : variantesDeLaFeuille())
            QTest::newRow(qPrintable(QStringLiteral("bouton ") + v)) << "bouton" << v;
        // This is not a value from the sheet but a marker that focusVisible splits into two
        // properties. It cannot clash with a variant that was read, since \w+ does not match "+".
        QTest::newRow("bouton petit en contour") << "bouton" << "petit+contour";
        for (const char *g : {"champ", "liste deroulante", "liste", "case"})
            QTest::newRow(g) << g << QString();
    }

    // Draws the same widget twice, first with the focus on a neighbouring field and then with the
    // focus on itself, and counts the pixels that differ.
    void focusVisible()
    {
        QFETCH(QString, genre);
        QFETCH(QString, variante);
        QWidget fenetre;
        fenetre.setObjectName(QStringLiteral("zonePages"));
        auto *v = new QVBoxLayout(&fenetre);
        auto *autre = new QLineEdit(&fenetre); // où le focus est au repos
        QWidget *w = nullptr;
        if (genre == QLatin1String("bouton")) {
            auto *b = new QPushButton(QStringLiteral("Refuser l’ordonnance"), &fenetre);
            if (variante == QLatin1String("petit+contour")) {
                // Properties are set before the window is shown, because selectors on them are
                // evaluated when the widget is polished. A later change would not restyle it by
                // itself.
                b->setProperty("variante", "petit");
                b->setProperty("contour", true);
            } else if (!variante.isEmpty()) {
                b->setProperty("variante", variante);
            }
            w = b;
        } else if (genre == QLatin1String("champ")) {
            w = new QLineEdit(QStringLiteral("12"), &fenetre);
        } else if (genre == QLatin1String("liste deroulante")) {
            auto *c = new QComboBox(&fenetre);
            c->addItem(QStringLiteral("Choisir un livreur…"));
            w = c;
        } else if (genre == QLatin1String("liste")) {
            auto *l = new QListWidget(&fenetre);
            l->addItems({QStringLiteral("Amoxicilline 1 g"), QStringLiteral("Doliprane 500 mg")});
            l->setFixedHeight(80);
            w = l;
        } else {
            w = new QCheckBox(QStringLiteral("Pharmacie de garde permanente"), &fenetre);
        }
        w->setFocusPolicy(Qt::StrongFocus);
        v->addWidget(autre);
        v->addWidget(w);
        fenetre.show();
        // hasFocus() is true only in the active window, so the waits on focus below depend on this
        // activation.
        QApplication::setActiveWindow(&fenetre);
        QVERIFY(QTest::qWaitForWindowActive(&fenetre));
        autre->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(autre->hasFocus());
        // Taken only once the other field really has the focus. Otherwise the widget might already
        // be drawn as focused and the two images would match.
        const QImage repos = w->grab().toImage();
        w->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(w->hasFocus());
        const QImage focus = w->grab().toImage();
        // Une marque : au moins une ligne de pixels tout autour, pas un détail d'anticrénelage.
        const qsizetype differents = pixelsDifferents(repos, focus);
        // The threshold follows the smaller side: a 200 × 32 button needs at least 32 changed
        // pixels. If the size changes with the focus, pixelsDifferents returns the whole area and
        // the check passes.
        QVERIFY2(differents >= std::min(w->width(), w->height()),
                 qPrintable(QStringLiteral("%1 pixels changent").arg(differents)));
    }

    // Une planche de toutes les variantes focalisées, pour relecture à l'œil.
    void planche()
    {
        QWidget fenetre;
        fenetre.setObjectName(QStringLiteral("zonePages"));
        // The selector names the window, so the background does not apply to the buttons and
        // labels inside it.
        fenetre.setStyleSheet(QStringLiteral("QWidget#zonePages { background: #f8fafc; }"));
        auto *v = new QVBoxLayout(&fenetre);
        QList<QPushButton *> boutons;
        // The empty first entry stands for the button without a variant, which the sheet's list
        // does not contain.
        QStringList variantes{QString()};
        variantes += variantesDeLaFeuille();
        for (const QString &variante : variantes) {
            auto *ligne = new QHBoxLayout;
            ligne->addWidget(new QLabel(variante.isEmpty() ? QStringLiteral("(principal)") : variante, &fenetre));
            auto *b = new QPushButton(QStringLiteral("Bouton au repos"), &fenetre);
            b->setFocusPolicy(Qt::NoFocus); // il reste au repos sur la planche
            auto *f = new QPushButton(QStringLiteral("Bouton focalisé"), &fenetre);
            for (QPushButton *x : {b, f})
                if (!variante.isEmpty())
                    x->setProperty("variante", variante);
            ligne->addWidget(b);
            ligne->addWidget(f);
            ligne->addStretch(1);
            v->addLayout(ligne);
            boutons << f;
        }
        fenetre.show();
        QApplication::setActiveWindow(&fenetre);
        QVERIFY(QTest::qWaitForWindowActive(&fenetre));
        // Chaque bouton « focalisé » est dessiné avec le focus, l'un après l'autre.
        QImage image(fenetre.size(), QImage::Format_ARGB32);
        // A new QImage has uninitialised pixels, so it is filled before anything is drawn on it.
        image.fill(Qt::white);
        fenetre.render(&image);
        // Opened after render(), which uses its own painter on the image: a paint device accepts
        // only one at a time.
        QPainter peintre(&image);
        // Only one widget can have the focus at a time, so a single rendering cannot show them
        // all. Each button is focused, grabbed alone and pasted over its resting image at the same
        // place in the window.
        for (QPushButton *f : std::as_const(boutons)) {
            f->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(f->hasFocus());
            peintre.drawImage(f->mapTo(&fenetre, QPoint(0, 0)), f->grab().toImage());
        }
        // Painting must be finished before the image is saved.
        peintre.end();
        const QString dossier = qEnvironmentVariable("CERULIA_ARTEFACTS");
        // Without the environment variable, or if the folder cannot be created, nothing is written
        // and the test still passes.
        if (!dossier.isEmpty() && QDir().mkpath(dossier))
            QVERIFY(image.save(QDir(dossier).filePath(QStringLiteral("focus-variantes-boutons.png"))));
    }
};

QTEST_MAIN(TestThemeFocus)
#include "test_theme_focus.moc"
