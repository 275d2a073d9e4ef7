// État de connexion : paire immuable, abonnés appelés au seul changement.
#include "core/transport/connectivite.h"

#include <QSignalSpy>
#include <QTest>

using namespace cerulia;

class TestConnectivite : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void etatInitialEtHorsLigne()
    {
        Connectivite c;
        QCOMPARE(c.etat(), (EtatConnexion{true, false}));
        QVERIFY(!c.horsLigne());
        QVERIFY(Connectivite(false).horsLigne());
        // Réseau présent mais mode forcé : hors ligne.
        c.setForce(true);
        QVERIFY(c.horsLigne());
        QCOMPARE(c.etat(), (EtatConnexion{true, true}));
    }

    void abonnes()
    {
        Connectivite c;
        QSignalSpy signal(&c, &Connectivite::etatChange);
        QList<EtatConnexion> recus;
        bool horsLigneVu = false;
        auto retirer = c.subscribe([&](const EtatConnexion &e) {
            recus << e;
            horsLigneVu = c.horsLigne(); // la nouvelle valeur est déjà visible
        });
        c.setReseau(true); // même valeur : personne n'est appelé
        QVERIFY(recus.isEmpty());
        c.setReseau(false);
        QCOMPARE(recus, (QList<EtatConnexion>{{false, false}}));
        QVERIFY(horsLigneVu);
        c.setForce(true);
        c.setForce(true);
        QCOMPARE(recus.size(), 2);
        QCOMPARE(signal.size(), 2);

        // Un abonné qui se retire pendant l'appel, et qui en retire un autre.
        std::function<void()> retirerB;
        int appelsB = 0;
        auto retirerA = c.subscribe([&](const EtatConnexion &) {
            retirerB();
        });
        retirerB = c.subscribe([&](const EtatConnexion &) { ++appelsB; });
        retirer();
        c.setReseau(true);
        QCOMPARE(recus.size(), 2);
        retirerA();
        c.setReseau(false);
        QCOMPARE(recus.size(), 2);
        QCOMPARE(appelsB, 0); // retiré avant son tour
        retirer(); // deux fois : sans effet
    }

    void retraitApresDestruction()
    {
        std::function<void()> retirer;
        {
            Connectivite c;
            retirer = c.subscribe([](const EtatConnexion &) {});
        }
        retirer();
    }
};

QTEST_GUILESS_MAIN(TestConnectivite)
#include "test_connectivite.moc"
