#pragma once
// La file et son rejeu au complet face au faux serveur : base en mémoire, réglages et
// coffre en mémoire, vrai transport, envoyeur standard, horloge réglée par le test.

#include "core/outbox/identifiants.h"
#include "core/outbox/outbox.h"
#include "core/storage/base_locale.h"
#include "core/storage/cles_parametres.h"
#include "core/storage/coffre_secrets.h"
#include "core/storage/parametres.h"
#include "core/storage/proprietaire.h"
#include "core/texte_json.h"
#include "core/transport/adresse_serveur.h"
#include "core/transport/connectivite.h"
#include "core/transport/jetons.h"
#include "core/transport/transport.h"
#include "support/faux_serveur.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

namespace cerulia::tests {

// JSON écrit avec des apostrophes droites, plus lisible dans le code C++.
inline QJsonValue json(const char *texte)
{
    const auto valeur = lireJson(QByteArray(texte).replace('\'', '"'));
    Q_ASSERT_X(valeur, "json", texte);
    return valeur ? *valeur : QJsonValue();
}

inline QJsonObject corpsRecu(const RequeteRecue &r)
{
    return QJsonDocument::fromJson(r.corps).object();
}

struct MondeRejeu
{
    MondeRejeu()
    {
        parametres.ecrire(QString::fromLatin1(cles::proprietaire), QStringLiteral("u1"));
        jetons.set(QStringLiteral("a1"), QStringLiteral("r1"));
    }

    bool demarrer()
    {
        if (!serveur.demarrer())
            return false;
        adresse = std::make_unique<AdresseServeur>(parametres, serveur.adresse(QStringLiteral("/api")));
        transport = std::make_unique<Transport>(*adresse, jetons, connectivite);
        outbox.definirEnvoyeur(envoyeurTransport(*transport));
        return true;
    }

    Operation enFile(const QString &methode, const QString &chemin, const QJsonValue &corps = QJsonObject{},
                     std::optional<QString> localId = std::nullopt)
    {
        Operation op;
        op.cle = nouvelUuid();
        op.methode = methode;
        op.chemin = chemin;
        op.corps = corps;
        op.localId = localId;
        return outbox.mettreEnFile(op);
    }

    std::optional<Operation> stockee(const QString &id)
    {
        const auto lu = base->get(Magasin::Outbox, id);
        if (!lu)
            return std::nullopt;
        return Operation::depuisJson(*lu);
    }

    FauxServeur serveur;
    ParametresMemoire parametres;
    Proprietaire proprietaire{parametres};
    std::unique_ptr<BaseLocale> base = BaseLocale::enMemoire();
    QDateTime moment{QDate(2024, 3, 9), QTime(15, 30, 12, 345), Qt::UTC};
    Horloge horloge = [this] { return moment; };
    CoffreMemoire coffre;
    Jetons jetons{coffre, parametres};
    Connectivite connectivite;
    std::unique_ptr<AdresseServeur> adresse;
    std::unique_ptr<Transport> transport;
    Outbox outbox{*base, proprietaire, connectivite, horloge};
};

} // namespace cerulia::tests
