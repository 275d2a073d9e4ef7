/*
 * Holds the fixed list of invoice formats and moves two settings, the format code and the ticket
 * options, to and from the Parametres store. Reads never fail on a store error or a bad value:
 * they fall back to defaults, so printing can go on. Writes let the store's exception reach the
 * caller.
 */
#include "ui/receipt/formats_facture.h"

#include "core/storage/cles_parametres.h"
#include "core/storage/parametres.h"

#include <QJsonDocument>
#include <QJsonValue>

namespace cerulia {

const QList<FormatFacture> &formatsFacture()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers.
    static const QList<FormatFacture> formats = {
        {QStringLiteral("80mm"), QStringLiteral("Ticket 80 mm"),
         QStringLiteral("Imprimante thermique de caisse (par défaut)"), true},
        {QStringLiteral("58mm"), QStringLiteral("Ticket 58 mm"),
         QStringLiteral("Petite imprimante thermique portable"), true},
        {QStringLiteral("A4"), QStringLiteral("Facture A4"),
         QStringLiteral("Imprimante bureautique — page complète"), false},
        {QStringLiteral("A5"), QStringLiteral("Facture A5"), QStringLiteral("Demi-page bureautique"), false},
    };
    return formats;
}

bool estFormatFacture(const QString &code)
{
    // The match is exact and case-sensitive: « a4 » is refused, « A4 » accepted.
    for (const FormatFacture &f : formatsFacture()) {
        if (f.code == code)
            return true;
    }
    return false;
}

QString lireFormatFacture(const Parametres &parametres)
{
    std::optional<QString> code;
    try {
        code = parametres.lire(QString::fromLatin1(cles::factureFormat));
    } catch (const ErreurParametres &) {
        // Un magasin illisible n'empêche pas d'imprimer : le format par défaut sert.
    }
    // The saved code is checked here because the write side stores it unchecked: a saved « A3 »
    // reads back as « 80mm ».
    return code && estFormatFacture(*code) ? *code : formatFactureParDefaut;
}

void enregistrerFormatFacture(Parametres &parametres, const QString &code)
{
    parametres.ecrire(QString::fromLatin1(cles::factureFormat), code);
}

QJsonObject OptionsTicket::versJson() const
{
    return QJsonObject{
        {QStringLiteral("entete"), entete},
        {QStringLiteral("pied"), pied},
        {QStringLiteral("logoSurTicket"), logoSurTicket},
        {QStringLiteral("logoDataUrl"), logoDataUrl ? QJsonValue(*logoDataUrl) : QJsonValue(QJsonValue::Null)},
    };
}

namespace {

// Un texte enregistré remplace la valeur par défaut ; null l'efface ; un autre type est ignoré.
void recouvrirTexte(const QJsonObject &o, const QString &cle, QString &champ)
{
    // A missing key gives an undefined value, neither string nor null, so the default stays: {}
    // keeps the default pied, {"pied": null} empties it.
    const QJsonValue v = o.value(cle);
    if (v.isString())
        champ = v.toString();
    else if (v.isNull())
        champ.clear();
}

} // namespace

OptionsTicket lireOptionsTicket(const Parametres &parametres)
{
    OptionsTicket options;
    std::optional<QString> texte;
    try {
        texte = parametres.lire(QString::fromLatin1(cles::ticketOptions));
    } catch (const ErreurParametres &) {
        return options;
    }
    if (!texte)
        return options;
    QJsonParseError erreur{};
    const QJsonDocument doc = QJsonDocument::fromJson(texte->toUtf8(), &erreur);
    if (erreur.error != QJsonParseError::NoError || !doc.isObject())
        return options;
    const QJsonObject o = doc.object();
    recouvrirTexte(o, QStringLiteral("entete"), options.entete);
    recouvrirTexte(o, QStringLiteral("pied"), options.pied);
    // Only a real JSON boolean counts; 1 or "true" leaves the default false.
    if (const QJsonValue v = o.value(QStringLiteral("logoSurTicket")); v.isBool())
        options.logoSurTicket = v.toBool();
    // The null that versJson writes for an absent logo is not a string, so the option stays empty
    // after a round trip.
    if (const QJsonValue v = o.value(QStringLiteral("logoDataUrl")); v.isString())
        options.logoDataUrl = v.toString();
    return options;
}

void enregistrerOptionsTicket(Parametres &parametres, const OptionsTicket &options)
{
    // All the options share one key, so each save replaces the whole object.
    parametres.ecrire(QString::fromLatin1(cles::ticketOptions),
                      QString::fromUtf8(QJsonDocument(options.versJson()).toJson(QJsonDocument::Compact)));
}

} // namespace cerulia
