// Le chemin des photos devant le vrai serveur de démonstration : envoi depuis la carte,
// vignette redemandée sous la nouvelle version, puis cache disque à la réouverture de la
// page (aucune seconde requête pour une image tenue ; l'ancienne photo n'est plus montrée).
#include "stock/monde_stock.h"
#include "support/attente.h"
#include "support/capture.h"
#include "support/serveur_demo_e2e.h"
#include "support/socle_coeur.h"

#include "ui/widgets/chargeur_images.h"
#include "ui/widgets/theme.h"
#include "ui/stock/modele_catalogue.h"
#include "ui/stock/page_catalogue.h"
#include "ui/stock/vue_cartes.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace cerulia;
using namespace cerulia::tests;

namespace {

const QString telephoneDemo = QStringLiteral("+224620000078");
const QString motDePasseDemo = QStringLiteral("e2e-photos-78");

struct Page
{
    QWidget fenetre;
    PageCatalogue *page = nullptr;
    Page(Api &api, QNetworkAccessManager &reseau, const QString &cache, const QString &fichier)
    {
        fenetre.resize(1280, 900);
        auto *v = new QVBoxLayout(&fenetre);
        DependancesCatalogue d{.api = api, .reseau = reseau, .dossierImages = cache};
        d.choisirImage = [fichier](QWidget *, std::function<void(const QString &)> suite) { suite(fichier); };
        page = new PageCatalogue(std::move(d), &fenetre);
        v->addWidget(page);
        fenetre.show();
    }
    QImage image(const QString &id) const
    {
        return page->chargeur().image(page->adressePhoto(id), QSize(64, 64)).toImage();
    }
    bool attendreImage(const QString &id) const
    {
        return QTest::qWaitFor([&] { return !image(id).isNull(); }, 20000);
    }
    int requetes(const QString &id) const { return page->chargeur().requetesEnvoyees(page->adressePhoto(id)); }
};

} // namespace

class TestCatalogueDemo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { appliquerTheme(*qApp); }

    void photoEnvoyeeVersionEtCache()
    {
        MondeDemo demo(telephoneDemo, motDePasseDemo, {QStringLiteral("--produits"), QStringLiteral("40")});
        QVERIFY2(demo.lancer(), demo.raison());
        PosteDemo poste;
        QVERIFY2(demo.connecter(poste), demo.raison());
        auto &coeur = poste.coeur;

        const QString cache = demo.fichier(QStringLiteral("images"));
        QFile png(demo.fichier(QStringLiteral("nouvelle.png")));
        QVERIFY(png.open(QIODevice::WriteOnly));
        png.write(imagePng(QColor(255, 0, 0), 80));
        png.close();
        QNetworkAccessManager &reseau = coeur->transport().reseau();

        // Deux produits qui ont une photo : A reçoit la nouvelle, B sert de témoin.
        QString a, b;
        {
            Page p(coeur->api(), reseau, cache, png.fileName());
            QVERIFY(QTest::qWaitFor([&] { return !p.page->chargementEnCours(); }, 30000));
            QStringList avecPhoto;
            for (const Medicament &m : p.page->modele().produits())
                if (m.photoKey)
                    avecPhoto << m.id;
            QVERIFY(avecPhoto.size() >= 2);
            a = avecPhoto.at(0);
            b = avecPhoto.at(1);
            QVERIFY(!a.isEmpty() && !b.isEmpty() && a != b);
            QVERIFY(p.attendreImage(a));
            QVERIFY(p.attendreImage(b));
            QVERIFY(p.image(a).pixelColor(32, 32) != QColor(255, 0, 0));

            int rang = -1;
            for (int i = 0; i < p.page->modele().rowCount(); ++i)
                if (p.page->modele().produit(i).id == a)
                    rang = i;
            p.page->grille()->scrollTo(p.page->modele().index(rang));
            QSignalSpy fin(p.page, &PageCatalogue::actionTerminee);
            QTest::mouseClick(p.page->grille()->viewport(), Qt::LeftButton, {}, p.page->grille()->zone(rang, 0).center());
            QVERIFY(fin.wait(20000));
            QCOMPARE(p.page->message(), std::nullopt);
            QCOMPARE(p.page->versionPhoto(), 1);
            // Nouvelle version : nouvelle adresse, demandée une fois, et c'est la nouvelle photo.
            QVERIFY(p.page->adressePhoto(a).endsWith(QLatin1String("?v=1")));
            QVERIFY(p.attendreImage(a));
            QCOMPARE(p.image(a).pixelColor(32, 32), QColor(255, 0, 0));
            QCOMPARE(p.requetes(a), 1);
            enregistrerCapture(&p.fenetre, QStringLiteral("catalogue-photos-demo"));
        }
        {
            // Réouverture : version 0 de nouveau. B sort du disque sans requête ; A, dont la
            // version 0 a été oubliée à l'envoi, est redemandée une fois et montre la nouvelle.
            Page p(coeur->api(), reseau, cache, png.fileName());
            QVERIFY(QTest::qWaitFor([&] { return !p.page->chargementEnCours(); }, 30000));
            QVERIFY(p.attendreImage(b)); // lue du disque et décodée sur un worker
            QCOMPARE(p.requetes(b), 0);
            QVERIFY(p.attendreImage(a));
            QCOMPARE(p.image(a).pixelColor(32, 32), QColor(255, 0, 0));
            QCOMPARE(p.requetes(a), 1);
        }
        {
            Page p(coeur->api(), reseau, cache, png.fileName());
            QVERIFY(p.attendreImage(a));
            QVERIFY(p.attendreImage(b));
            QCOMPARE(p.page->chargeur().requetesEnvoyees(p.page->adressePhoto(a))
                         + p.page->chargeur().requetesEnvoyees(p.page->adressePhoto(b)), 0);
        }
        coeur.reset();
    }
};

QTEST_MAIN(TestCatalogueDemo)
#include "test_catalogue_demo.moc"
