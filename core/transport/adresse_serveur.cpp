/*
 * Turns a typed server address into one canonical form, keeps it in the settings and checks that a
 * server answers there. Saving and testing both go through normaliserAdresse(), so the address
 * tested is the one that would be stored. Reads fall back to the default address when the settings
 * fail, whereas saving and resetting let the exception reach the caller.
 */
#include "core/transport/adresse_serveur.h"

#include "core/storage/cles_parametres.h"
#include "core/storage/parametres.h"
#include "core/transport/echange.h"
#include "core/transport/erreurs.h"
#include "identite.h"

#include <QNetworkAccessManager>
#include <QUrl>

#include <stdexcept>

namespace cerulia {

namespace {

// Barres et blancs de fin mêlés (« …/api/ / ») partent ensemble : une adresse normalisée
// se normalise en elle-même.
QString sansBarresFinales(QString texte)
{
    while (texte.endsWith(QLatin1Char('/')) || (!texte.isEmpty() && texte.back().isSpace()))
        texte.chop(1);
    return texte;
}

int portParDefaut(const QString &schema)
{
    if (schema == QLatin1String("http"))
        return 80;
    if (schema == QLatin1String("https"))
        return 443;
    // Same value QUrl::port() gives when no port is written.
    return -1;
}

} // namespace

QString normaliserAdresse(const QString &saisie)
{
    const QString texte = sansBarresFinales(saisie.trimmed());
    if (texte.isEmpty())
        return QString();
    QString complet = texte;
    // Prefixes are compared as text because "localhost:8080" parsed as a URL would take
    // "localhost" for the scheme.
    if (!texte.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        && !texte.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        complet = QStringLiteral("https://") + texte;

    const QUrl url(complet, QUrl::TolerantMode);
    // Unusable input comes back with its scheme instead of being rejected, so a non-empty result
    // is not proof of a valid URL.
    if (!url.isValid() || url.host().isEmpty())
        return complet;

    const QString schema = url.scheme().toLower();
    QString hote = url.host(QUrl::FullyEncoded).toLower();
    // QUrl::host() returns an IPv6 address without brackets; they must go back before a port can
    // be appended.
    if (hote.contains(QLatin1Char(':')))
        hote = QLatin1Char('[') + hote + QLatin1Char(']');
    QString origine = schema + QStringLiteral("://") + hote;
    if (url.port() != -1 && url.port() != portParDefaut(schema))
        origine += QLatin1Char(':') + QString::number(url.port());

    // « // » ou « / / » comptent comme « / » : le chemin par défaut.
    const QString chemin = sansBarresFinales(url.path(QUrl::FullyEncoded));
    if (chemin.isEmpty())
        return origine + QStringLiteral("/api");
    // Only scheme, host, port and path are kept: user info, query and fragment are dropped.
    return origine + chemin;
}

AdresseServeur::AdresseServeur(Parametres &parametres)
    : AdresseServeur(parametres, QString::fromUtf8(identite::adresseDefaut))
{
}

AdresseServeur::AdresseServeur(Parametres &parametres, QString adresseDefaut)
    : m_parametres(parametres), m_adresseDefaut(std::move(adresseDefaut))
{
}

// Settings are read on each call, so a newly saved address applies without rebuilding this object.
QString AdresseServeur::adresseServeur() const
{
    try {
        const std::optional<QString> lue = m_parametres.lire(QString::fromLatin1(cles::adresseServeur));
        if (lue && !lue->isEmpty())
            return *lue;
    } catch (const std::exception &) {
        // Réglages illisibles : l'adresse intégrée.
    }
    return m_adresseDefaut;
}

bool AdresseServeur::adressePersonnalisee() const
{
    try {
        return m_parametres.contient(QString::fromLatin1(cles::adresseServeur));
    } catch (const std::exception &) {
        return false;
    }
}

QString AdresseServeur::enregistrerAdresse(const QString &saisie)
{
    const QString adresse = normaliserAdresse(saisie);
    if (adresse.isEmpty())
        throw ErreurMessage("Adresse du serveur vide.");
    m_parametres.ecrire(QString::fromLatin1(cles::adresseServeur), adresse);
    return adresse;
}

void AdresseServeur::retablirAdresse()
{
    m_parametres.supprimer(QString::fromLatin1(cles::adresseServeur));
}

// The address is taken by value so that it lives in the coroutine frame across the suspension;
// reseau is a reference and must outlive the task.
QCoro::Task<bool> pingServeur(QNetworkAccessManager &reseau, QString adresseBase, int delai)
{
    try {
        const QUrl url(adresseBase + QStringLiteral("/health"));
        if (!url.isValid())
            co_return false;
        const ResultatEchange r = co_await echangerHttp(reseau, QNetworkRequest(url), "GET", std::nullopt, delai);
        // Any 2xx status counts as alive; the body is not examined.
        co_return r.repondu && r.status >= 200 && r.status <= 299;
    } catch (...) {
        co_return false;
    }
}

// Saves nothing, so a failed test leaves the current address in place.
QCoro::Task<bool> testerAdresse(QNetworkAccessManager &reseau, QString saisie, int delai)
{
    const QString adresse = normaliserAdresse(saisie);
    if (adresse.isEmpty())
        co_return false;
    co_return co_await pingServeur(reseau, adresse, delai);
}

} // namespace cerulia
