/*
 * Plays an online-order backend in memory, answering the client's HTTP requests from JSON members
 * that a test can read or edit between calls. The free functions build the prescription files and
 * the orders, and the struct holds the results as its starting state. Requests reach repondre,
 * which finds the order by id, changes it in place and returns JSON, so a later read shows what an
 * earlier action did. The session opens only once this state exists and closes before it is
 * destroyed.
 */
#pragma once

// Le monde des tests des commandes en ligne : le vrai cœur devant un faux serveur qui tient
// des commandes, des livreurs, un catalogue et des fichiers d'ordonnance, et applique les
// transitions comme la plateforme. Session ouverte.

#include "core/api/api.h"
#include "core/session/coeur.h"
#include "core/session/offline_provider.h"
#include "core/transport/jetons.h"
#include "core/transport/transport.h"
#include "support/monde_officine.h"
#include "ui/frame/routeur.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <functional>
#include <memory>
#include <optional>

namespace cerulia::tests {

// Un PDF de deux pages, écrit en mémoire, dont la première porte un grand aplat noir.
inline QByteArray pdfOrdonnance()
{
    QByteArray octets;
    QBuffer tampon(&octets);
    tampon.open(QIODevice::WriteOnly);
    {
        // The inner block matters: on leaving it the painter is destroyed first, then the writer,
        // which finishes the document. Before that, octets does not hold a complete PDF.
        QPdfWriter pdf(&tampon);
        pdf.setPageSize(QPageSize(QPageSize::A5));
        // At 72 dpi one unit is one point, so an A5 page is about 420 by 595 units and the 300 by
        // 200 rectangle fits.
        pdf.setResolution(72);
        QPainter p(&pdf);
        p.fillRect(QRect(20, 20, 300, 200), Qt::black);
        p.drawText(QPointF(30, 260), QStringLiteral("Amoxicilline 1 g — 3 boîtes"));
        pdf.newPage();
        p.drawText(QPointF(30, 60), QStringLiteral("Page 2"));
    }
    return octets;
}

// The dark rectangle covers 60 × 40 = 2400 of 9600 pixels, a quarter of the image. Its grey level
// is about 20, so partSombre, which counts levels below 80, would give 0.25.
inline QByteArray pngOrdonnance()
{
    QImage image(120, 80, QImage::Format_RGB32);
    image.fill(Qt::white);
    // The temporary painter dies at the end of this statement, so painting is over before the
    // image is saved.
    QPainter(&image).fillRect(10, 10, 60, 40, Qt::darkBlue);
    QByteArray octets;
    QBuffer tampon(&octets);
    tampon.open(QIODevice::WriteOnly);
    image.save(&tampon, "PNG");
    return octets;
}

// Line i has quantity 2 + i at 1500.00 each, so the total follows from the number of lines: three
// lines give quantities 2, 3, 4 and 13500.00. No line gives an empty array and "0.00".
inline QJsonObject commandeJson(const QString &id, const QString &status, int lignes,
                                const QString &mode = QStringLiteral("RETRAIT_PHARMACIE"), const QJsonObject &autres = {})
{
    QJsonArray l;
    double total = 0;
    for (int i = 0; i < lignes; ++i) {
        l.append(QJsonObject{{"id", QStringLiteral("%1-l%2").arg(id).arg(i)},
                             {"libelle", QStringLiteral("Produit %1").arg(i + 1)},
                             {"quantite", 2 + i},
                             {"prix", "1500.00"}});
        total += 1500.0 * (2 + i);
    }
    QJsonObject c{{"id", id}, {"status", status}, {"createdAt", "2025-12-18T08:05:09.000Z"}, {"lignes", l},
                  {"montantTotal", QString::number(total, 'f', 2)}, {"modeRemise", mode}};
    if (mode == QLatin1String("LIVRAISON_DOMICILE"))
        c.insert(QStringLiteral("adresse"), QStringLiteral("Rue 412, Kaloum, Conakry"));
    // Merged last, so a key in autres replaces the default of the same name, the address included.
    for (auto it = autres.begin(); it != autres.end(); ++it)
        c.insert(it.key(), it.value());
    return c;
}

struct MondeCommandes : MondeOfficine
{
    Routeur routeur{QStringLiteral("/commandes")};

    // The list route returns the orders in this sequence. "ordo" has no line and so still has to
    // be priced, while "ordo-png" already has two, worth 7500.00.
    QList<QJsonObject> commandes{
        commandeJson("routee", "EN_ATTENTE_PAIEMENT", 2, "LIVRAISON_DOMICILE",
                     {{"routageExpireAt", "2025-12-18T12:00:00.000Z"}, {"patientNom", "Mariama Bah"}}),
        commandeJson("ordo", "ORDONNANCE_A_VERIFIER", 0, "LIVRAISON_DOMICILE", {{"ordonnanceId", "o-pdf"}}),
        commandeJson("ordo-png", "ORDONNANCE_A_VERIFIER", 2, "RETRAIT_PHARMACIE", {{"ordonnanceId", "o-png"}}),
        commandeJson("prep-liv", "EN_PREPARATION", 1, "LIVRAISON_DOMICILE"),
        commandeJson("prep-ret", "EN_PREPARATION", 3, "RETRAIT_PHARMACIE"),
        commandeJson("en-liv", "EN_LIVRAISON", 1, "LIVRAISON_DOMICILE"),
        commandeJson("payee", "PAYEE", 1),
        commandeJson("prete", "PRETE_RETRAIT", 1),
        commandeJson("livree", "LIVREE", 1, "LIVRAISON_DOMICILE"),
        commandeJson("retiree", "RETIREE", 1),
        commandeJson("annulee", "ANNULEE", 1),
        commandeJson("refusee", "ORDONNANCE_REFUSEE", 0),
        commandeJson("drone", "EXPEDIEE_PAR_DRONE", 1),
    };
    // The second courier has no user object, so a reader must cope with a missing name.
    QJsonArray livreurs{QJsonObject{{"id", "l1"}, {"user", QJsonObject{{"nomComplet", "Aminata Condé"}}}},
                        QJsonObject{{"id", "l2"}}};
    // Prices are strings, with or without decimals. Status and stock vary separately: p4 is RETIRE
    // although 3 remain.
    QJsonArray catalogue{
        QJsonObject{{"id", "p1"}, {"libelle", "Amoxicilline 1 g"}, {"prix", "12000"}, {"statut", "ACTIF"}, {"stock", 40}},
        QJsonObject{{"id", "p2"}, {"libelle", "Doliprane 500 mg"}, {"prix", "2500.00"}, {"statut", "ACTIF"}, {"stock", 8}},
        QJsonObject{{"id", "p3"}, {"libelle", "Sirop toux"}, {"prix", "4500"}, {"statut", "RUPTURE"}, {"stock", 0}},
        QJsonObject{{"id", "p4"}, {"libelle", "Vitamine C"}, {"prix", "3000"}, {"statut", "RETIRE"}, {"stock", 3}},
    };
    QByteArray pdf = pdfOrdonnance();
    QByteArray png = pngOrdonnance();

    // The base receives the handler before the members above are initialised. ouvrir is called in
    // the body because repondre needs them all.
    MondeCommandes()
        : MondeOfficine([this](const RequeteRecue &r) { return repondre(r); })
    {
        ouvrir();
    }
    // Closes while the members read by repondre still exist; they are destroyed right after this
    // body, before the base.
    ~MondeCommandes() { fermer(); }

    std::optional<QString> jeton() const { return coeur->jetons().access(); }

    static ReponseScriptee refus(int status, const QString &message)
    {
        return json(status, QJsonObject{{"message", message}});
    }

    // Returns the first match, or -1. The position is valid only until an order is removed.
    qsizetype indice(const QString &id) const
    {
        for (qsizetype i = 0; i < commandes.size(); ++i)
            if (commandes[i][QLatin1String("id")].toString() == id)
                return i;
        return -1;
    }
    // An unknown id gives an empty string: value(-1) yields an empty object instead of failing.
    QString status(const QString &id) const { return commandes.value(indice(id))[QLatin1String("status")].toString(); }

    std::optional<ReponseScriptee> repondre(const RequeteRecue &r)
    {
        // The query is cut off so that the exact comparisons below still match a path with
        // parameters.
        const QString chemin = r.chemin.section(QLatin1Char('?'), 0, 0);
        const QJsonObject corps = QJsonDocument::fromJson(r.corps).object();
        const QStringList morceaux = chemin.split(QLatin1Char('/'), Qt::SkipEmptyParts); // api, commandes, id, …
        if (chemin == QLatin1String("/api/commandes") && r.methode == "GET") {
            QJsonArray liste;
            for (const QJsonObject &c : std::as_const(commandes))
                liste.append(c);
            return json(200, liste);
        }
        if (morceaux.size() >= 3 && morceaux[1] == QLatin1String("commandes")) {
            const qsizetype i = indice(morceaux[2]);
            if (i < 0)
                return refus(404, QStringLiteral("Commande introuvable."));
            if (morceaux.size() == 3 && r.methode == "GET")
                return json(200, commandes[i]);
            // value(3) is empty when the path has only three pieces, so this test needs no length
            // check.
            if (morceaux.value(3) == QLatin1String("statut")) {
                commandes[i].insert(QStringLiteral("status"), corps.value(QLatin1String("status")));
                return json(200, commandes[i]);
            }
            // The quote replaces all the lines and moves the order to awaiting payment. The
            // product id also serves as line id and label.
            if (morceaux.value(3) == QLatin1String("lignes")) {
                QJsonArray lignes;
                for (const QJsonValue &l : corps.value(QLatin1String("lignes")).toArray())
                    lignes.append(QJsonObject{{"id", l[QLatin1String("medicamentId")]},
                                              {"libelle", l[QLatin1String("medicamentId")]},
                                              {"quantite", l[QLatin1String("quantite")]},
                                              {"prix", "1000"}});
                commandes[i].insert(QStringLiteral("lignes"), lignes);
                commandes[i].insert(QStringLiteral("status"), QStringLiteral("EN_ATTENTE_PAIEMENT"));
                return json(200, commandes[i]);
            }
        }
        // Here the id is the fourth piece and the verb the fifth.
        if (morceaux.size() == 5 && morceaux[1] == QLatin1String("routage")) {
            const qsizetype i = indice(morceaux[3]);
            if (i < 0)
                return refus(404, QStringLiteral("Commande introuvable."));
            // Confirming only drops the deadline and leaves the status alone. Any other verb
            // removes the order, after which i no longer points to it; the reply therefore takes
            // the id from the path.
            if (morceaux[4] == QLatin1String("confirmer"))
                commandes[i].remove(QStringLiteral("routageExpireAt"));
            else
                commandes.removeAt(i);
            return json(200, QJsonObject{{"id", morceaux[3]}});
        }
        if (chemin == QLatin1String("/api/livreurs"))
            return json(200, livreurs);
        if (chemin == QLatin1String("/api/livraisons/assigner")) {
            const qsizetype i = indice(corps.value(QLatin1String("commandeId")).toString());
            if (i >= 0) {
                commandes[i].insert(QStringLiteral("status"), QStringLiteral("EN_LIVRAISON"));
                // The whole courier object is copied into the order, so a later read of the order
                // carries the name.
                for (const QJsonValue &l : std::as_const(livreurs))
                    if (l[QLatin1String("id")] == corps.value(QLatin1String("livreurId")))
                        commandes[i].insert(QStringLiteral("livreur"), l);
            }
            return json(201, QJsonObject{{"id", "liv-1"}});
        }
        if (chemin == QLatin1String("/api/pharmacies/me/catalogue"))
            return json(200, catalogue);
        if (chemin.startsWith(QLatin1String("/api/ordonnances/"))) {
            // The header must match the core's current token exactly. This is the only route here
            // that checks it.
            if (r.entete("Authorization") != "Bearer " + jeton().value_or(QString()).toUtf8())
                return refus(401, QStringLiteral("Jeton manquant."));
            ReponseScriptee fichier;
            // Un en-tête trompeur : le genre se lit aux premiers octets.
            fichier.entetes = {{"Content-Type", "application/octet-stream"}};
            // Every id other than "o-png" receives the PDF.
            fichier.corps = morceaux.value(2) == QLatin1String("o-png") ? png : pdf;
            return fichier;
        }
        return std::nullopt;
    }
};

} // namespace cerulia::tests
