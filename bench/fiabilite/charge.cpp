/*
 * Measures how a server on disk bears many clients selling at once, and counts recorded sales that
 * were lost or duplicated. campagneCharge stocks a few products, then calls passe twice: for one
 * client as the reference, then for the crowd, with offline periods and a restart. Within passe,
 * coroutines sell on one event loop, report through counters in their Session, and replay their
 * queues before the time is taken. Recorded sales are then compared with the rows added to the
 * server's table, and speed is given as ratios between the two passes. One deadline covers both.
 */
#include "charge.h"

#include "serveur_disque.h"

#include "core/api/api.h"
#include "core/api/enregistrements.h"
#include "core/outbox/outbox.h"
#include "core/session/auth_provider.h"
#include "core/session/coeur.h"
#include "core/session/offline_provider.h"
#include "core/storage/base_locale.h"
#include "core/storage/coffre_secrets.h"
#include "core/storage/parametres.h"
#include "core/temps.h"
#include "serveur_lance.h"
#include "support/attente.h"
#include "support/info_reseau_factice.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QJsonArray>

#include <algorithm>
#include <memory>
#include <vector>

namespace cerulia::tests {

namespace {

const QString telephone = QStringLiteral("+224620000001");
const QString motDePasse = QStringLiteral("demo1234");

// coeur receives raw pointers to the members above it, so it is declared after them and thus
// destroyed before them. A Session must also keep its address, which is why passe holds each
// through a unique_ptr.
struct Session
{
    ParametresMemoire parametres;
    std::unique_ptr<BaseLocale> base = BaseLocale::enMemoire();
    CoffreMemoire coffre;
    TempsSysteme temps;
    InfoReseauFactice info{true};
    std::unique_ptr<Coeur> coeur;
    int enregistrees = 0; // ventes que la page aurait affichées comme faites
    int refusees = 0;
    bool finie = false;
    QString erreur;
};

template <class F>
bool attendreQue(F condition, const QDeadlineTimer &limite)
{
    while (!condition()) {
        if (limite.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Sales follow one another within a session. s and durees are references and must outlive the
// coroutine; produits is copied into its frame and must not be empty, because of the modulo.
QCoro::Task<void> vendre(Session &s, QStringList produits, int n, bool partHorsLigne, std::vector<double> &durees)
{
    // With n at 200 and partHorsLigne set, sales 50 to 99 are made offline and the last hundred
    // online again.
    for (int i = 0; i < n; ++i) {
        // Une session sur cinq vend une partie de ses ventes hors ligne, comme un poste coupé.
        if (partHorsLigne)
            s.coeur->synchro().forcerHorsLigne(i >= n / 4 && i < n / 2);
        const QJsonObject corps{{"lignes", QJsonArray{QJsonObject{{"medicamentId", produits.at(i % produits.size())},
                                                                  {"quantite", 1}}}},
                                {"modePaiement", "ESPECES"}};
        QElapsedTimer t;
        t.start();
        try {
            const Vente v = co_await s.coeur->api().creerVente(corps);
            if (!v.id.isEmpty())
                ++s.enregistrees;
        } catch (const std::exception &e) {
            ++s.refusees;
            if (s.erreur.isEmpty())
                s.erreur = QString::fromUtf8(e.what());
        }
        // Refused sales are timed too, so the list holds one duration per attempt, which
        // campagneCharge uses as its count of tries.
        durees.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    if (partHorsLigne)
        s.coeur->synchro().forcerHorsLigne(false);
    s.finie = true;
}

// Sets finie even if sales remain after 20 passes or at the deadline; passe checks the queue
// itself afterwards.
QCoro::Task<void> vider(Session &s, QDeadlineTimer limite)
{
    for (int passe = 0; passe < 20 && s.coeur->outbox().nombreEnAttente() > 0 && !limite.hasExpired(); ++passe) {
        try {
            co_await s.coeur->outbox().rejouerOutbox();
        } catch (const std::exception &) {
            // Passe interrompue (serveur encore en route) : la suivante reprend.
        }
    }
    s.finie = true;
}

struct Mesure
{
    int enregistrees = 0;
    int refusees = 0;
    double secondes = 0;
    std::vector<double> durees;
    QString erreur;
    bool fini = false;
};

double centile99(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    // With 200 durations the index is 198, the 199th in order; the bound keeps the index inside
    // the list.
    return v[std::min(v.size() - 1, size_t(double(v.size()) * 0.99))];
}

// n sessions vendent en même temps ; redemarrer : le serveur est relancé au milieu.
Mesure passe(ServeurDisque &serveur, const QStringList &produits, int n, int ventes, bool melange, bool redemarrer,
             const QDeadlineTimer &limite)
{
    Mesure m;
    std::vector<std::unique_ptr<Session>> sessions;
    for (int i = 0; i < n; ++i) {
        auto s = std::make_unique<Session>();
        ConfigurationCoeur c;
        c.parametres = &s->parametres;
        c.base = s->base.get();
        c.coffre = &s->coffre;
        c.temps = &s->temps;
        c.infoReseau = &s->info;
        c.adresseDefaut = serveur.api();
        s->coeur = attendre(Coeur::creer(c));
        attendre(s->coeur->session().login(telephone, motDePasse));
        sessions.push_back(std::move(s));
    }
    // Started after all the logins, so opening the sessions does not weigh on the throughput.
    QElapsedTimer chrono;
    chrono.start();
    std::vector<QCoro::Task<void>> taches;
    for (int i = 0; i < n; ++i)
        taches.push_back(vendre(*sessions[size_t(i)], produits, ventes, melange && i % 5 == 0, m.durees));
    const auto total = [&] {
        int t = 0;
        for (const auto &s : sessions)
            t += s->enregistrees + s->refusees;
        return t;
    };
    if (redemarrer) {
        attendreQue([&] { return total() >= n * ventes / 2; }, limite);
        // The sessions keep the address they were given at creation, so the port is noted before
        // the stop and reused for the restart.
        const quint16 port = serveur.port();
        serveur.arreter();
        // Events keep running during the pause, so the sessions go on selling with no server. With
        // 50 sessions of 200 sales, the stop comes at about 5000 outcomes.
        QDeadlineTimer pause(800);
        attendreQue([&] { return pause.hasExpired(); }, limite);
        if (!serveur.demarrer(port))
            m.erreur = QStringLiteral("serveur non relancé");
    }
    m.fini = attendreQue([&] { return std::all_of(sessions.begin(), sessions.end(), [](const auto &s) { return s->finie; }); },
                         limite);
    // Les files se vident : rejeu explicite de chaque session, toutes en même temps, comme
    // « Synchroniser » sur chaque poste.
    std::vector<QCoro::Task<void>> rejeux;
    for (auto &s : sessions) {
        // Must come before vider, which may finish and set it to true during the call when the
        // queue is empty.
        s->finie = false;
        rejeux.push_back(vider(*s, limite));
    }
    attendreQue([&] { return std::all_of(sessions.begin(), sessions.end(), [](const auto &s) { return s->finie; }); },
                limite);
    // Taken after the replay, so the throughput includes the time needed to send the queued sales.
    m.secondes = double(chrono.nsecsElapsed()) / 1e9;
    for (auto &s : sessions) {
        m.enregistrees += s->enregistrees;
        m.refusees += s->refusees;
        if (m.erreur.isEmpty() && !s->erreur.isEmpty())
            m.erreur = s->erreur;
        // A leftover here replaces any earlier error, and also reveals a replay cut short by the
        // deadline, since the result of that wait is not kept.
        if (s->coeur->outbox().nombreEnAttente() > 0 || !s->coeur->outbox().operationsRefusees().isEmpty())
            m.erreur = QStringLiteral("file non vide ou refus après rejeu");
    }
    for (auto &s : sessions)
        s->coeur.reset();
    return m;
}

} // namespace

BilanCharge campagneCharge(const ReglageCharge &r)
{
    BilanCharge b;
    const QString base = r.dossier + QStringLiteral("/serveur.sqlite");
    ServeurDisque serveur(base, {QStringLiteral("--donnees-demo")});
    if (!serveur.demarrer()) {
        b.fautes.detail = QStringLiteral("serveur non démarré");
        return b;
    }
    QDeadlineTimer limite(qint64(r.dureeMaxS) * 1000);
    // Des produits au stock large : aucune vente en ligne n'est refusée pour le stock.
    ClientApi admin(serveur.api());
    admin.connecter(telephone, motDePasse);
    QStringList produits;
    for (const QJsonValue &p : admin.lire(QStringLiteral("/pharmacies/me/catalogue")).json().toArray()) {
        if (p[QStringLiteral("statut")].toString() != QLatin1String("ACTIF") || p[QStringLiteral("necessiteOrdonnance")].toBool())
            continue;
        const QString id = p[QStringLiteral("id")].toString();
        // With the default settings, 51 sessions sell 200 times over eight products, 25 of each
        // per session, so 1275 units of each: far below this quantity.
        admin.envoyer("POST", QStringLiteral("/officine/stock/reception"),
                      QJsonObject{{"medicamentId", id}, {"quantite", 1000000}, {"numeroLot", "CHARGE"},
                                  {"datePeremption", "2099-12-31"}});
        produits << id;
        if (produits.size() == 8)
            break;
    }
    // Rows already in the table are subtracted later, so the comparison covers just the two
    // passes.
    const qint64 avant = lignesTable(base, QStringLiteral("ventes"));

    // Référence : un client seul, même serveur, même passe.
    const Mesure seul = passe(serveur, produits, 1, r.ventesParSession, false, false, limite);
    const Mesure charge = passe(serveur, produits, r.sessions, r.ventesParSession, true, true, limite);

    const qint64 serveurVentes = lignesTable(base, QStringLiteral("ventes")) - avant;
    const qint64 enregistrees = seul.enregistrees + charge.enregistrees;
    b.fautes.essais = int(seul.durees.size() + charge.durees.size());
    b.fautes.fautes = 1 + r.sessions / 5; // le redémarrage, et chaque session passée hors ligne
    // With 10200 sales recorded and 10198 new rows, 2 are lost and none doubled; the reverse gives
    // 2 doubled.
    b.fautes.perdues = int(qMax<qint64>(0, enregistrees - serveurVentes));
    b.fautes.doublees = int(qMax<qint64>(0, serveurVentes - enregistrees));
    if (!charge.fini || !seul.fini)
        b.fautes.detail = QStringLiteral("délai dépassé");
    else if (!charge.erreur.isEmpty() || !seul.erreur.isEmpty())
        b.fautes.detail = charge.erreur.isEmpty() ? seul.erreur : charge.erreur;
    else if (charge.refusees + seul.refusees > 0)
        b.fautes.detail = QStringLiteral("%1 ventes refusées").arg(charge.refusees + seul.refusees);
    if (serveur.arreter() != 0)
        b.fautes.plantages = 1;

    // Example: 200 sales in 4 s alone make 50 per second, 10000 in 50 s together make 200, hence a
    // ratio of 4. A reference of zero gives a ratio of 0 instead of a division by zero.
    const double debitSeul = seul.secondes > 0 ? seul.enregistrees / seul.secondes : 0;
    const double debit = charge.secondes > 0 ? charge.enregistrees / charge.secondes : 0;
    const double p99Seul = centile99(seul.durees);
    b.rapportDebit = debitSeul > 0 ? debit / debitSeul : 0;
    b.rapportP99 = p99Seul > 0 ? centile99(charge.durees) / p99Seul : 0;
    return b;
}

} // namespace cerulia::tests
