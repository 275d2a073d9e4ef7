// Rejeu de 1 000 ventes en file, comparé au débit séquentiel brut du même serveur mesuré
// dans la même exécution par un client minimal (mêmes en-têtes, même corps).
#include "core/outbox/identifiants.h"
#include "core/outbox/outbox.h"
#include "core/storage/base_locale.h"
#include "core/storage/coffre_secrets.h"
#include "core/storage/parametres.h"
#include "core/storage/proprietaire.h"
#include "core/transport/adresse_serveur.h"
#include "core/transport/connectivite.h"
#include "core/transport/jetons.h"
#include "core/transport/transport.h"

#include <QCoroNetworkReply>
#include <QCoroTask>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdio>

using namespace cerulia;
using namespace Qt::StringLiterals;

namespace {

constexpr int nombreVentes = 1000;
constexpr int tours = 3;

// Serveur minimal dans son propre fil : 201 et un id pour chaque vente reçue.
class ServeurBanc : public QThread
{
public:
    quint16 port() const { return m_port.load(); }

protected:
    void run() override
    {
        QHttpServer serveur;
        int compteur = 0;
        serveur.route(u"/api/officine/ventes"_s, QHttpServerRequest::Method::Post,
                      [&compteur](const QHttpServerRequest &) {
                          return QHttpServerResponse(QJsonObject{{u"id"_s, u"srv-%1"_s.arg(++compteur)}},
                                                     QHttpServerResponder::StatusCode::Created);
                      });
        auto *tcp = new QTcpServer(&serveur);
        if (!tcp->listen(QHostAddress::LocalHost, 0)) {
            std::fprintf(stderr, "écoute impossible\n");
            return;
        }
        serveur.bind(tcp);
        m_port.store(tcp->serverPort());
        exec();
    }

private:
    std::atomic<quint16> m_port{0};
};

QJsonObject corpsVente(int i)
{
    return QJsonObject{
        {u"lignes"_s, QJsonArray{QJsonObject{{u"medicamentId"_s, u"med-%1"_s.arg(i % 50)}, {u"quantite"_s, 2}},
                                 QJsonObject{{u"medicamentId"_s, u"med-7"_s}, {u"quantite"_s, 1}}}},
        {u"modePaiement"_s, u"ESPECES"_s},
        {u"effectueLe"_s, u"2024-05-01T10:00:00.000Z"_s},
    };
}

// Débit de référence : requêtes séquentielles nues, sans file ni base.
QCoro::Task<double> debitBrut(QNetworkAccessManager &reseau, const QString &url, int n)
{
    QElapsedTimer chrono;
    chrono.start();
    for (int i = 0; i < n; ++i) {
        QNetworkRequest requete{QUrl(url)};
        requete.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        requete.setRawHeader("Authorization", "Bearer jeton-banc");
        requete.setRawHeader("Idempotency-Key", nouvelUuid().toUtf8());
        requete.setRawHeader("X-Hors-Ligne", "1");
        requete.setTransferTimeout(delaiStandard);
        QNetworkReply *reponse = co_await reseau.post(requete, QJsonDocument(corpsVente(i)).toJson(QJsonDocument::Compact));
        const int status = reponse->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        reponse->readAll();
        reponse->deleteLater();
        if (status != 201)
            throw std::runtime_error("réponse inattendue du serveur");
    }
    co_return n * 1000.0 / std::max<qint64>(1, chrono.elapsed());
}

// Débit du rejeu : la file durable (fichier SQLite) vidée par rejouerOutbox.
QCoro::Task<double> debitRejeu(const QString &adresse, const QString &dossier, int n)
{
    auto base = BaseLocale::ouvrirFichier(dossier + u"/cerulia-local.sqlite"_s);
    ParametresMemoire parametres;
    parametres.ecrire(u"pharma.apiUrl"_s, adresse);
    Proprietaire proprietaire(parametres);
    Connectivite connectivite;
    CoffreMemoire coffre;
    Jetons jetons(coffre, parametres);
    jetons.set(u"jeton-banc"_s, u"renouvellement-banc"_s);
    AdresseServeur adresseServeur(parametres);
    Transport transport(adresseServeur, jetons, connectivite);
    Outbox outbox(*base, proprietaire, connectivite);
    outbox.definirEnvoyeur(envoyeurTransport(transport));

    for (int i = 0; i < n; ++i) {
        Operation op;
        op.cle = nouvelUuid();
        op.methode = u"POST"_s;
        op.chemin = u"/officine/ventes"_s;
        op.corps = corpsVente(i);
        outbox.mettreEnFile(op);
    }

    QElapsedTimer chrono;
    chrono.start();
    const BilanRejeu bilan = co_await outbox.rejouerOutbox();
    const qint64 ms = std::max<qint64>(1, chrono.elapsed());
    if (bilan.envoyees != n || bilan.restantes != 0)
        throw std::runtime_error("rejeu incomplet");
    co_await jetons.attendreEnregistrement();
    co_return n * 1000.0 / ms;
}

// Pour lire le résultat : coût d'une suppression durable (une transaction SQLite avec
// synchronous=FULL), ce que le rejeu paie pour chaque opération acceptée.
double msParSuppressionDurable(const QString &dossier, int n)
{
    auto base = BaseLocale::ouvrirFichier(dossier + u"/mesure.sqlite"_s);
    for (int i = 0; i < n; ++i)
        base->put(Magasin::Outbox, QJsonObject{{u"id"_s, u"%1"_s.arg(i, 6, 10, QLatin1Char('0'))}});
    QElapsedTimer chrono;
    chrono.start();
    for (int i = 0; i < n; ++i)
        base->supprimer(Magasin::Outbox, u"%1"_s.arg(i, 6, 10, QLatin1Char('0')));
    return double(chrono.nsecsElapsed()) / 1e6 / n;
}

QCoro::Task<int> banc()
{
    ServeurBanc serveur;
    serveur.start();
    while (serveur.port() == 0 && serveur.isRunning())
        QThread::msleep(5);
    if (serveur.port() == 0)
        co_return 1;
    const QString adresse = u"http://127.0.0.1:%1/api"_s.arg(serveur.port());

    QNetworkAccessManager reseau;
    co_await debitBrut(reseau, adresse + u"/officine/ventes"_s, 50); // chauffe

    double meilleurBrut = 0;
    double meilleurRejeu = 0;
    for (int t = 0; t < tours; ++t) {
        QTemporaryDir dossier;
        const double brut = co_await debitBrut(reseau, adresse + u"/officine/ventes"_s, nombreVentes);
        const double rejeu = co_await debitRejeu(adresse, dossier.path(), nombreVentes);
        std::printf("tour %d : brut %.0f req/s, rejeu %.0f op/s\n", t + 1, brut, rejeu);
        meilleurBrut = std::max(meilleurBrut, brut);
        meilleurRejeu = std::max(meilleurRejeu, rejeu);
    }

    serveur.quit();
    serveur.wait();
    QTemporaryDir dossier;
    std::printf("par opération : échange %.2f ms, rejeu %.2f ms, dont suppression durable %.2f ms\n",
                1000.0 / meilleurBrut, 1000.0 / meilleurRejeu, msParSuppressionDurable(dossier.path(), 200));
    std::printf("rejeu_outbox: ratio=%.2f cible>=0.5\n", meilleurRejeu / meilleurBrut);
    co_return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int code = 1;
    auto principal = [&]() -> QCoro::Task<void> {
        try {
            code = co_await banc();
        } catch (const std::exception &e) {
            std::fprintf(stderr, "banc_rejeu : %s\n", e.what());
            code = 1;
        }
        QCoreApplication::exit(code);
    };
    principal();
    app.exec();
    return code;
}
