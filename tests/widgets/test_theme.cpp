// Le thème : chaque variante de bouton de la feuille de style a un aspect désactivé.

#include "ui/widgets/theme.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace cerulia;

class TestTheme : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { appliquerTheme(*qApp); }

    // Toutes les variantes nommées par la feuille : une variante ajoutée sans aspect
    // désactivé fait échouer sa ligne.
    void boutonDesactiveVisible_data()
    {
        QTest::addColumn<QString>("variante");
        QFile feuille(QStringLiteral(":/style.qss"));
        QVERIFY(feuille.open(QIODevice::ReadOnly));
        const QString texte = QString::fromUtf8(feuille.readAll());
        static const QRegularExpression motif(QStringLiteral("QPushButton\\[variante=\"(\\w+)\"\\]"));
        QSet<QString> vues;
        for (const QRegularExpressionMatch &m : motif.globalMatch(texte))
            if (!vues.contains(m.captured(1))) {
                vues.insert(m.captured(1));
                QTest::newRow(qPrintable(m.captured(1))) << m.captured(1);
            }
        QVERIFY(vues.contains(QStringLiteral("danger")));
    }
    void boutonDesactiveVisible()
    {
        QFETCH(QString, variante);
        QWidget fenetre;
        auto *actif = new QPushButton(QStringLiteral("Clôturer la caisse"), &fenetre);
        auto *inactif = new QPushButton(QStringLiteral("Clôturer la caisse"), &fenetre);
        for (QPushButton *b : {actif, inactif}) {
            b->setProperty("variante", variante);
            b->resize(200, 40);
        }
        inactif->setEnabled(false);
        fenetre.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fenetre));
        // Le même bouton, actif puis inactif, ne se dessine pas pareil ; un bouton à fond
        // plein (rouge du danger…) change de fond, pas seulement la teinte de son texte.
        const QImage a = actif->grab().toImage(), i = inactif->grab().toImage();
        const QString message = QStringLiteral("« %1 » désactivé a l’air actif").arg(variante);
        QVERIFY2(a != i, qPrintable(message));
        const QPoint bord(4, a.height() / 2);
        // Fond coloré (rouge, marque, ambre) : il doit changer ; gris, blanc ou transparent,
        // la teinte du texte suffit.
        if (a.pixelColor(bord).hsvSaturation() > 100)
            QVERIFY2(a.pixelColor(bord) != i.pixelColor(bord), qPrintable(message));
    }
};

QTEST_MAIN(TestTheme)
#include "test_theme.moc"
