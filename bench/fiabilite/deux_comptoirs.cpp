/*
 * Plays two sales counters that both sell the last unit of a product while the server is down,
 * then checks what the server holds once both have replayed. Each round sets a stock to 1, stops
 * the server, sells once at each counter, restarts the server on the same database and waits for
 * both queues to empty. The two sales must then appear in the journal and in the stock movements,
 * and the product must be reported as oversold.
 */
#include "deux_comptoirs.h"

#include "serveur_demo_processus.h"

#include "core/api/api.h"
#include "core/outbox/outbox.h"
#include "core/session/auth_provider.h"
#include "core/session/coeur.h"
#include "core/session/offline_provider.h"
#include "support/attente.h"
#include "support/serveur_demo_e2e.h"
#include "support/socle_coeur.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include <memory>

namespace cerulia::tests {

namespace {

const QString telephone = QStringLiteral("+224620000044");
const QString motDePasse = QStringLiteral("fiabilite-comptoirs");

// Un poste du montage des tests de bout en bout, son cœur monté dès sa création.
struct Poste : PosteDemo
{
    Poste(const QString &fichier, const QString &adresse) : PosteDemo(fichier)
    {
        coeur = attendre(Coeur::creer(configuration(adresse)));
    }
    // Gives -1 for a product absent from the catalogue, a value that fails both the check for 1
    // and the check for 0 made in a round.
    int stock(const QString &id)
    {
        for (const Medicament &m : attendre(coeur->api().catalogue()))
            if (m.id == id)
                return m.stock;
        return -1;
    }
};

// Sale movements carry negative quantities: a sale of one unit, recorded as -1, adds 1 here.
int sortiesDeVente(Api &api, const QString &id)
{
    int n = 0;
    for (const QJsonValue &m : attendre(api.mouvements()).toArray())
        if (m[QLatin1String("medicament")][QLatin1String("id")].toString() == id
            && m[QLatin1String("type")].toString() == QLatin1String("VENTE"))
            n += int(-m[QLatin1String("quantite")].toInteger());
    return n;
}

} // namespace

BilanFautes campagneDeuxComptoirs(const QString &dossier, const QString &serveurDemo, int tours)
{
    BilanFautes b;
    outils::ServeurDemo serveur(serveurDemo, QDir(dossier).filePath(QStringLiteral("serveur.sqlite")),
                                optionsServeurDemo(telephone, motDePasse));
    if (!serveur.lancer()) {
        b.detail = QStringLiteral("serveur de démonstration impossible à lancer");
        return b;
    }
    Poste a(QDir(dossier).filePath(QStringLiteral("a.sqlite")), serveur.adresseApi());
    Poste c(QDir(dossier).filePath(QStringLiteral("b.sqlite")), serveur.adresseApi());
    QList<Poste *> postes{&a, &c};
    try {
        for (Poste *p : postes)
            attendre(p->coeur->session().login(telephone, motDePasse));
        QList<Medicament> vendables;
        for (const Medicament &m : attendre(a.coeur->api().catalogue()))
            if (m.stock > 1 && m.statut == QLatin1String("ACTIF") && !m.necessiteOrdonnance)
                vendables << m;
        // A round uses a fresh product, so 10 rounds asked for with 6 sellable products stop at 6.
        for (int tour = 0; tour < tours && tour < vendables.size(); ++tour) {
            const QString id = vendables[tour].id;
            attendre(a.coeur->api().ajusterStock(QJsonObject{{"medicamentId", id}, {"nouvelleQuantite", 1}}));
            for (Poste *p : postes)
                if (p->stock(id) != 1)
                    throw std::runtime_error("le stock de 1 n'est pas vu des deux postes");
            // Baseline taken before the outage, so that sales already recorded for this product
            // are not counted in the round.
            const int sortiesAvant = sortiesDeVente(a.coeur->api(), id);
            serveur.arreter();
            QStringList locales;
            for (Poste *p : postes) {
                const Vente v = attendre(p->coeur->api().creerVente(QJsonObject{
                    {"lignes", QJsonArray{QJsonObject{{"medicamentId", id}, {"quantite", 1}}}}, {"modePaiement", "ESPECES"}}));
                // The id given while the server is down, later the key to the server's own id in
                // the remap.
                locales << v.id;
                ++b.essais;
            }
            ++b.fautes;
            if (!serveur.lancer())
                throw std::runtime_error("serveur de démonstration impossible à relancer");
            for (Poste *p : postes) {
                // Moves the counter's clock forward by one polling period instead of waiting that
                // long in real time.
                p->temps.avancer(periodeSondage);
                if (!QTest::qWaitFor([p] { return p->coeur->synchro().online() && p->coeur->synchro().pending() == 0; }, 30000)
                    || !coeurAuRepos(*p->coeur, 30000))
                    throw std::runtime_error("rejeu inachevé");
                if (!p->coeur->synchro().echecs().isEmpty())
                    throw std::runtime_error("vente refusée");
            }
            // Chaque vente locale a son id serveur, présent une fois au journal du serveur.
            QStringList serveurs;
            // locales was filled in the order of postes, so index i pairs a counter with its own
            // sale.
            for (qsizetype i = 0; i < postes.size(); ++i)
                serveurs << postes[i]->coeur->outbox().lireRemap().value(locales[i]);
            int trouvees = 0;
            for (const Vente &v : attendre(a.coeur->api().ventes()))
                trouvees += serveurs.contains(v.id) ? 1 : 0;
            const int sorties = sortiesDeVente(a.coeur->api(), id) - sortiesAvant;
            // Both traces must show the two sales: 2 in the journal but 1 unit moved gives one
            // lost, while 2 and 3 give one doubled.
            b.perdues += std::max(0, 2 - std::min(trouvees, sorties));
            b.doublees += std::max(0, std::max(trouvees, sorties) - 2);
            // One unit in stock minus two sales leaves one unit owed, hence the expected unites of
            // 1.
            bool survendu = false;
            for (const AlerteSurvendu &s : attendre(a.coeur->api().alertes()).survendus)
                survendu = survendu || (s.medicamentId == id && s.unites == 1);
            if (!survendu && b.detail.isEmpty())
                b.detail = QStringLiteral("tour %1 : produit non marqué survendu").arg(tour + 1);
            for (Poste *p : postes)
                if (p->stock(id) != 0 && b.detail.isEmpty())
                    b.detail = QStringLiteral("tour %1 : un poste ne relit pas le stock du serveur").arg(tour + 1);
        }
    } catch (const std::exception &e) {
        // An exception ends the remaining rounds, and its message replaces any earlier detail.
        ++b.plantages;
        b.detail = QString::fromUtf8(e.what());
    }
    // The cores are released while the server still runs, and before the members of their Poste
    // are destroyed.
    for (Poste *p : postes)
        p->coeur.reset();
    serveur.arreter();
    return b;
}

} // namespace cerulia::tests
