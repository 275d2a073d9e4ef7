#pragma once

#include "base.h"
#include "options.h"
#include "outils.h"

#include <QAbstractHttpServer>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrlQuery>

#include <functional>
#include <vector>

namespace cerulia::demo {

// Le compte authentifié par le jeton d'accès.
struct Compte
{
    QString id;
    QString role;
    QString pharmacieId;
};

// Tout ce qu'une route voit de la requête.
struct Contexte
{
    Contexte(Base &b, const Options &o) : base(b), options(o) {}
    Base &base;
    const Options &options;
    QByteArray methode;
    QString chemin; // sous « /api », encodé
    QStringList params; // segments capturés, décodés
    QUrlQuery requete;
    QHash<QByteArray, QByteArray> entetes; // noms en minuscules
    QByteArray corpsBrut;
    QJsonObject json; // corps JSON d'une écriture
    Compte compte;
    QDateTime maintenant;
    QDateTime moment; // « effectueLe » d'un rejeu hors ligne, sinon maintenant
    bool horsLigne = false;
    QString adresseApi; // « http://127.0.0.1:<port>/api »

    const QString &pharmacie() const { return compte.pharmacieId; }
    QString momentTexte() const { return horodatage(moment); }
    QString maintenantTexte() const { return horodatage(maintenant); }
    QByteArray entete(const QByteArray &nom) const { return entetes.value(nom.toLower()); }
    QString parametre(const QString &nom) const
    {
        return requete.queryItemValue(nom, QUrl::FullyDecoded);
    }
};

enum class Acces {
    Public, // sans jeton
    Connecte, // jeton valable, tout rôle
    Officine, // jeton d'un administrateur de pharmacie
};

using Gestionnaire = std::function<Reponse(Contexte &)>;

struct Route
{
    QByteArray methode;
    QStringList segments; // « {} » capture un segment
    Acces acces;
    Gestionnaire gestionnaire;
};

class Routeur
{
public:
    void ajouter(const QByteArray &methode, const QString &motif, Acces acces, Gestionnaire g);
    // nullptr quand rien ne répond ; cheminConnu dit si une autre méthode existe.
    const Route *trouver(const QByteArray &methode, const QStringList &segments,
                         QStringList &params, bool &cheminConnu) const;
    const std::vector<Route> &routes() const { return m_routes; }

private:
    std::vector<Route> m_routes;
};

// Chaque famille de ressources déclare ses routes.
void routesAuth(Routeur &r);
void routesPharmacie(Routeur &r);
void routesCatalogue(Routeur &r);
void routesStock(Routeur &r);
void routesVentes(Routeur &r);
void routesClients(Routeur &r);
void routesCommandes(Routeur &r);
void routesRapports(Routeur &r);

class ServeurDemo : public QAbstractHttpServer
{
    Q_OBJECT
public:
    ServeurDemo(Options options, QObject *parent = nullptr);

    Base &base() { return m_base; }
    const Routeur &routeur() const { return m_routeur; }
    // Écoute sur 127.0.0.1 seulement ; renvoie le port, 0 en cas d'échec.
    quint16 ecouter();
    // Arrêt propre : plus de connexion nouvelle ; vrai quand aucune réponse n'attend plus
    // d'être écrite (requêtes en cours finies, tampons d'envoi vidés).
    void cesserEcoute();
    bool auRepos() const;

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    struct Resultat
    {
        Reponse reponse;
        bool executionNeuve = false; // écriture réellement faite (pas un rejeu)
    };
    Resultat traiter(Contexte &ctx);
    bool doitPerdre(const Contexte &ctx);
    void ecrire(const QHttpServerRequest &request, QTcpSocket *socket, const Reponse &r);

    Options m_options;
    Base m_base;
    Routeur m_routeur;
    int m_pertesRestantes = 0;
    QRegularExpression m_motifPerte;
    quint16 m_port = 0;
    int m_reponsesDifferees = 0;
};

} // namespace cerulia::demo
