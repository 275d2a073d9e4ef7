/*
 * Lets a write sent again under the same key be answered with the stored result. empreinteRequete
 * reduces a request to a fingerprint, reponseMemorisee compares it with the stored row and
 * rebuilds the reply, and memoriser writes that row once a reply exists. purgerCles removes old
 * rows, after which their keys count as new.
 */
#include "idempotence.h"

#include "auth.h"

#include <QJsonDocument>

namespace cerulia::demo {

QByteArray empreinteRequete(const QByteArray &methode, const QString &chemin,
                            const QByteArray &corpsBrut, bool json)
{
    QByteArray texte = methode + ' ' + chemin.toUtf8() + '\n';
    if (json && !corpsBrut.trimmed().isEmpty()) {
        // Parsing drops spacing and key order, so {"b":1,"a":2} and { "a":2, "b":1 } give the same
        // fingerprint.
        QJsonObject o = QJsonDocument::fromJson(corpsBrut).object();
        o.remove(QStringLiteral("effectueLe"));
        // Les clés d'un QJsonObject sont triées : le texte compact est canonique.
        texte += QJsonDocument(o).toJson(QJsonDocument::Compact);
    } else {
        texte += corpsBrut;
    }
    return empreinte(texte);
}

std::optional<Reponse> reponseMemorisee(Base &base, const QString &portee, const QString &cle,
                                        const QByteArray &emp)
{
    const auto l = base.premiere(
        QStringLiteral("SELECT empreinte, status, type, corps FROM idempotence WHERE portee = ? AND cle = ?"),
        {portee, cle});
    if (!l)
        return std::nullopt;
    // refuser throws, so a key reused for different content never reaches the code that rebuilds
    // the reply.
    if (l->octets(QStringLiteral("empreinte")) != emp)
        refuser(422, QStringLiteral("Cette clé d’idempotence a déjà servi pour une autre requête : "
                                    "envoyez la même requête ou une nouvelle clé."));
    Reponse r;
    r.status = int(l->entier(QStringLiteral("status")));
    r.type = l->texte(QStringLiteral("type")).toLatin1();
    r.corps = l->octets(QStringLiteral("corps"));
    // Only status, type and body are stored; this header marks the reply as a replay.
    r.entetes.append(qMakePair(QByteArray("X-Idempotence"), QByteArray("rejouee")));
    return r;
}

void memoriser(Base &base, const QString &portee, const QString &cle, const QByteArray &emp,
               const Reponse &r, qint64 maintenantMs)
{
    base.executer(QStringLiteral("INSERT INTO idempotence (portee, cle, empreinte, status, type, corps, cree_le) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                  {portee, cle, emp, r.status, QString::fromLatin1(r.type), r.corps, maintenantMs});
}

void purgerCles(Base &base, int jours, qint64 maintenantMs)
{
    // The qint64 cast must come before the multiplication: 120 days make 10,368,000,000 ms, too
    // much for a 32-bit int.
    base.executer(QStringLiteral("DELETE FROM idempotence WHERE cree_le < ?"),
                  {maintenantMs - qint64(jours) * 86400 * 1000});
}

} // namespace cerulia::demo
