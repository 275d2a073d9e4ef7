#include "ui/frame/description_operation.h"

#include "core/outbox/operation.h"
#include "ui/frame/formats.h"

#include <QJsonObject>

namespace cerulia {

namespace {

// Champ texte du corps, vide quand il manque ou n'est pas un texte.
QString champ(const QJsonObject &corps, const char *nom)
{
    return corps.value(QLatin1String(nom)).toString();
}

QString nomme(const char *debut, const QString &nom, const QString &date)
{
    return QStringLiteral("%1 « %2 » (%3)").arg(QString::fromUtf8(debut), nom, date);
}

} // namespace

QString descriptionOperation(const Refus &refus)
{
    return descriptionOperation(refus.operation);
}

QString descriptionOperation(const Operation &op)
{
    const QString date = formaterDateHeure(op.creeLe);
    const QJsonObject corps = op.corps ? op.corps->toObject() : QJsonObject();
    const QString &c = op.chemin;
    auto est = [&c](const char *chemin) { return c == QLatin1String(chemin); };
    auto commencePar = [&c](const char *debut) { return c.startsWith(QLatin1String(debut)); };

    if (op.methode == QLatin1String("POST") && est("/officine/ventes"))
        return QStringLiteral("Vente du %1").arg(date);
    if (c.endsWith(QLatin1String("/reglement")))
        return QStringLiteral("Règlement de crédit du %1").arg(date);
    if (est("/pharmacies/me/clients"))
        return nomme("Nouveau client", champ(corps, "nom"), date);
    if (commencePar("/pharmacies/me/clients/"))
        return QStringLiteral("Modification d'un client (%1)").arg(date);
    if (est("/pharmacies/me/catalogue"))
        return nomme("Nouveau produit", champ(corps, "libelle"), date);
    if (commencePar("/pharmacies/me/catalogue/"))
        return QStringLiteral("Modification d'un produit (%1)").arg(date);
    if (est("/officine/stock/reception"))
        return QStringLiteral("Réception de stock du %1").arg(date);
    if (est("/officine/stock/ajustement"))
        return QStringLiteral("Ajustement de stock du %1").arg(date);
    if (est("/officine/caisse/ouvrir"))
        return QStringLiteral("Ouverture de caisse du %1").arg(date);
    if (est("/officine/caisse/fermer"))
        return QStringLiteral("Clôture de caisse du %1").arg(date);
    if (est("/officine/fournisseurs"))
        return nomme("Nouveau fournisseur", champ(corps, "nom"), date);
    return QStringLiteral("%1 %2 (%3)").arg(op.methode, c, date);
}

} // namespace cerulia
