// De bout en bout, deux comptoirs d'une officine (deux postes, deux bases locales) face au
// serveur de démonstration. Tous deux hors ligne vendent la dernière boîte d'un produit, puis
// le réseau revient : les deux ventes sont enregistrées (les boîtes sont parties), chaque
// unité sortie est inscrite aux mouvements, le produit est marqué survendu et les deux postes
// finissent avec le stock du serveur. Un produit créé des deux côtés sous le même code-barres
// est refusé au second poste : sa vente dépendante va aux refus avec la raison et son reçu.

#include "core/api/api.h"
#include "core/outbox/outbox.h"
#include "core/session/coeur.h"
#include "core/session/offline_provider.h"
#include "core/storage/cache_lecture.h"
#include "support/attente.h"
#include "support/serveur_demo_e2e.h"
#include "support/socle_coeur.h"
#include "ui/frame/description_operation.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include <memory>

using namespace cerulia;
using namespace cerulia::tests;

namespace {

const QString telephoneDemo = QStringLiteral("+224620000043");
const QString motDePasseDemo = QStringLiteral("e2e-comptoirs-43");

// Un poste de l'officine, avec ce que le test lui demande.
struct Poste : PosteDemo
{
    using PosteDemo::PosteDemo;
    int stockEnCache(const QString &id)
    {
        for (const Medicament &m : attendre(api().catalogue()))
            if (m.id == id)
                return m.stock;
        return -1;
    }
    QJsonObject vente(const QString &produit)
    {
        return {{"lignes", QJsonArray{QJsonObject{{"medicamentId", produit}, {"quantite", 1}}}}, {"modePaiement", "ESPECES"}};
    }
};

} // namespace

class TestE2eDeuxComptoirs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void derniereBoiteVendueDeuxFois();
};

void TestE2eDeuxComptoirs::derniereBoiteVendueDeuxFois()
{
    MondeDemo demo(telephoneDemo, motDePasseDemo);
    QVERIFY2(demo.lancer(), demo.raison());
    Poste a(demo.fichier(QStringLiteral("poste-a.sqlite")));
    Poste b(demo.fichier(QStringLiteral("poste-b.sqlite")));
    for (Poste *p : {&a, &b}) {
        QVERIFY2(demo.connecter(*p), demo.raison());
        QTRY_VERIFY_WITH_TIMEOUT(p->coeur->cache().lire(QStringLiteral("/commandes")).has_value(), 30000);
    }

    // Il reste une boîte du produit, et les deux postes le savent.
    const QList<Medicament> catalogue = attendre(a.api().catalogue());
    const auto produit = std::find_if(catalogue.begin(), catalogue.end(), [](const Medicament &m) {
        return m.stock > 1 && m.statut == QLatin1String("ACTIF") && !m.necessiteOrdonnance;
    });
    QVERIFY(produit != catalogue.end());
    const QString id = produit->id;
    const QString libelle = produit->libelle;
    attendre(a.api().ajusterStock(QJsonObject{{"medicamentId", id}, {"nouvelleQuantite", 1}, {"motif", "Inventaire"}}));
    QCOMPARE(a.stockEnCache(id), 1);
    QCOMPARE(b.stockEnCache(id), 1);

    // Le réseau tombe. Chaque comptoir vend la dernière boîte ; chacun reçoit aussi un produit
    // nouveau sous le même code-barres, et en vend une unité.
    demo.serveur.arreter();
    const QJsonObject nouveau{{"libelle", "Sirop Kinkéliba 125 ml"}, {"prix", 15000}, {"codeBarre", "6119999000017"},
                              {"stock", 5}};
    QString recuB;
    QHash<Poste *, QString> venteLocale;
    for (Poste *p : {&a, &b}) {
        const Vente v = attendre(p->api().creerVente(p->vente(id)));
        venteLocale.insert(p, v.id);
        QVERIFY(v.id.startsWith(QLatin1String("off-")));
        QVERIFY(p->synchro().offline());
        QCOMPARE(p->stockEnCache(id), 0);
        const Medicament m = attendre(p->api().createMedicament(nouveau));
        const Vente deuxieme = attendre(p->api().creerVente(p->vente(m.id)));
        if (p == &b)
            recuB = deuxieme.numeroFacture.value_or(QString());
        QTRY_COMPARE(p->synchro().pending(), 3);
    }
    QVERIFY(recuB.startsWith(QLatin1String("HL-")));

    // Le réseau revient : A rejoue d'abord, puis B.
    QVERIFY2(demo.lancer(), demo.raison());
    for (Poste *p : {&a, &b}) {
        p->temps.avancer(periodeSondage);
        QTRY_VERIFY_WITH_TIMEOUT(p->synchro().online(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(p->synchro().pending(), 0, 30000);
        QVERIFY(coeurAuRepos(*p->coeur, 30000));
    }

    // A : tout est passé. B : ses deux ventes de la dernière boîte passent, le produit créé en
    // double est refusé (raison du serveur), sa vente le suit aux refus avec son reçu.
    QVERIFY(a.synchro().echecs().isEmpty());
    const QList<Refus> refus = b.synchro().echecs();
    QCOMPARE(refus.size(), 2);
    QCOMPARE(refus[0].operation.chemin, QStringLiteral("/pharmacies/me/catalogue"));
    QCOMPARE(refus[0].statut, 409);
    QVERIFY2(refus[0].message.startsWith(QStringLiteral("Ce code-barres est déjà celui de « Sirop Kinkéliba")),
             qPrintable(refus[0].message));
    QCOMPARE(refus[1].operation.chemin, QStringLiteral("/officine/ventes"));
    QCOMPARE(refus[1].statut, 0);
    QCOMPARE(recuOperation(refus[1].operation), QStringLiteral("Reçu ") + recuB);

    // Le serveur : deux ventes de la dernière boîte (ni perdue ni doublée), deux mouvements
    // d'une unité chacun, le stock à 0 et le produit survendu d'une unité.
    QStringList ventesServeur;
    for (Poste *p : {&a, &b})
        ventesServeur << p->coeur->outbox().lireRemap().value(venteLocale.value(p));
    QCOMPARE(ventesServeur.size(), 2);
    QVERIFY(!ventesServeur.contains(QString()));
    QVERIFY(ventesServeur[0] != ventesServeur[1]);
    int unites = 0;
    for (const Vente &v : attendre(a.api().ventes()))
        if (ventesServeur.contains(v.id))
            for (const LigneVente &l : v.lignes)
                unites += l.libelle == libelle ? l.quantite : 0;
    QCOMPARE(unites, 2);
    QList<qint64> sorties;
    for (const QJsonValue &m : attendre(a.api().mouvements()).toArray())
        if (m["medicament"]["id"].toString() == id && m["type"].toString() == QLatin1String("VENTE"))
            sorties << m["quantite"].toInteger();
    QCOMPARE(sorties, (QList<qint64>{-1, -1}));
    const AlertesStock alertes = attendre(a.api().alertes());
    QCOMPARE(alertes.survendus.size(), 1);
    QCOMPARE(alertes.survendus[0].medicamentId, id);
    QCOMPARE(alertes.survendus[0].unites, 1);
    QCOMPARE(attendre(b.api().dashboard()).alertes.survendu, 1);

    // Les deux postes finissent avec le stock du serveur.
    for (Poste *p : {&a, &b})
        QCOMPARE(p->stockEnCache(id), 0);

    // Le rayon compté (ajustement) lève la marque.
    attendre(b.api().ajusterStock(QJsonObject{{"medicamentId", id}, {"nouvelleQuantite", 0}, {"motif", "Inventaire"}}));
    QVERIFY(attendre(a.api().alertes()).survendus.isEmpty());
    QCOMPARE(attendre(a.api().dashboard()).alertes.survendu, 0);
    a.coeur.reset();
    b.coeur.reset();
}

QTEST_GUILESS_MAIN(TestE2eDeuxComptoirs)

#include "test_e2e_deux_comptoirs.moc"
