#include "core/storage/reprise_base.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <sqlite3.h>

#include <cstdio>
#include <utility>
#include <vector>

namespace cerulia {

namespace {

bool estDommage(int code)
{
    const int primaire = code & 0xff;
    return primaire == SQLITE_CORRUPT || primaire == SQLITE_NOTADB;
}

struct Connexion
{
    sqlite3 *db = nullptr;
    ~Connexion() { sqlite3_close_v2(db); }
};

// Vrai quand SQLite voit un dommage (pas une simple indisponibilité).
bool endommagee(sqlite3 *db)
{
    sqlite3_stmt *s = nullptr;
    int code = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &s, nullptr);
    if (code != SQLITE_OK)
        return estDommage(sqlite3_extended_errcode(db));
    bool intacte = true;
    bool lue = false;
    while ((code = sqlite3_step(s)) == SQLITE_ROW) {
        lue = true;
        const auto *texte = reinterpret_cast<const char *>(sqlite3_column_text(s, 0));
        intacte = intacte && texte && QByteArrayView(texte) == "ok";
    }
    sqlite3_finalize(s);
    if (code != SQLITE_DONE)
        return estDommage(code) || estDommage(sqlite3_extended_errcode(db));
    return lue && !intacte;
}

struct Reprise
{
    Magasin magasin;
    const char *sql;
};

// Ce qui se lit encore : chaque ligne jusqu'à la première page illisible.
std::vector<std::pair<Magasin, QJsonObject>> relire(sqlite3 *db)
{
    static constexpr Reprise tables[] = {{Magasin::Outbox, "SELECT valeur FROM outbox"},
                                         {Magasin::Echecs, "SELECT valeur FROM echecs"},
                                         {Magasin::Meta, "SELECT valeur FROM meta"}};
    // Lecture de secours : une base tronquée (taille annoncée plus grande que le fichier) se
    // lit encore jusqu'où elle va ; rien n'est écrit par cette connexion.
    sqlite3_exec(db, "PRAGMA writable_schema=ON", nullptr, nullptr, nullptr);
    std::vector<std::pair<Magasin, QJsonObject>> lus;
    for (const Reprise &t : tables) {
        sqlite3_stmt *s = nullptr;
        if (sqlite3_prepare_v2(db, t.sql, -1, &s, nullptr) != SQLITE_OK) {
            sqlite3_finalize(s);
            continue;
        }
        while (sqlite3_step(s) == SQLITE_ROW) {
            const auto *octets = static_cast<const char *>(sqlite3_column_blob(s, 0));
            const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(octets, sqlite3_column_bytes(s, 0)));
            if (doc.isObject())
                lus.emplace_back(t.magasin, doc.object());
        }
        sqlite3_finalize(s);
    }
    return lus;
}

QString nomGarde(const QString &chemin)
{
    const QFileInfo info(chemin);
    const QString horodatage = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString garde = info.dir().filePath(info.completeBaseName() + QStringLiteral(".endommagee-") + horodatage
                                        + QStringLiteral(".") + info.suffix());
    for (int n = 2; QFile::exists(garde); ++n)
        garde = info.dir().filePath(info.completeBaseName() + QStringLiteral(".endommagee-") + horodatage
                                    + QStringLiteral("-%1.").arg(n) + info.suffix());
    return garde;
}

} // namespace

QString RapportReprise::message() const
{
    QString texte = QStringLiteral("La base locale de ce poste était endommagée. Elle a été mise de côté (« %1 ») "
                                   "et une base neuve a été créée.")
                        .arg(QFileInfo(cheminGarde).fileName());
    if (operationsReprises > 0)
        texte += QStringLiteral(" %1 opération(s) en attente ont pu être reprises.").arg(operationsReprises);
    return texte + QStringLiteral(" Les données en cache seront rechargées depuis le serveur.");
}

std::unique_ptr<BaseLocale> ouvrirBaseAvecReprise(const QString &chemin, RapportReprise &rapport)
{
    rapport = {};
    std::vector<std::pair<Magasin, QJsonObject>> lus;
    if (QFileInfo(chemin).isFile()) {
        Connexion c;
        const int code = sqlite3_open_v2(QFile::encodeName(chemin).constData(), &c.db, SQLITE_OPEN_READWRITE, nullptr);
        if (code == SQLITE_OK) {
            sqlite3_busy_timeout(c.db, 2000);
            rapport.endommagee = endommagee(c.db);
        } else {
            rapport.endommagee = estDommage(code);
        }
        if (rapport.endommagee && c.db)
            lus = relire(c.db);
    }
    if (rapport.endommagee) {
        rapport.cheminGarde = nomGarde(chemin);
        // Le journal WAL et l'index partagé suivent la base : ils vont avec elle.
        for (const QString &suffixe : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            if (QFile::exists(chemin + suffixe) && !QFile::rename(chemin + suffixe, rapport.cheminGarde + suffixe)) {
                // Sans pouvoir la mettre de côté, on ne crée rien par-dessus : l'ouverture dira l'erreur.
                rapport = {};
                return BaseLocale::ouvrirFichier(chemin);
            }
        std::fprintf(stderr, "Cerulia : base locale endommagée, mise de côté : %s\n",
                     QFile::encodeName(rapport.cheminGarde).constData());
    }
    std::unique_ptr<BaseLocale> base = BaseLocale::ouvrirFichier(chemin);
    if (!lus.empty()) {
        try {
            base->transaction([&] {
                for (const auto &[magasin, enregistrement] : lus) {
                    try {
                        base->put(magasin, enregistrement);
                        if (magasin != Magasin::Meta)
                            ++rapport.operationsReprises;
                    } catch (const ErreurStockage &) {
                        // Enregistrement sans clé lisible : laissé dans la base mise de côté.
                    }
                }
            });
        } catch (const ErreurStockage &) {
            rapport.operationsReprises = 0;
        }
    }
    return base;
}

} // namespace cerulia
