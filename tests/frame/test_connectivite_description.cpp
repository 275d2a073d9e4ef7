// Description d'une opération refusée : une ligne par règle, dans l'ordre de la table.
#include "core/outbox/operation.h"
#include "ui/frame/description_operation.h"
#include "ui/frame/formats.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace cerulia;

class TestConnectiviteDescription : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void regles_data()
    {
        QTest::addColumn<QString>("methode");
        QTest::addColumn<QString>("chemin");
        QTest::addColumn<QString>("corps"); // JSON ; vide : pas de corps
        QTest::addColumn<QString>("attendu"); // {date} : creeLe au format date et heure

        const QString idLocal = QStringLiteral("off-0f8fad5b-d9cb-469f-a165-70867728950e");
        QTest::newRow("1 vente") << "POST" << "/officine/ventes" << R"({"lignes":[]})" << "Vente du {date}";
        QTest::newRow("1 seule règle qui lit la méthode")
            << "PATCH" << "/officine/ventes" << "" << "PATCH /officine/ventes ({date})";
        QTest::newRow("2 règlement") << "POST" << "/officine/ventes/" + idLocal + "/reglement" << R"({"montant":5000})"
                                     << "Règlement de crédit du {date}";
        QTest::newRow("3 client Awa") << "POST" << "/pharmacies/me/clients" << R"({"nom":"Awa"})"
                                      << "Nouveau client « Awa » ({date})";
        QTest::newRow("3 client sans nom") << "POST" << "/pharmacies/me/clients" << R"({"telephone":"+224"})"
                                           << "Nouveau client «  » ({date})";
        QTest::newRow("3 client sans corps") << "POST" << "/pharmacies/me/clients" << ""
                                             << "Nouveau client «  » ({date})";
        QTest::newRow("3 nom pris à la lettre") << "POST" << "/pharmacies/me/clients" << R"({"nom":"%1 <b>x</b>"})"
                                                << "Nouveau client « %1 <b>x</b> » ({date})";
        QTest::newRow("4 modification client") << "PATCH" << "/pharmacies/me/clients/" + idLocal << R"({"nom":"Awa"})"
                                               << "Modification d'un client ({date})";
        QTest::newRow("5 produit") << "POST" << "/pharmacies/me/catalogue" << R"({"libelle":"Doliprane 500"})"
                                   << "Nouveau produit « Doliprane 500 » ({date})";
        QTest::newRow("6 modification produit") << "PATCH" << "/pharmacies/me/catalogue/p1" << R"({"statut":"RETIRE"})"
                                                << "Modification d'un produit ({date})";
        QTest::newRow("7 réception") << "POST" << "/officine/stock/reception" << "{}" << "Réception de stock du {date}";
        QTest::newRow("8 ajustement") << "POST" << "/officine/stock/ajustement" << "{}" << "Ajustement de stock du {date}";
        QTest::newRow("9 ouverture") << "POST" << "/officine/caisse/ouvrir" << "{}" << "Ouverture de caisse du {date}";
        QTest::newRow("10 clôture") << "POST" << "/officine/caisse/fermer" << "{}" << "Clôture de caisse du {date}";
        QTest::newRow("11 fournisseur") << "POST" << "/officine/fournisseurs" << R"({"nom":"Sodipharm"})"
                                        << "Nouveau fournisseur « Sodipharm » ({date})";
        QTest::newRow("12 profil") << "PATCH" << "/pharmacies/me" << R"({"nom":"Officine"})"
                                   << "PATCH /pharmacies/me ({date})";
    }

    void regles()
    {
        QFETCH(QString, methode);
        QFETCH(QString, chemin);
        QFETCH(QString, corps);
        QFETCH(QString, attendu);
        Refus refus;
        refus.id = QStringLiteral("000001700000000-000001");
        refus.message = QStringLiteral("Refusé (422).");
        refus.operation.methode = methode;
        refus.operation.chemin = chemin;
        refus.operation.creeLe = QStringLiteral("2025-12-18T08:05:09.000Z");
        if (!corps.isEmpty())
            refus.operation.corps = QJsonDocument::fromJson(corps.toUtf8()).object();
        const QString date = formaterDateHeure(refus.operation.creeLe);
        QVERIFY(date.contains(QLatin1String("/2025 ")));
        QCOMPARE(descriptionOperation(refus), attendu.replace(QLatin1String("{date}"), date));
    }
};

QTEST_GUILESS_MAIN(TestConnectiviteDescription)
#include "test_connectivite_description.moc"
