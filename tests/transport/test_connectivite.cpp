// État de connexion : paire immuable, abonnés appelés au seul changement.
#include "core/info_reseau.h"
#include "core/transport/connectivite.h"

#include <QSignalSpy>
#include <QTest>

using namespace cerulia;

Q_DECLARE_METATYPE(QNetworkInformation::Reachability)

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

    // Le retrait d'un abonné d'un état détruit ne touche à rien, pas même à l'abonné
    // (de même numéro) d'un nouvel état construit à la même adresse.
    void retraitApresDestruction()
    {
        std::optional<Connectivite> c;
        c.emplace();
        const Connectivite *adresse = &*c;
        int appelsAncien = 0;
        const std::function<void()> retirer = c->subscribe([&](const EtatConnexion &) { ++appelsAncien; });
        c.reset();
        c.emplace();
        QCOMPARE(&*c, adresse);
        int appels = 0;
        c->subscribe([&](const EtatConnexion &) { ++appels; });
        retirer();
        c->setReseau(false);
        QCOMPARE(appels, 1);
        QCOMPARE(appelsAncien, 0);
    }

    // Avis de la plateforme : accessibilité lue, puis seuls « perdu » et « revenu » sont
    // annoncés (Local ↔ Online n'est pas un retour du réseau).
    void avisDeLaPlateforme_data()
    {
        using R = QNetworkInformation::Reachability;
        QTest::addColumn<int>("avant"); // -1 : aucun avis connu
        QTest::addColumn<R>("accessibilite");
        QTest::addColumn<int>("avis"); // -1 : inconnu
        QTest::addColumn<int>("annonce"); // -1 : rien
        QTest::newRow("inconnu") << -1 << R::Unknown << -1 << -1;
        QTest::newRow("premier avis : déconnecté") << -1 << R::Disconnected << 0 << 0;
        QTest::newRow("premier avis : en ligne") << -1 << R::Online << 1 << 1;
        QTest::newRow("perdu") << 1 << R::Disconnected << 0 << 0;
        QTest::newRow("revenu, réseau local") << 0 << R::Local << 1 << 1;
        QTest::newRow("revenu, site") << 0 << R::Site << 1 << 1;
        QTest::newRow("local puis en ligne : pas un retour") << 1 << R::Online << 1 << -1;
        QTest::newRow("toujours déconnecté") << 0 << R::Disconnected << 0 << -1;
        QTest::newRow("devenu inconnu") << 1 << R::Unknown << -1 << -1;
    }
    void avisDeLaPlateforme()
    {
        QFETCH(int, avant);
        QFETCH(QNetworkInformation::Reachability, accessibilite);
        QFETCH(int, avis);
        QFETCH(int, annonce);
        const auto enOption = [](int v) { return v < 0 ? std::nullopt : std::optional<bool>(v == 1); };
        QCOMPARE(avisAccessibilite(accessibilite), enOption(avis));
        QCOMPARE(annonceReseau(enOption(avant), avisAccessibilite(accessibilite)), enOption(annonce));
    }
};

QTEST_GUILESS_MAIN(TestConnectivite)
#include "test_connectivite.moc"
