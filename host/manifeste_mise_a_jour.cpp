/*
 * Turns the raw bytes of an update manifest into a checked ManifesteMiseAJour, and orders version
 * numbers. lireManifeste() goes through the fields in turn and hands the package object to
 * lirePaquet(); the first breach throws ErreurManifeste, so the caller never receives a
 * half-filled result. VersionSemantique::lire() reports a bad version with nullopt instead, and
 * comparer() works on versions already parsed.
 */
#include "host/manifeste_mise_a_jour.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace cerulia {

std::optional<VersionSemantique> VersionSemantique::lire(const QString &texte)
{
    // Grammaire du versionnage sémantique 2.0 (pas de zéro en tête des nombres).
    static const QRegularExpression motif(QStringLiteral(
        "^(0|[1-9]\\d*)\\.(0|[1-9]\\d*)\\.(0|[1-9]\\d*)"
        "(?:-((?:0|[1-9]\\d*|\\d*[a-zA-Z-][0-9a-zA-Z-]*)(?:\\.(?:0|[1-9]\\d*|\\d*[a-zA-Z-][0-9a-zA-Z-]*))*))?"
        "(?:\\+([0-9a-zA-Z-]+(?:\\.[0-9a-zA-Z-]+)*))?$"));
    const auto m = motif.match(texte);
    if (!m.hasMatch())
        return std::nullopt;
    VersionSemantique v;
    // The pattern does not bound the number of digits: 18446744073709551616 matches but overflows
    // quint64, and the flag then refuses the version.
    bool ok1 = false, ok2 = false, ok3 = false;
    v.majeur = m.captured(1).toULongLong(&ok1);
    v.mineur = m.captured(2).toULongLong(&ok2);
    v.correctif = m.captured(3).toULongLong(&ok3);
    if (!ok1 || !ok2 || !ok3)
        return std::nullopt;
    // Group 4 holds the pre-release without its dash: 1.2.0-rc.2 gives rc and 2. The build part is
    // not kept, so 1.2.0+a and 1.2.0+b compare equal.
    if (!m.captured(4).isEmpty())
        v.preversion = m.captured(4).split(QLatin1Char('.'));
    return v;
}

int VersionSemantique::comparer(const VersionSemantique &autre) const
{
    // Compared rather than subtracted, because a quint64 difference would wrap round instead of
    // going negative.
    auto signe = [](quint64 a, quint64 b) { return a < b ? -1 : (a > b ? 1 : 0); };
    if (int c = signe(majeur, autre.majeur))
        return c;
    if (int c = signe(mineur, autre.mineur))
        return c;
    if (int c = signe(correctif, autre.correctif))
        return c;
    // Une préversion précède la version finale.
    if (preversion.isEmpty() || autre.preversion.isEmpty())
        return preversion.isEmpty() == autre.preversion.isEmpty() ? 0 : (preversion.isEmpty() ? 1 : -1);
    // The first differing identifier decides. For rc.2 against rc.10, rc is equal, then 2 and 10
    // are compared as numbers, giving -1; as text, 10 would come first.
    for (qsizetype i = 0; i < std::min(preversion.size(), autre.preversion.size()); ++i) {
        bool na = false, nb = false;
        const quint64 a = preversion[i].toULongLong(&na);
        const quint64 b = autre.preversion[i].toULongLong(&nb);
        if (na && nb) {
            if (int c = signe(a, b))
                return c;
        } else if (na != nb) {
            return na ? -1 : 1; // les numériques passent avant les alphanumériques
        } else if (int c = preversion[i].compare(autre.preversion[i]); c != 0) {
            return c < 0 ? -1 : 1;
        }
    }
    // All shared identifiers are equal here, so the longer list ranks higher: alpha.1 comes after
    // alpha.
    return signe(static_cast<quint64>(preversion.size()), static_cast<quint64>(autre.preversion.size()));
}

namespace {

// Date et heure complètes avec fuseau (RFC 3339), fractions de seconde admises.
bool dateValide(const QString &texte)
{
    static const QRegularExpression motif(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}[Tt ]\\d{2}:\\d{2}:\\d{2}(\\.\\d+)?([Zz]|[+-]\\d{2}:\\d{2})$"));
    // The pattern settles the shape, QDateTime the values: 2024-02-30T10:00:00Z passes here and
    // fails below.
    if (!motif.match(texte).hasMatch())
        return false;
    QString iso = texte;
    // Index 10 is the separator after the ten characters of the date; the match guarantees that it
    // exists.
    iso[10] = QLatin1Char('T');
    return QDateTime::fromString(iso.toUpper(), Qt::ISODateWithMs).isValid();
}

PaquetMiseAJour lirePaquet(const QJsonObject &objet, const QString &ou)
{
    // A missing key gives an undefined value, so absence and a wrong type are refused by the same
    // test.
    const QJsonValue url = objet.value(QStringLiteral("url"));
    const QJsonValue signature = objet.value(QStringLiteral("signature"));
    if (!url.isString() || !signature.isString())
        throw ErreurManifeste(QStringLiteral("%1 : « url » et « signature » requis").arg(ou).toStdString());
    PaquetMiseAJour p;
    p.url = QUrl(url.toString(), QUrl::StrictMode);
    // Le paquet aussi doit venir en https : un relais ne doit pas pouvoir le substituer.
    if (!p.url.isValid() || p.url.scheme() != QLatin1String("https") || p.url.host().isEmpty())
        throw ErreurManifeste(QStringLiteral("%1 : adresse du paquet non https").arg(ou).toStdString());
    p.signature = signature.toString().toLatin1();
    // The signature is stored as Base64 text, not decoded; trimming serves the test only. Empty
    // text would decode without error, hence the second condition.
    if (!QByteArray::fromBase64Encoding(p.signature.trimmed(), QByteArray::AbortOnBase64DecodingErrors)
        || p.signature.trimmed().isEmpty())
        throw ErreurManifeste(QStringLiteral("%1 : signature en Base64 invalide").arg(ou).toStdString());
    return p;
}

} // namespace

ManifesteMiseAJour lireManifeste(const QByteArray &corps)
{
    QJsonParseError erreur{};
    const QJsonDocument doc = QJsonDocument::fromJson(corps, &erreur);
    if (erreur.error != QJsonParseError::NoError || !doc.isObject())
        throw ErreurManifeste("manifeste : JSON illisible");
    const QJsonObject objet = doc.object();

    ManifesteMiseAJour m;
    m.brut = corps;
    const QJsonValue version = objet.value(QStringLiteral("version"));
    if (!version.isString() || !VersionSemantique::lire(version.toString()))
        throw ErreurManifeste("manifeste : version absente ou non sémantique");
    m.version = version.toString();

    // Absent and null both leave m.notes without a value; a type other than text is refused.
    const QJsonValue notes = objet.value(QStringLiteral("notes"));
    if (notes.isString())
        m.notes = notes.toString();
    else if (!notes.isUndefined() && !notes.isNull())
        throw ErreurManifeste("manifeste : notes qui ne sont pas un texte");

    const QJsonValue date = objet.value(QStringLiteral("pub_date"));
    if (!date.isUndefined() && !date.isNull()) {
        if (!date.isString() || !dateValide(date.toString()))
            throw ErreurManifeste("manifeste : pub_date invalide");
        m.date = date.toString();
    }

    const QJsonValue plateformes = objet.value(QStringLiteral("platforms"));
    if (plateformes.isObject()) {
        const QJsonObject p = plateformes.toObject();
        // The first target present as an object is final: if lirePaquet() refuses it, the
        // exception leaves this function and the second target is not tried.
        for (const char *cible : {cibleMiseAJour, cibleInstallateur}) {
            const QJsonValue entree = p.value(QLatin1String(cible));
            if (entree.isObject()) {
                m.paquet = lirePaquet(entree.toObject(), QString::fromLatin1(cible));
                return m;
            }
        }
        throw ErreurManifeste("manifeste : aucun paquet pour windows-x86_64");
    }
    // Either key is enough to enter, so a lone url gets the precise error of lirePaquet() rather
    // than the general one below.
    if (objet.contains(QStringLiteral("url")) || objet.contains(QStringLiteral("signature"))) {
        m.paquet = lirePaquet(objet, QStringLiteral("paquet unique"));
        return m;
    }
    throw ErreurManifeste("manifeste : ni « platforms » ni paquet unique");
}

} // namespace cerulia
