#pragma once
// La file et son rejeu au complet face au faux serveur : base en mémoire, réglages et
// coffre en mémoire, vrai transport, envoyeur standard, horloge réglée par le test.

#include "core/outbox/identifiants.h"
#include "core/outbox/outbox.h"
#include "core/storage/base_locale.h"
#include "core/storage/cles_parametres.h"
#include "core/storage/proprietaire.h"
#include "support/json_lisible.h"
#include "support/monde_transport.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

namespace cerulia::tests {

inline QJsonValue json(const char *texte)
{
    return jsonLisible(texte);
}

inline QJsonObject corpsRecu(const RequeteRecue &r)
{
    return QJsonDocument::fromJson(r.corps).object();
}

// Le monde du transport, avec en plus la base, la file et son envoyeur standard.
struct MondeRejeu : MondeTransport
{
    MondeRejeu()
    {
        parametres.ecrire(QString::fromLatin1(cles::proprietaire), QStringLiteral("u1"));
        jetons.set(QStringLiteral("a1"), QStringLiteral("r1"));
    }

    bool demarrer()
    {
        if (!MondeTransport::demarrer())
            return false;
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

    Proprietaire proprietaire{parametres};
    std::unique_ptr<BaseLocale> base = BaseLocale::enMemoire();
    QDateTime moment{QDate(2024, 3, 9), QTime(15, 30, 12, 345), Qt::UTC};
    Horloge horloge = [this] { return moment; };
    Outbox outbox{*base, proprietaire, connectivite, horloge};
};

} // namespace cerulia::tests
