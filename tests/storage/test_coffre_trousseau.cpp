// Le vrai coffre du système (Secret Service) : écrire, relire, supprimer.
#include "core/storage/coffre_secrets.h"
#include "support/attente.h"

#include <QTest>
#include <QUuid>

using namespace cerulia;
using cerulia::tests::attendre;

class TestCoffreTrousseau : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void allerRetour()
    {
        // Service propre au test : on ne touche jamais aux vrais jetons du poste.
        CoffreTrousseau coffre(QStringLiteral("com.orvalis.pharmacie.essai-") + QUuid::createUuid().toString(QUuid::WithoutBraces));
        const QString nom = QStringLiteral("orvx.access");
        try {
            attendre(coffre.ecrire(nom, QStringLiteral("jeton-é-1")));
        } catch (const ErreurCoffre &e) {
            QSKIP(qPrintable(QStringLiteral("pas de service de secrets : ") + QString::fromUtf8(e.what())));
        }
        QCOMPARE(attendre(coffre.lire(nom)), std::optional<QString>(QStringLiteral("jeton-é-1")));
        attendre(coffre.ecrire(nom, QStringLiteral("jeton-2")));
        QCOMPARE(attendre(coffre.lire(nom)), std::optional<QString>(QStringLiteral("jeton-2")));
        attendre(coffre.supprimer(nom));
        QCOMPARE(attendre(coffre.lire(nom)), std::optional<QString>());
        attendre(coffre.supprimer(nom)); // absente : sans erreur
    }
};

QTEST_GUILESS_MAIN(TestCoffreTrousseau)
#include "test_coffre_trousseau.moc"
