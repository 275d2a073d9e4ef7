// Rejeu de 1 000 ventes en file face au vrai serveur de démonstration (processus à part,
// base SQLite sur disque), comparé au débit séquentiel brut du même serveur mesuré dans
// la même exécution par un client minimal (mêmes en-têtes, même corps).
#include "serveur_demo_processus.h"

#include "core/agent.h"
#include "core/horodatage.h"
#include "core/outbox/identifiants.h"
#include "core/outbox/outbox.h"
#include "core/storage/base_locale.h"
#include "core/storage/coffre_secrets.h"
#include "core/storage/parametres.h"
#include "core/storage/proprietaire.h"
#include "core/texte_json.h"
#include "core/transport/adresse_serveur.h"
#include "core/transport/connectivite.h"
#include "core/transport/jetons.h"
#include "core/transport/transport.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace cerulia;
using namespace Qt::StringLiterals;

namespace {

constexpr int nombreVentes = 1000;
constexpr int tours = 5;
constexpr int chauffe = 50;

// Compte de démonstration : passé au serveur en option, pour ne dépendre d'aucun défaut.
const QString telephoneDemo = u"+224620000001"_s;
const QString motDePasseDemo = u"demo1234"_s;

// Ce que la connexion et le catalogue donnent au banc.
struct Session
{
    QString adresse; // se termine par « /api »
    QString acces;
    QString renouvellement;
    QString utilisateur;
    QString produit;
    QString effectueLe;
};

struct Reponse
{
    int status = 0;
    QByteArray corps;
};

double ms(qint64 ns)
{
    return double(ns) / 1e6;
}

QNetworkRequest requeteJson(const QString &url, const QString &jeton)
{
    QNetworkRequest requete{QUrl(url)};
    requete.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    requete.setHeader(QNetworkRequest::UserAgentHeader, userAgentCerulia());
    if (!jeton.isEmpty())
        requete.setRawHeader("Authorization", "Bearer " + jeton.toUtf8());
    requete.setTransferTimeout(delaiStandard);
    return requete;
}

QCoro::Task<Reponse> echanger(QNetworkAccessManager &reseau, QNetworkRequest requete, QByteArray methode,
                              std::optional<QByteArray> corps)
{
    QNetworkReply *reponse = corps ? reseau.sendCustomRequest(requete, methode, *corps)
                                   : reseau.sendCustomRequest(requete, methode);
    co_await reponse;
    Reponse r{reponse->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reponse->readAll()};
    reponse->deleteLater();
    co_return r;
}

// Même vente des deux côtés : un produit réel du catalogue, datée hors ligne.
QJsonObject corpsVente(const Session &s, int i)
{
    return QJsonObject{
        {u"lignes"_s, QJsonArray{QJsonObject{{u"medicamentId"_s, s.produit}, {u"quantite"_s, 1 + i % 3}}}},
        {u"modePaiement"_s, u"ESPECES"_s},
        {u"effectueLe"_s, s.effectueLe},
    };
}

// Connexion une fois, puis un produit actif du catalogue.
QCoro::Task<Session> ouvrirSession(QNetworkAccessManager &reseau, QString adresse)
{
    Session s;
    s.adresse = adresse;
    const QByteArray identifiants =
        texteJson(QJsonObject{{u"identifiant"_s, telephoneDemo}, {u"password"_s, motDePasseDemo}});
    // g++ 12 : pas de temporaire non trivial dans l'expression d'un co_await.
    QCoro::Task<Reponse> tacheConnexion =
        echanger(reseau, requeteJson(adresse + u"/auth/login"_s, {}), QByteArrayLiteral("POST"), identifiants);
    const Reponse connexion = co_await tacheConnexion;
    if (connexion.status != 200)
        throw std::runtime_error("connexion refusée par le serveur (statut " + std::to_string(connexion.status) + ")");
    const QJsonObject paire = QJsonDocument::fromJson(connexion.corps).object();
    s.acces = paire.value(u"accessToken"_s).toString();
    s.renouvellement = paire.value(u"refreshToken"_s).toString();
    s.utilisateur = paire.value(u"user"_s).toObject().value(u"id"_s).toString();
    if (s.acces.isEmpty() || s.utilisateur.isEmpty())
        throw std::runtime_error("réponse de connexion sans jeton ni utilisateur");

    QCoro::Task<Reponse> tacheCatalogue =
        echanger(reseau, requeteJson(adresse + u"/pharmacies/me/catalogue"_s, s.acces), QByteArrayLiteral("GET"),
                 std::nullopt);
    const Reponse catalogue = co_await tacheCatalogue;
    if (catalogue.status != 200)
        throw std::runtime_error("catalogue illisible (statut " + std::to_string(catalogue.status) + ")");
    for (const QJsonValue &p : QJsonDocument::fromJson(catalogue.corps).array()) {
        const QJsonObject produit = p.toObject();
        if (produit.value(u"statut"_s).toString() == u"ACTIF"_s && produit.value(u"id"_s).isString()) {
            s.produit = produit.value(u"id"_s).toString();
            break;
        }
    }
    if (s.produit.isEmpty())
        throw std::runtime_error("aucun produit actif dans le catalogue de démonstration");
    // Une heure plus tôt : la vente a eu lieu au comptoir pendant la coupure.
    s.effectueLe = horodatageIso(QDateTime::currentDateTimeUtc().addSecs(-3600));
    co_return s;
}

// Référence : requêtes séquentielles nues, sans file ni base, l'une après l'autre.
QCoro::Task<qint64> tempsBrut(QNetworkAccessManager &reseau, const Session &s, int n)
{
    const QString url = s.adresse + u"/officine/ventes"_s;
    QElapsedTimer chrono;
    chrono.start();
    for (int i = 0; i < n; ++i) {
        QNetworkRequest requete = requeteJson(url, s.acces);
        requete.setRawHeader("Idempotency-Key", nouvelUuid().toUtf8());
        requete.setRawHeader("X-Hors-Ligne", "1");
        const QByteArray corps = texteJson(corpsVente(s, i));
        QNetworkReply *envoi = reseau.post(requete, corps);
        QNetworkReply *reponse = co_await envoi;
        const int status = reponse->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        reponse->readAll();
        reponse->deleteLater();
        if (status != 201)
            throw std::runtime_error("vente refusée par le serveur (statut " + std::to_string(status) + ")");
    }
    co_return chrono.nsecsElapsed();
}

// Le client câblé comme par le cœur ; il vit toute la mesure, comme une session.
struct Client
{
    explicit Client(const Session &s)
        : adresse(parametres, s.adresse), transport(adresse, jetons, connectivite)
    {
        proprietaire.definirProprietaire(s.utilisateur);
        jetons.set(s.acces, s.renouvellement);
    }

    ParametresMemoire parametres;
    Proprietaire proprietaire{parametres};
    Connectivite connectivite;
    CoffreMemoire coffre;
    Jetons jetons{coffre, parametres};
    AdresseServeur adresse;
    Transport transport;
};

struct MesureRejeu
{
    qint64 ns = 0; // la passe entière
    qint64 nsEnvoi = 0; // dans l'envoyeur (passe chronométrée seulement)
};

// Envoyeur standard, chronométré : le reste de la passe est la tenue de la file.
QCoro::Task<ReponseBrute> envoiChronometre(Envoyeur envoyeur, Operation operation, std::shared_ptr<qint64> cumul)
{
    QElapsedTimer chrono;
    chrono.start();
    QCoro::Task<ReponseBrute> envoi = envoyeur(std::move(operation));
    ReponseBrute r = co_await envoi;
    *cumul += chrono.nsecsElapsed();
    co_return r;
}

// Mesure : la file durable (fichier SQLite neuf) vidée par une passe de rejouerOutbox.
// Sans dossier, la base est en mémoire : pour le détail seulement, jamais pour le rapport.
QCoro::Task<MesureRejeu> tempsRejeu(Client &client, const Session &s, QString dossier, int n, bool chronometrerEnvoi)
{
    auto base = dossier.isEmpty() ? BaseLocale::enMemoire()
                                  : BaseLocale::ouvrirFichier(dossier + u"/cerulia-local.sqlite"_s);
    Outbox outbox(*base, client.proprietaire, client.connectivite);
    // Comme dans le cœur : chaque opération vérifie que sa session est toujours la même.
    outbox.suivreSession(client.jetons);
    const Envoyeur standard = envoyeurTransport(client.transport);
    auto cumulEnvoi = std::make_shared<qint64>(0);
    if (chronometrerEnvoi)
        outbox.definirEnvoyeur([standard, cumulEnvoi](Operation op) {
            return envoiChronometre(standard, std::move(op), cumulEnvoi);
        });
    else
        outbox.definirEnvoyeur(standard);

    for (int i = 0; i < n; ++i) {
        Operation op;
        op.cle = nouvelUuid();
        op.methode = u"POST"_s;
        op.chemin = u"/officine/ventes"_s;
        op.corps = corpsVente(s, i);
        op.creeLe = s.effectueLe;
        outbox.mettreEnFile(op);
    }

    QElapsedTimer chrono;
    chrono.start();
    const BilanRejeu bilan = co_await outbox.rejouerOutbox();
    const qint64 ns = chrono.nsecsElapsed();
    if (bilan.envoyees != n || bilan.echecs != 0 || bilan.restantes != 0 || bilan.interrompue) {
        for (const Refus &r : outbox.operationsRefusees().mid(0, 3))
            std::fprintf(stderr, "refus %d : %s\n", r.statut, r.message.toUtf8().constData());
        throw std::runtime_error("rejeu incomplet : " + std::to_string(bilan.envoyees) + " envoyées, "
                                 + std::to_string(bilan.echecs) + " refusées, " + std::to_string(bilan.restantes)
                                 + " restantes");
    }
    co_return MesureRejeu{ns, *cumulEnvoi};
}

// Pour lire le résultat : ce que coûtent, hors réseau, la lecture initiale de la file
// et une suppression durable (une transaction avec synchronous=FULL) par opération.
struct CoutsFile
{
    double msLectureFile = 0; // une fois par passe
    double msSuppression = 0; // par opération
};

CoutsFile coutsFile(Client &client, const Session &s, const QString &dossier, int n)
{
    auto base = BaseLocale::ouvrirFichier(dossier + u"/mesure.sqlite"_s);
    Outbox outbox(*base, client.proprietaire, client.connectivite);
    QStringList ids;
    for (int i = 0; i < n; ++i) {
        Operation op;
        op.cle = nouvelUuid();
        op.methode = u"POST"_s;
        op.chemin = u"/officine/ventes"_s;
        op.corps = corpsVente(s, i);
        ids << outbox.mettreEnFile(op).id;
    }
    CoutsFile c;
    QElapsedTimer chrono;
    chrono.start();
    if (outbox.operationsEnAttente().size() != n)
        throw std::runtime_error("file de mesure incomplète");
    c.msLectureFile = ms(chrono.nsecsElapsed());
    chrono.restart();
    for (const QString &id : ids)
        base->transaction([&] { base->supprimer(Magasin::Outbox, id); });
    c.msSuppression = ms(chrono.nsecsElapsed()) / n;
    return c;
}

template <class T>
T mediane(std::vector<T> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

QCoro::Task<int> banc(QString adresse)
{
    QNetworkAccessManager reseau;
    QCoro::Task<Session> ouverture = ouvrirSession(reseau, adresse);
    const Session s = co_await ouverture;
    Client client(s);

    // Chauffe des deux côtés : connexions ouvertes, caches de pages du serveur remplis.
    {
        QTemporaryDir dossier;
        const QString chemin = dossier.path();
        co_await tempsBrut(reseau, s, chauffe);
        co_await tempsRejeu(client, s, chemin, chauffe, false);
    }

    std::vector<qint64> bruts;
    std::vector<qint64> rejeux;
    std::vector<double> rapports;
    for (int t = 0; t < tours; ++t) {
        // Ordre alterné : la base du serveur grossit, aucun côté ne passe toujours après l'autre.
        QTemporaryDir dossier;
        const QString chemin = dossier.path();
        qint64 brut = 0;
        MesureRejeu rejeu;
        if (t % 2 == 0) {
            brut = co_await tempsBrut(reseau, s, nombreVentes);
            rejeu = co_await tempsRejeu(client, s, chemin, nombreVentes, false);
        } else {
            rejeu = co_await tempsRejeu(client, s, chemin, nombreVentes, false);
            brut = co_await tempsBrut(reseau, s, nombreVentes);
        }
        bruts.push_back(brut);
        rejeux.push_back(rejeu.ns);
        rapports.push_back(double(brut) / double(rejeu.ns));
        std::printf("tour %d : client minimal %.0f ms (%.0f req/s), rejeu %.0f ms (%.0f op/s), rapport %.2f\n", t + 1,
                    ms(brut), nombreVentes * 1e9 / double(brut), ms(rejeu.ns), nombreVentes * 1e9 / double(rejeu.ns),
                    rapports.back());
        std::fflush(stdout);
    }

    // Passe chronométrée à part, pour le détail (hors du rapport).
    QTemporaryDir dossier;
    const QString chemin = dossier.path();
    const qint64 brutDetail = co_await tempsBrut(reseau, s, nombreVentes);
    const MesureRejeu detail = co_await tempsRejeu(client, s, chemin, nombreVentes, true);
    const MesureRejeu detailMemoire = co_await tempsRejeu(client, s, QString(), nombreVentes, true);
    const CoutsFile couts = coutsFile(client, s, chemin, nombreVentes);
    co_await client.jetons.attendreEnregistrement();

    const double n = nombreVentes;
    const double msEnvoi = ms(detail.nsEnvoi) / n;
    const double msRejeu = ms(detail.ns) / n;
    const double msBrut = ms(brutDetail) / n;
    std::printf("détail par opération (passe chronométrée, %d ventes) :\n", nombreVentes);
    std::printf("  client minimal, une requête         %.3f ms\n", msBrut);
    std::printf("  rejeu, une opération                %.3f ms\n", msRejeu);
    std::printf("    dont envoi par le Transport       %.3f ms (%+.3f ms face au client minimal)\n", msEnvoi,
                msEnvoi - msBrut);
    std::printf("    dont tenue de la file             %.3f ms\n", msRejeu - msEnvoi);
    std::printf("      suppression durable seule       %.3f ms\n", couts.msSuppression);
    std::printf("      lecture initiale de la file     %.3f ms (%.1f ms pour la passe)\n", couts.msLectureFile / n,
                couts.msLectureFile);
    std::printf("  même rejeu, file en mémoire         %.3f ms (envoi %.3f ms, tenue de la file %.3f ms)\n",
                ms(detailMemoire.ns) / n, ms(detailMemoire.nsEnvoi) / n,
                ms(detailMemoire.ns - detailMemoire.nsEnvoi) / n);
    std::printf("médianes sur %d tours : client minimal %.0f ms, rejeu %.0f ms (rapport des médianes %.2f)\n", tours,
                ms(mediane(bruts)), ms(mediane(rejeux)), double(mediane(bruts)) / double(mediane(rejeux)));
    // Le rapport retenu est la médiane des rapports de chaque tour : les deux mesures d'un
    // tour se suivent, la charge de la machine pèse donc autant sur l'une que sur l'autre.
    std::printf("rejeu_outbox: ratio=%.2f cible>=0.8\n", mediane(rapports));
    co_return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dossierServeur;
    outils::ServeurDemo serveur(QStringLiteral(CERULIA_SERVEUR_DEMO),
                                    dossierServeur.filePath(QStringLiteral("serveur-demo.sqlite")),
                                    {QStringLiteral("--donnees-demo"), QStringLiteral("--hachage-leger"),
                                     QStringLiteral("--telephone-demo"), telephoneDemo,
                                     QStringLiteral("--mot-de-passe-demo"), motDePasseDemo,
                                     QStringLiteral("--duree-acces"), QStringLiteral("3600")});
    if (!dossierServeur.isValid() || !serveur.lancer()) {
        std::fprintf(stderr, "banc_rejeu : serveur de démonstration introuvable ou muet (%s)\n%s", CERULIA_SERVEUR_DEMO,
                     serveur.journal().constData());
        return 1;
    }

    int code = 1;
    auto principal = [&]() -> QCoro::Task<void> {
        try {
            code = co_await banc(serveur.adresseApi());
        } catch (const std::exception &e) {
            std::fprintf(stderr, "banc_rejeu : %s\n%s", e.what(), serveur.journal().constData());
            code = 1;
        }
        QCoreApplication::exit(code);
    };
    principal();
    app.exec();
    serveur.arreter();
    return code;
}
