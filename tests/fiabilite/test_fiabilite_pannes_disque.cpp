// La base locale refuse sa i-ème écriture (disque plein, fichier verrouillé), pour chaque i
// d'un pas de rejeu et d'une écriture du cache : l'appel lève, la file et le cache se relisent
// tels qu'avant, rien n'est à moitié écrit, et l'écriture refaite ensuite aboutit, sous la même
// clé d'idempotence ; de même quand c'est le disque qui refuse une écriture de page.
#include "../outbox/monde_rejeu.h"

#include "monde_disque.h"
#include "vfs_pannes.h"
#include "support/attente.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

using namespace cerulia;
using namespace cerulia::tests;

namespace {

const QString localClient = QStringLiteral("off-5f0c2a1e-9b7d-4c1a-8e3f-2d6b7a9c0e11");

struct Etat
{
    QStringList file; // id:clé de chaque opération en attente
    QString remap;
    bool operator==(const Etat &) const = default;
};

Etat etat(MondeRejeu &m)
{
    Etat e;
    for (const Operation &op : m.outbox.operationsEnAttente())
        e.file << op.id + QLatin1Char(':') + op.cle;
    const TableRemap t = m.outbox.lireRemap();
    for (auto it = t.cbegin(); it != t.cend(); ++it)
        e.remap += it.key() + QLatin1Char('>') + it.value() + QLatin1Char(';');
    return e;
}

} // namespace

class TestFiabilitePannesDisque : public QObject
{
    Q_OBJECT

private:
    // Client fait hors ligne puis vente pour lui : le rejeu écrit la table des ids et retire
    // chaque opération de la file.
    struct Scenario
    {
        std::unique_ptr<MondeRejeu> m = std::make_unique<MondeRejeu>();
        Operation client;
        Operation vente;
        bool preparer()
        {
            if (!m->demarrer())
                return false;
            m->serveur.programmerToujours("POST", QStringLiteral("/api/pharmacies/me/clients"),
                                          ReponseScriptee::json(201, "{\"id\":\"c-serveur\",\"nom\":\"Awa\"}"));
            m->serveur.programmerToujours("POST", QStringLiteral("/api/officine/ventes"),
                                          ReponseScriptee::json(201, "{\"id\":\"v-1\"}"));
            client = m->enFile(QStringLiteral("POST"), QStringLiteral("/pharmacies/me/clients"),
                               QJsonObject{{QStringLiteral("nom"), QStringLiteral("Awa")}}, localClient);
            vente = m->enFile(QStringLiteral("POST"), QStringLiteral("/officine/ventes"),
                              QJsonObject{{QStringLiteral("clientId"), localClient},
                                          {QStringLiteral("modePaiement"), QStringLiteral("CREDIT")}});
            return true;
        }
    };

private Q_SLOTS:
    void initTestCase() { installerVfsPannes(); }

    void panneAChaqueEcritureDuRejeu()
    {
        int ecritures = 0;
        {
            Scenario s;
            QVERIFY(s.preparer());
            const int depart = s.m->base->ecrituresTentees();
            QCOMPARE(attendre(s.m->outbox.rejouerOutbox()).envoyees, 2);
            ecritures = s.m->base->ecrituresTentees() - depart;
        }
        QVERIFY2(ecritures >= 4, qPrintable(QString::number(ecritures)));

        for (int rang = 1; rang <= ecritures; ++rang) {
            Scenario s;
            QVERIFY(s.preparer());
            const Etat avant = etat(*s.m);
            s.m->base->echouerEcriture(rang);
            bool leve = false;
            try {
                attendre(s.m->outbox.rejouerOutbox());
            } catch (const ErreurStockage &) {
                leve = true;
            }
            QVERIFY2(leve, qPrintable(QStringLiteral("panne %1 passée sous silence").arg(rang)));
            s.m->base->echouerEcriture(0);
            QVERIFY(!s.m->base->enTransaction());

            // Rien d'à moitié : le client est ou bien encore en file, ou bien retiré avec son
            // id serveur dans la table ; la vente n'est jamais partie sans lui.
            const Etat apres = etat(*s.m);
            const bool clientParti = !apres.file.contains(s.client.id + QLatin1Char(':') + s.client.cle);
            QCOMPARE(apres.remap.contains(localClient), clientParti);
            QVERIFY(apres.file.contains(s.vente.id + QLatin1Char(':') + s.vente.cle) || apres.file.isEmpty());
            if (!clientParti)
                QCOMPARE(apres, avant);

            // La passe suivante finit le travail, chaque opération sous sa propre clé.
            const BilanRejeu bilan = attendre(s.m->outbox.rejouerOutbox());
            QCOMPARE(bilan.echecs, 0);
            QCOMPARE(s.m->outbox.nombreEnAttente(), 0);
            for (const RequeteRecue &r : s.m->serveur.requetes("POST", QStringLiteral("/api/pharmacies/me/clients")))
                QCOMPARE(r.entete("idempotency-key"), s.client.cle.toUtf8());
            const auto ventes = s.m->serveur.requetes("POST", QStringLiteral("/api/officine/ventes"));
            QVERIFY(!ventes.isEmpty());
            for (const RequeteRecue &r : ventes) {
                QCOMPARE(r.entete("idempotency-key"), s.vente.cle.toUtf8());
                QCOMPARE(corpsRecu(r).value(QStringLiteral("clientId")).toString(), QStringLiteral("c-serveur"));
            }
        }
    }

    // Au niveau du disque (VFS de panne) : la n-ième écriture de page ou synchronisation
    // échoue, pour chaque n, pendant une vente hors ligne, un rejeu et une écriture du cache.
    // Levée : la base se relit exactement comme avant, y compris rouverte depuis le fichier.
    void panneDisqueVenteHorsLigne()
    {
        tableDesPannesDisque([](MondeDisque &m) {
            if (!m.ecriture.ecrireHorsLigne(QStringLiteral("POST"), QStringLiteral("/officine/ventes"),
                                            MondeDisque::venteEspeces(2), QStringLiteral("cle-vente")))
                throw std::runtime_error("aucun applicateur");
        });
    }

    // La vente hors ligne, disque en panne passagère à sa n-ième écriture ou synchronisation
    // (y compris celle du WAL au COMMIT), puis le poste coupé net (fichiers copiés tels quels,
    // sans fermeture propre) : rouverte, la base a la vente si et seulement si l'appel a
    // réussi. Jamais « impossible » pour une vente qui partira, jamais de perte silencieuse.
    void venteHorsLigneApresCoupure()
    {
        const QJsonObject vente = MondeDisque::venteEspeces(2);
        auto cles = [](BaseLocale &b) {
            QStringList c;
            for (const QJsonObject &o : b.tous(Magasin::Outbox))
                c << QJsonDocument(o).toJson(QJsonDocument::Compact);
            return c.join('\n').count(QStringLiteral("cle-vente"));
        };
        int ecritures = 0;
        {
            QTemporaryDir d;
            MondeDisque m(d.filePath(QStringLiteral("b.sqlite")));
            QVERIFY(m.preparer());
            const int depart = ecrituresDisque();
            QVERIFY(m.ecriture.ecrireHorsLigne(QStringLiteral("POST"), QStringLiteral("/officine/ventes"), vente,
                                               QStringLiteral("cle-vente")));
            ecritures = ecrituresDisque() - depart;
        }
        for (int rang = 1; rang <= ecritures; ++rang) {
            QTemporaryDir d, coupe;
            const QString fichier = d.filePath(QStringLiteral("b.sqlite"));
            MondeDisque m(fichier);
            QVERIFY(m.preparer());
            echouerUneEcritureDisque(rang);
            bool leve = false;
            try {
                m.ecriture.ecrireHorsLigne(QStringLiteral("POST"), QStringLiteral("/officine/ventes"), vente,
                                           QStringLiteral("cle-vente"));
            } catch (const ErreurStockage &) {
                leve = true;
            }
            echouerEcritureDisque(0);
            QCOMPARE(cles(*m.base), leve ? 0 : 1);
            // Coupure : la base et son journal tels qu'ils sont sur le disque à cet instant.
            for (const QString &suffixe : {QString(), QStringLiteral("-wal")})
                if (QFile::exists(fichier + suffixe))
                    QVERIFY(QFile::copy(fichier + suffixe, coupe.filePath(QStringLiteral("b.sqlite")) + suffixe));
            auto relue = BaseLocale::ouvrirFichier(coupe.filePath(QStringLiteral("b.sqlite")));
            QVERIFY2(cles(*relue) == (leve ? 0 : 1),
                     qPrintable(QStringLiteral("écriture %1 : vente %2 annoncée, %3 après la coupure")
                                    .arg(rang)
                                    .arg(leve ? "refusée" : "enregistrée")
                                    .arg(cles(*relue))));
        }
    }

    void panneDisqueRejeu()
    {
        tableDesPannesDisque([](MondeDisque &m) {
            const BilanRejeu b = attendre(m.outbox.rejouerOutbox());
            if (b.envoyees != 1)
                throw std::runtime_error("rejeu incomplet");
        });
    }

    void panneDisqueCache()
    {
        tableDesPannesDisque([](MondeDisque &m) {
            QJsonArray catalogue;
            for (int i = 0; i < 200; ++i)
                catalogue.append(QJsonObject{{"id", QStringLiteral("p%1").arg(i)}, {"libelle", QString(80, QLatin1Char('x'))},
                                             {"prix", "1000"}, {"stock", i}, {"statut", "ACTIF"}});
            m.cache.ecrire(QStringLiteral("/pharmacies/me/catalogue"), catalogue);
        });
    }

private:
    static QByteArray instantane(BaseLocale &base)
    {
        QByteArray t;
        for (Magasin m : {Magasin::Cache, Magasin::Outbox, Magasin::Echecs, Magasin::Meta})
            for (const QJsonObject &o : base.tous(m))
                t += QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
        return t;
    }

    template <class Agir>
    void tableDesPannesDisque(Agir agir)
    {
        int ecritures = 0;
        {
            QTemporaryDir d;
            MondeDisque m(d.filePath(QStringLiteral("b.sqlite")));
            QVERIFY(m.preparer());
            const int depart = ecrituresDisque();
            agir(m);
            ecritures = ecrituresDisque() - depart;
        }
        QVERIFY2(ecritures >= 2, qPrintable(QString::number(ecritures)));
        int levees = 0;
        for (int rang = 1; rang <= ecritures; ++rang) {
            QTemporaryDir d;
            const QString fichier = d.filePath(QStringLiteral("b.sqlite"));
            QByteArray avant;
            QByteArray pendant;
            bool leve = false;
            {
                MondeDisque m(fichier);
                QVERIFY(m.preparer());
                avant = instantane(*m.base);
                echouerEcritureDisque(rang);
                try {
                    agir(m);
                } catch (const ErreurStockage &) {
                    leve = true;
                }
                echouerEcritureDisque(0);
                QVERIFY(!m.base->enTransaction());
                // La file et le cache se relisent aussitôt, sur la même connexion.
                pendant = instantane(*m.base);
                if (leve) {
                    ++levees;
                    QVERIFY2(pendant == avant, qPrintable(QStringLiteral("écriture disque %1 : état changé").arg(rang)));
                } else {
                    QVERIFY2(pendant != avant, qPrintable(QStringLiteral("écriture disque %1 : rien fait, rien dit").arg(rang)));
                }
            }
            // Rouverte depuis le fichier : le même état, rien d'à moitié.
            auto relue = BaseLocale::ouvrirFichier(fichier);
            QVERIFY2(instantane(*relue) == pendant, qPrintable(QStringLiteral("écriture disque %1 : fichier incohérent").arg(rang)));
        }
        QVERIFY(levees > 0);
    }
};

QTEST_GUILESS_MAIN(TestFiabilitePannesDisque)
#include "test_fiabilite_pannes_disque.moc"
