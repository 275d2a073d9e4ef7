#include "core/storage/reprise_base.h"

#include "core/storage/lecture_pages.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>

#include <sqlite3.h>

#include <algorithm>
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

// Magasin d'un enregistrement retrouvé page à page, d'après son contenu : le schéma qui
// disait sa table est peut-être perdu.
std::optional<Magasin> magasinDe(const QJsonObject &v)
{
    if (v.value(QLatin1String("id")).isString() && v.value(QLatin1String("operation")).isObject())
        return Magasin::Echecs;
    if (v.value(QLatin1String("id")).isString() && v.value(QLatin1String("methode")).isString()
        && v.value(QLatin1String("chemin")).isString() && !v.contains(QLatin1String("data")))
        return Magasin::Outbox;
    const QJsonValue cle = v.value(QLatin1String("cle"));
    if (cle.isString() && !cle.toString().contains(QLatin1Char('|')) && !v.contains(QLatin1String("chemin")))
        return Magasin::Meta;
    return std::nullopt; // le cache : il se recharge depuis le serveur
}

QString cleEnregistrement(Magasin magasin, const QJsonObject &v)
{
    return v.value(QLatin1String(magasin == Magasin::Meta ? "cle" : "id")).toString();
}

QByteArray lireFichier(const QString &chemin)
{
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Un début d'opération dont la suite est perdue : les champs d'une opération sont écrits
// dans l'ordre des noms (« chemin », « cle », « corps », « creeLe », …, « methode »).
std::optional<std::pair<QString, OperationIllisible>> operationIllisible(const QByteArray &fragment)
{
    static const QRegularExpression debut(
        QStringLiteral(R"re(^\{"chemin":"([^"]*)","cle":"([0-9a-f-]{36})")re"));
    const QString texte = QString::fromUtf8(fragment);
    const QRegularExpressionMatch m = debut.match(texte);
    if (!m.hasMatch())
        return std::nullopt;
    OperationIllisible op;
    op.chemin = m.captured(1);
    static const QRegularExpression methode(QStringLiteral(R"re("methode":"([A-Z]+)")re"));
    static const QRegularExpression creeLe(QStringLiteral(R"re("creeLe":"([^"]+)")re"));
    static const QRegularExpression effectueLe(QStringLiteral(R"re("effectueLe":"([^"]+)")re"));
    op.methode = methode.match(texte).captured(1);
    if (op.methode.isEmpty()) {
        // Seules les fiches se modifient (PATCH) ; tout le reste est créé (POST).
        static const QRegularExpression fiche(QStringLiteral(R"re(^/pharmacies/me(/(clients|catalogue)/[^/]+)?$)re"));
        op.methode = fiche.match(op.chemin).hasMatch() ? QStringLiteral("PATCH") : QStringLiteral("POST");
    }
    op.creeLe = creeLe.match(texte).captured(1);
    if (op.creeLe.isEmpty())
        op.creeLe = effectueLe.match(texte).captured(1); // la date d'une vente, dans son corps
    return std::pair{m.captured(2), op};
}

struct Retrouve
{
    std::vector<std::pair<Magasin, QJsonObject>> enregistrements;
    QList<OperationIllisible> perdues;
    bool pagesIllisibles = false;
};

// Ce que SQLite relit encore, complété par la lecture page à page du fichier et de son
// journal : chaque enregistrement une fois, celui de SQLite d'abord.
Retrouve retrouver(std::vector<std::pair<Magasin, QJsonObject>> parSqlite, const QByteArray &fichier,
                   const QByteArray &journal)
{
    Retrouve r;
    QSet<QString> vus;
    QSet<QString> clesReprises;
    const auto garder = [&](Magasin magasin, const QJsonObject &v) {
        const QString cle = cleEnregistrement(magasin, v);
        if (cle.isEmpty() || vus.contains(QString::number(int(magasin)) + cle))
            return;
        vus.insert(QString::number(int(magasin)) + cle);
        if (magasin == Magasin::Outbox)
            clesReprises.insert(v.value(QLatin1String("cle")).toString());
        r.enregistrements.emplace_back(magasin, v);
    };
    for (const auto &[magasin, v] : parSqlite)
        garder(magasin, v);
    const LecturePages pages = lirePages(fichier, journal);
    for (const QJsonObject &v : pages.valeurs)
        if (const auto magasin = magasinDe(v))
            garder(*magasin, v);
    QSet<QString> perduesVues;
    bool fragmentsAnonymes = false;
    for (const QByteArray &fragment : pages.fragments) {
        const auto perdue = operationIllisible(fragment);
        // Un début d'enregistrement qu'on ne sait pas nommer : une partie illisible, où une
        // opération a pu se trouver (une file incomplète ne se tait jamais).
        if (!perdue)
            fragmentsAnonymes = true;
        if (!perdue || clesReprises.contains(perdue->first) || perduesVues.contains(perdue->first))
            continue;
        perduesVues.insert(perdue->first);
        r.perdues.append(perdue->second);
    }
    std::sort(r.perdues.begin(), r.perdues.end(),
              [](const OperationIllisible &a, const OperationIllisible &b) { return a.creeLe < b.creeLe; });
    r.pagesIllisibles = pages.pagesIllisibles > 0 || fragmentsAnonymes;
    return r;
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

QString RapportReprise::message(const std::function<QString(const OperationIllisible &)> &decrire) const
{
    QString texte = QStringLiteral("La base locale de ce poste était endommagée. Elle a été mise de côté (« %1 ») "
                                   "et une base neuve a été créée.")
                        .arg(QFileInfo(cheminGarde).fileName());
    if (operationsReprises > 0)
        texte += QStringLiteral(" %1 opération(s) en attente ont été reprises et seront envoyées.").arg(operationsReprises);
    else if (operationsPerdues.isEmpty())
        texte += QStringLiteral(" Aucune opération en attente n’y a été retrouvée.");
    if (!operationsPerdues.isEmpty()) {
        QStringList noms;
        for (const OperationIllisible &op : operationsPerdues) {
            if (noms.size() == 5) {
                noms.append(QStringLiteral("…"));
                break;
            }
            noms.append(decrire ? decrire(op) : op.methode + QLatin1Char(' ') + op.chemin);
        }
        texte += QStringLiteral(" %1 opération(s) en attente n’ont pas pu être relues (%2) : refaites-les si "
                                "elles manquent sur le serveur.")
                     .arg(operationsPerdues.size())
                     .arg(noms.join(QStringLiteral(", ")));
    }
    if (pagesIllisibles)
        texte += QStringLiteral(" Des parties du fichier étaient illisibles et ont pu contenir d’autres opérations : "
                                "il est gardé tel quel.");
    return texte + QStringLiteral(" Les données en cache seront rechargées depuis le serveur.");
}

std::unique_ptr<BaseLocale> ouvrirBaseAvecReprise(const QString &chemin, RapportReprise &rapport)
{
    rapport = {};
    std::vector<std::pair<Magasin, QJsonObject>> lus;
    // Les octets tels que trouvés, avant que SQLite n'ouvre (et ne fusionne) le journal.
    QByteArray octets;
    QByteArray journal;
    if (QFileInfo(chemin).isFile()) {
        octets = lireFichier(chemin);
        journal = lireFichier(chemin + QStringLiteral("-wal"));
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
    Retrouve retrouve;
    if (!rapport.endommagee) {
        octets.clear();
        journal.clear();
    }
    if (rapport.endommagee) {
        // SQLite s'arrête à la première page illisible : la lecture page à page va au-delà.
        retrouve = retrouver(std::move(lus), octets, journal);
        lus = std::move(retrouve.enregistrements);
        rapport.operationsPerdues = retrouve.perdues;
        rapport.pagesIllisibles = retrouve.pagesIllisibles;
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
                        if (magasin == Magasin::Outbox)
                            ++rapport.operationsReprises;
                        else if (magasin == Magasin::Echecs)
                            ++rapport.refusRepris;
                    } catch (const ErreurStockage &) {
                        // Enregistrement sans clé lisible : laissé dans la base mise de côté.
                    }
                }
            });
        } catch (const ErreurStockage &) {
            rapport.operationsReprises = 0;
            rapport.refusRepris = 0;
        }
    }
    return base;
}

} // namespace cerulia
