// De bout en bout : la page des rapports devant le vrai serveur de démonstration et ses
// 90 jours de ventes. Sur 30 jours comme sur 90, la série par jour compte un point par jour
// et sa somme fait le chiffre d'affaires ; le graphique en montre les barres.
#include "support/attente.h"
#include "support/capture.h"
#include "support/serveur_demo_e2e.h"
#include "support/socle_coeur.h"

#include "core/api/api.h"
#include "core/session/coeur.h"
#include "ui/admin/graphique_ventes.h"
#include "ui/admin/page_rapports.h"
#include "ui/widgets/theme.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace cerulia;
using namespace cerulia::tests;

class TestE2eRapports : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { appliquerTheme(*qApp); }

    void seriesEtChiffreDAffaires()
    {
        MondeDemo demo(QStringLiteral("+224620000099"), QStringLiteral("e2e-rapports-99"));
        QVERIFY2(demo.lancer(), demo.raison());
        PosteDemo poste;
        QVERIFY2(demo.connecter(poste), demo.raison());
        auto &coeur = poste.coeur;

        QWidget fenetre;
        fenetre.resize(1100, 1000);
        auto *v = new QVBoxLayout(&fenetre);
        auto *page = new PageRapports(DependancesRapports{.api = coeur->api(), .temps = &poste.temps, .choisirFichier = nullptr});
        v->addWidget(page);
        fenetre.show();
        for (const auto &[bouton, jours] : {std::pair{"periode30", 30}, std::pair{"periode90", 90}}) {
            QTest::mouseClick(page->findChild<QPushButton *>(QLatin1String(bouton)), Qt::LeftButton);
            QVERIFY(QTest::qWaitFor([page] { return !page->chargementEnCours(); }, 30000));
            QVERIFY2(page->rapport() && page->message().isEmpty(), qPrintable(page->message()));
            const Rapport &r = *page->rapport();
            QCOMPARE(r.serie.size(), jours);
            Montant somme;
            for (const Rapport::PointSerie &p : r.serie)
                somme += p.montant;
            QVERIFY(r.ca > 0);
            QVERIFY2(somme == r.ca, qPrintable(somme.texteDecimal() + QStringLiteral(" / ") + r.ca.texteDecimal()));
            QCOMPARE(page->graphique()->serie().size(), jours);
            QVERIFY(page->graphique()->isVisibleTo(page));
        }
        QCoreApplication::sendPostedEvents();
        enregistrerCapture(&fenetre, QStringLiteral("e2e-rapports-90-jours"));
        coeur.reset();
    }
};

QTEST_MAIN(TestE2eRapports)
#include "test_e2e_rapports.moc"
