// De bout en bout : le comptoir devant le vrai serveur de démonstration. Une vente en
// ligne par la douchette, puis le serveur s'arrête : la vente suivante est faite hors
// ligne (« HL- »), la liste relue montre le stock baissé ; au retour du serveur la file
// part et la liste relue du serveur compte les deux ventes. Un produit retiré, lu par son
// code-barres, est vendu en ligne comme au rejeu ; les libellés ne répètent pas le dosage.

#include "receipt/imprimante_pdf.h"
#include "support/attente.h"
#include "support/serveur_demo_e2e.h"
#include "support/socle_coeur.h"

#include "core/api/api.h"
#include "core/session/coeur.h"
#include "ui/widgets/nom_produit.h"
#include "core/session/offline_provider.h"
#include "ui/widgets/modale.h"
#include "ui/widgets/theme.h"
#include "ui/sales/page_point_de_vente.h"
#include "ui/receipt/vue_facture.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace cerulia;
using namespace cerulia::tests;

namespace {

const QString telephoneDemo = QStringLiteral("+224620000077");
const QString motDePasseDemo = QStringLiteral("e2e-comptoir-77");

int stockDe(const PagePointDeVente &page, const QString &id)
{
    for (const Medicament &m : page.logique().produits())
        if (m.id == id)
            return m.stock;
    return -1;
}

} // namespace

class TestE2eComptoir : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { appliquerTheme(*qApp); }

    void venteEnLignePuisHorsLigne()
    {
        MondeDemo demo(telephoneDemo, motDePasseDemo);
        QVERIFY2(demo.lancer(), demo.raison());
        PosteDemo poste;
        QVERIFY2(demo.connecter(poste), demo.raison());
        auto &coeur = poste.coeur;
        attendre(coeur->api().maPharmacie()); // en cache pour la facture faite hors ligne

        ImprimantePdf imprimante(demo.fichier(QStringLiteral("facture.pdf")));
        QWidget fenetre;
        fenetre.resize(1280, 900);
        auto *v = new QVBoxLayout(&fenetre);
        DependancesPointDeVente d{.api = coeur->api(), .synchro = coeur->synchro(), .parametres = poste.parametres};
        d.imprimante = &imprimante;
        auto *page = new PagePointDeVente(d, &fenetre);
        v->addWidget(page);
        fenetre.show();
        QSignalSpy charges(page, &PagePointDeVente::charge);
        QTRY_VERIFY_WITH_TIMEOUT(charges.count() >= 1, 30000);

        // Un produit vendable du catalogue de démonstration, qui porte un code-barres.
        std::optional<Medicament> produit;
        for (const Medicament &m : page->logique().produits())
            if (!produit && m.statut == QLatin1String("ACTIF") && m.stock >= 3 && m.codeBarre)
                produit = m;
        QVERIFY(produit);
        const int stock = produit->stock;
        std::optional<Medicament> retire;
        for (const Medicament &m : page->logique().produits()) {
            if (!retire && m.statut == QLatin1String("RETIRE") && m.stock >= 2 && m.codeBarre)
                retire = m;
            if (m.dosage && !m.dosage->isEmpty())
                QVERIFY2(!m.libelle.section(QStringLiteral(" ("), 0, 0).contains(*m.dosage), qPrintable(m.libelle));
        }
        QVERIFY(retire);
        auto *code = fenetre.findChild<QLineEdit *>(QStringLiteral("champCodeBarre"));
        auto *message = fenetre.findChild<QLabel *>(QStringLiteral("infoVente"));
        auto *encaisser = fenetre.findChild<QPushButton *>(QStringLiteral("boutonEncaisser"));

        // En ligne : le numéro du serveur, la facture, la liste relue du serveur.
        QTest::keyClicks(code, *produit->codeBarre);
        QTest::keyClick(code, Qt::Key_Return);
        QTRY_COMPARE(message->text(), QStringLiteral("✔ %1 ajouté").arg(produit->libelle));
        QTest::keyClicks(code, *retire->codeBarre);
        QTest::keyClick(code, Qt::Key_Return);
        QTRY_COMPARE(message->text(), QStringLiteral("✔ %1 ajouté").arg(retire->libelle));
        QCOMPARE(fenetre.findChildren<QLabel *>(QStringLiteral("libelleLigne")).value(1)->text(),
                 libelleEtDosage(*retire) + QStringLiteral(" (retiré de la vente)"));
        charges.clear();
        QTest::mouseClick(encaisser, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(page->dialogueFacture(), 30000);
        const QString numero = page->vueFacture()->vente()->numeroFacture.value_or(QString());
        QVERIFY(!numero.isEmpty() && !numero.startsWith(QLatin1String("HL-")));
        QCOMPARE(message->text(), QStringLiteral("Vente enregistrée — %1.").arg(numero));
        QCOMPARE(page->vueFacture()->vente()->lignes.value(0).libelle, produit->libelle);
        // Le serveur donne le dosage sur la ligne : le ticket le met après le libellé.
        QCOMPARE(page->vueFacture()->contenu()->lignes.value(0).libelle, libelleEtDosage(*produit));
        QCOMPARE(page->vueFacture()->contenu()->lignes.value(1).libelle, libelleEtDosage(*retire));
        // Une relecture partie avant la vente (retour en ligne, passage hors ligne) peut
        // finir d'abord : on attend celle qui suit la vente.
        QTRY_VERIFY_WITH_TIMEOUT(charges.count() >= 1, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(stockDe(*page, produit->id), stock - 1, 30000);
        QTest::mouseClick(fenetre.findChild<QPushButton *>(QStringLiteral("boutonFermerFacture")), Qt::LeftButton);

        // Serveur arrêté : la vente est faite hors ligne et la liste relue du cache.
        demo.serveur.arreter();
        QTest::keyClicks(code, *produit->codeBarre);
        QTest::keyClick(code, Qt::Key_Return);
        QTRY_VERIFY(!page->logique().lignes().isEmpty());
        QTest::keyClicks(code, *retire->codeBarre);
        QTest::keyClick(code, Qt::Key_Return);
        QTRY_COMPARE(page->logique().lignes().size(), 2);
        charges.clear();
        QTest::mouseClick(encaisser, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(page->dialogueFacture(), 40000);
        const QString local = page->vueFacture()->vente()->numeroFacture.value_or(QString());
        QVERIFY2(local.startsWith(QLatin1String("HL-")), qPrintable(local));
        QCOMPARE(message->text(),
                 QStringLiteral("Vente enregistrée hors ligne (%1) — elle sera synchronisée au retour de la connexion.")
                     .arg(local));
        QCOMPARE(page->dialogueFacture()->titre(), QStringLiteral("Facture ") + local);
        QCOMPARE(page->vueFacture()->contenu()->lignes.value(0).libelle, libelleEtDosage(*produit)); // du cache
        QTRY_VERIFY_WITH_TIMEOUT(charges.count() >= 1, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(stockDe(*page, produit->id), stock - 2, 30000);
        QCOMPARE(coeur->synchro().pending(), 1);

        // Le serveur revient : la file part, la page se relit du serveur.
        QVERIFY2(demo.lancer(), demo.raison());
        charges.clear();
        QVERIFY(attendre(coeur->synchro().sonder()));
        QTRY_COMPARE_WITH_TIMEOUT(coeur->synchro().pending(), 0, 30000);
        QVERIFY(coeur->synchro().echecs().isEmpty()); // le produit retiré passe au rejeu comme en ligne
        QTRY_VERIFY_WITH_TIMEOUT(charges.count() >= 1, 30000);
        const QList<Medicament> relu = attendre(coeur->api().catalogue());
        for (const Medicament &m : relu) {
            if (m.id == produit->id)
                QCOMPARE(m.stock, stock - 2);
            if (m.id == retire->id)
                QCOMPARE(m.stock, retire->stock - 2);
        }
        delete page;
        coeur.reset();
    }
};

QTEST_MAIN(TestE2eComptoir)
#include "test_e2e_comptoir.moc"
