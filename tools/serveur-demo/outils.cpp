/*
 * Builds replies, reads request bodies and converts amounts, times and identifiers. Corps gathers
 * validation messages as fields are read; its getters return nullopt for an absent field and for a
 * bad one alike, so call verifier before acting on the values. Both verifier and refuser leave by
 * throwing ErreurHttp. lireFormulaire stands apart: it cuts a multipart body into parts and
 * answers malformed input with an empty list.
 */
#include "outils.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QUuid>

#include <cmath>

namespace cerulia::demo {

Reponse Reponse::json(const QJsonValue &valeur, int status)
{
    Reponse r;
    r.status = status;
    // A QJsonDocument takes an object or an array as its root, hence the two branches; any other
    // value is written as the literal null.
    if (valeur.isObject())
        r.corps = QJsonDocument(valeur.toObject()).toJson(QJsonDocument::Compact);
    else if (valeur.isArray())
        r.corps = QJsonDocument(valeur.toArray()).toJson(QJsonDocument::Compact);
    else
        r.corps = "null";
    return r;
}

Reponse Reponse::vide(int status)
{
    Reponse r;
    r.status = status;
    r.type.clear();
    return r;
}

Reponse Reponse::fichier(const QByteArray &contenu, const QByteArray &type)
{
    Reponse r;
    r.type = type;
    r.corps = contenu;
    r.entetes.append(qMakePair(QByteArray("Cache-Control"), QByteArray("no-store")));
    return r;
}

void refuser(int status, const QString &message)
{
    throw ErreurHttp{status, message};
}

bool Corps::efface(const QString &nom) const
{
    // An absent field is not an erased one: {} gives false, while {"x":null} and {"x":"  "} give
    // true for x.
    if (!m_objet.contains(nom))
        return false;
    const QJsonValue v = m_objet.value(nom);
    return v.isNull() || (v.isString() && v.toString().trimmed().isEmpty());
}

std::optional<QString> Corps::texte(const QString &nom, bool requis, int max)
{
    const QJsonValue v = m_objet.value(nom);
    if (v.isUndefined() || v.isNull() || (v.isString() && v.toString().trimmed().isEmpty())) {
        if (requis)
            m_erreurs << QStringLiteral("Le champ « %1 » est obligatoire.").arg(nom);
        return std::nullopt;
    }
    if (!v.isString()) {
        m_erreurs << QStringLiteral("Le champ « %1 » doit être un texte.").arg(nom);
        return std::nullopt;
    }
    // The length is measured after trimming, so surrounding spaces do not count towards max.
    const QString t = v.toString().trimmed();
    if (t.size() > max) {
        m_erreurs << QStringLiteral("Le champ « %1 » dépasse %2 caractères.").arg(nom).arg(max);
        return std::nullopt;
    }
    return t;
}

std::optional<double> Corps::nombre(const QString &nom, bool requis, double min)
{
    const QJsonValue v = m_objet.value(nom);
    if (v.isUndefined() || v.isNull() || (v.isString() && v.toString().trimmed().isEmpty())) {
        if (requis)
            m_erreurs << QStringLiteral("Le champ « %1 » est obligatoire.").arg(nom);
        return std::nullopt;
    }
    double d = 0;
    bool ok = v.isDouble();
    if (ok)
        d = v.toDouble();
    else if (v.isString())
        d = v.toString().trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(d)) {
        m_erreurs << QStringLiteral("Le champ « %1 » doit être un nombre.").arg(nom);
        return std::nullopt;
    }
    if (d < min) {
        m_erreurs << QStringLiteral("Le champ « %1 » doit valoir au moins %2.").arg(nom).arg(min);
        return std::nullopt;
    }
    if (d > 1e13) {
        m_erreurs << QStringLiteral("Le champ « %1 » est trop grand.").arg(nom);
        return std::nullopt;
    }
    return d;
}

std::optional<qint64> Corps::entier(const QString &nom, bool requis, qint64 min)
{
    const qsizetype avant = m_erreurs.size();
    const std::optional<double> d = nombre(nom, requis, double(min));
    if (!d)
        return std::nullopt;
    // 12.0 passes and becomes 12, while 12.5 is refused. The 1e9 ceiling is tighter than the one
    // in nombre.
    if (std::floor(*d) != *d || *d > 1e9) {
        if (m_erreurs.size() == avant)
            m_erreurs << QStringLiteral("Le champ « %1 » doit être un nombre entier.").arg(nom);
        return std::nullopt;
    }
    return qint64(*d);
}

std::optional<bool> Corps::booleen(const QString &nom)
{
    const QJsonValue v = m_objet.value(nom);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isBool()) {
        m_erreurs << QStringLiteral("Le champ « %1 » doit valoir true ou false.").arg(nom);
        return std::nullopt;
    }
    return v.toBool();
}

std::optional<QString> Corps::date(const QString &nom, bool requis)
{
    const std::optional<QString> t = texte(nom, requis, 10);
    // texte has already recorded any error, so none is added here.
    if (!t)
        return std::nullopt;
    static const QRegularExpression forme(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    // The pattern fixes the shape and the parse checks the calendar: 2023-02-30 has the right
    // shape but is refused.
    if (!forme.match(*t).hasMatch() || !QDate::fromString(*t, Qt::ISODate).isValid()) {
        m_erreurs << QStringLiteral("Le champ « %1 » doit être une date AAAA-MM-JJ.").arg(nom);
        return std::nullopt;
    }
    return t;
}

void Corps::verifier() const
{
    if (m_erreurs.isEmpty())
        return;
    throw ErreurHttp{400, QJsonArray::fromStringList(m_erreurs)};
}

double arrondi(double v)
{
    // 12.346 becomes 1234.6, then 1235, then 12.35; halves round away from zero.
    return std::round(v * 100.0) / 100.0;
}

QString texteMontant(double v)
{
    v = arrondi(v);
    // Whole amounts skip the decimals: 1500.0 gives "1500". The 1e15 bound keeps the cast well
    // within qint64; larger whole values take the path below.
    if (v == std::floor(v) && std::fabs(v) < 1e15)
        return QString::number(qint64(v));
    QString t = QString::number(v, 'f', 2);
    // 12.5 is first "12.50", then "12.5". The loop stops at the point, so zeros of the whole part
    // stay; a point left with nothing after it is then removed.
    while (t.endsWith(QLatin1Char('0')))
        t.chop(1);
    if (t.endsWith(QLatin1Char('.')))
        t.chop(1);
    return t;
}

QString horodatage(const QDateTime &t)
{
    return t.toUTC().toString(Qt::ISODateWithMs);
}

std::optional<QDateTime> lireHorodatage(const QString &texte)
{
    QDateTime t = QDateTime::fromString(texte, Qt::ISODateWithMs);
    if (!t.isValid())
        t = QDateTime::fromString(texte, Qt::ISODate);
    if (!t.isValid())
        return std::nullopt;
    // Text without an offset was read as local time, so this conversion shifts it to UTC.
    return t.toUTC();
}

QString nouvelId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QJsonValue texteOuNul(const QVariant &v)
{
    // Without this test a null value would come out as an empty text.
    if (!v.isValid() || v.isNull())
        return QJsonValue::Null;
    return v.toString();
}

QJsonValue nombreOuNul(const QVariant &v)
{
    // Without this test a null value would come out as 0.
    if (!v.isValid() || v.isNull())
        return QJsonValue::Null;
    return v.toDouble();
}

QList<PartieFormulaire> lireFormulaire(const QByteArray &typeContenu, const QByteArray &corps)
{
    QList<PartieFormulaire> parties;
    static const QRegularExpression reBorne(
        QStringLiteral("^\\s*multipart/form-data\\s*;.*boundary=(\"([^\"]+)\"|([^;\\s]+))"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = reBorne.match(QString::fromLatin1(typeContenu));
    if (!m.hasMatch())
        return parties;
    // A header with boundary=abc gives the delimiter --abc. Group 2 holds a quoted value, group 3
    // a bare one.
    const QByteArray borne
        = "--" + (m.captured(2).isEmpty() ? m.captured(3) : m.captured(2)).toLatin1();
    qsizetype pos = corps.indexOf(borne);
    if (pos < 0)
        return parties;
    // The \b keeps name= from matching inside filename=, where a letter comes just before it.
    static const QRegularExpression reNom(QStringLiteral("\\bname=\"([^\"]*)\""),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression reFichier(QStringLiteral("\\bfilename=\"([^\"]*)\""),
                                              QRegularExpression::CaseInsensitiveOption);
    // Each turn starts with pos on the dashes of a delimiter. What follows it decides: -- ends the
    // list, CRLF opens a part, and anything else discards the parts read so far. A body cut before
    // its closing delimiter therefore gives an empty list, not a partial one.
    while (true) {
        pos += borne.size();
        if (corps.mid(pos, 2) == "--")
            break; // borne finale
        if (corps.mid(pos, 2) != "\r\n")
            return {};
        pos += 2;
        const qsizetype finEntetes = corps.indexOf("\r\n\r\n", pos);
        if (finEntetes < 0)
            return {};
        PartieFormulaire p;
        const QList<QByteArray> entetes = corps.mid(pos, finEntetes - pos).split('\n');
        for (QByteArray e : entetes) {
            // Splitting on the line feed leaves a carriage return at the end, which trimmed()
            // removes.
            e = e.trimmed();
            const qsizetype deux = e.indexOf(':');
            if (deux < 0)
                continue;
            const QByteArray nom = e.left(deux).trimmed().toLower();
            const QString valeur = QString::fromUtf8(e.mid(deux + 1).trimmed());
            if (nom == "content-disposition") {
                p.nom = reNom.match(valeur).captured(1).toUtf8();
                p.nomFichier = reFichier.match(valeur).captured(1).toUtf8();
            } else if (nom == "content-type") {
                p.type = valeur.toLatin1();
            }
        }
        const qsizetype debut = finEntetes + 4;
        // The CRLF before a delimiter belongs to the delimiter, so the content keeps its exact
        // bytes. Skipping those 2 bytes afterwards puts pos back on the dashes for the next turn.
        const qsizetype suivante = corps.indexOf("\r\n" + borne, debut);
        if (suivante < 0)
            return {};
        p.contenu = corps.mid(debut, suivante - debut);
        parties.append(std::move(p));
        pos = suivante + 2;
    }
    return parties;
}

} // namespace cerulia::demo
