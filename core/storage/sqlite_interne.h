#pragma once

// Outils SQLite internes à la base locale (requêtes préparées, textes liés et lus).

#include "core/storage/base_locale.h"

#include <QByteArray>
#include <QString>

#include <sqlite3.h>

#include <array>
#include <string>

namespace cerulia::sqlite_interne {

// Requêtes propres au magasin « cache » (têtes d'entrées et éléments des listes).
enum GenreCache {
    TeteLire,
    TeteEcrire,
    TetesTous,
    TetesPrefixe,
    ListesPrefixe,
    EstListe,
    ElementsTous,
    ElementsParId,
    ElementInserer,
    ElementRemplacerValeur,
    ElementRemplacer,
    ElementSupprimer,
    ElementsSupprimer,
    ElementsSupprimerPrefixe,
    ElementsVider,
    TetesSupprimer,
    TetesSupprimerPrefixe,
    TetesVider,
    PositionTete,
    Couper,
    NombreGenresCache
};

// Remet la requête préparée à zéro quelle que soit l'issue.
struct Remise
{
    sqlite3_stmt *r;
    ~Remise()
    {
        sqlite3_reset(r);
        sqlite3_clear_bindings(r);
    }
};

// Résultat d'un sqlite3_bind_* : un paramètre non lié ferait écrire NULL, ou lire une
// autre ligne, sans rien dire.
inline void verifierLien(int resultat)
{
    if (resultat != SQLITE_OK)
        throw ErreurStockage(std::string("Base locale : paramètre impossible à lier : ")
                             + sqlite3_errstr(resultat));
}

inline void lier(sqlite3_stmt *r, int rang, const QByteArray &utf8)
{
    verifierLien(sqlite3_bind_text(r, rang, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT));
}

inline void lier(sqlite3_stmt *r, int rang, const QString &texte)
{
    lier(r, rang, texte.toUtf8());
}

inline void lierEntier(sqlite3_stmt *r, int rang, qint64 valeur)
{
    verifierLien(sqlite3_bind_int64(r, rang, valeur));
}

inline void lierNul(sqlite3_stmt *r, int rang)
{
    verifierLien(sqlite3_bind_null(r, rang));
}

inline QString colonneTexte(sqlite3_stmt *r, int colonne)
{
    const auto *octets = reinterpret_cast<const char *>(sqlite3_column_text(r, colonne));
    return QString::fromUtf8(octets, sqlite3_column_bytes(r, colonne));
}

inline QByteArray colonneOctets(sqlite3_stmt *r, int colonne)
{
    const auto *octets = reinterpret_cast<const char *>(sqlite3_column_text(r, colonne));
    return QByteArray(octets, sqlite3_column_bytes(r, colonne));
}

[[noreturn]] inline void echec(sqlite3 *base)
{
    throw ErreurStockage(std::string("Base locale : ") + sqlite3_errmsg(base));
}

// Un pas d'une requête d'écriture ; lève si elle ne se termine pas.
inline void terminer(sqlite3 *base, sqlite3_stmt *r)
{
    if (sqlite3_step(r) != SQLITE_DONE)
        echec(base);
}

} // namespace cerulia::sqlite_interne

namespace cerulia {

struct BaseLocale::RequetesCache
{
    std::array<sqlite3_stmt *, sqlite_interne::NombreGenresCache> r{};

    ~RequetesCache()
    {
        for (sqlite3_stmt *s : r)
            sqlite3_finalize(s);
    }
};

} // namespace cerulia
