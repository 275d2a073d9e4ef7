/*
 * Opens a SQLite database and keeps JSON records in it by key, in one table per store. Opening
 * creates the schema and prepares the SQL in one transaction; a failure there is kept as a
 * message, which later operations raise again through verifierOuverte. Reads and writes then pick
 * a prepared statement by store and kind, except that most cache calls go to dedicated methods
 * because cache entries have their own layout. Writes raise the store's version and pass through
 * compterEcriture before touching the database. Transactions nest through m_profondeur: the
 * outermost level is a real BEGIN, deeper ones are savepoints, and callbacks wait for the
 * outermost COMMIT.
 */
#include "core/storage/base_locale.h"

#include <utility>

#include "core/storage/droits_fichiers.h"
#include "core/storage/sqlite_interne.h"

#include "core/journal.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QStandardPaths>

#include <array>

namespace cerulia {

using namespace sqlite_interne;

namespace {

// These values index the second dimension of Requetes::r and select the text in sql().
// NombreGenres must stay last, since it sizes the array and bounds the preparation loop.
enum Genre { Lire, Ecrire, Supprimer, Tous, Prefixe, Derniere, Vider, SupprimerPrefixe, NombreGenres };
// Same order as textesControle: a value added or moved here must move there too, or controler
// would run the wrong instruction.
enum Controle { Commencer, Valider, Annuler, Point, Liberer, Revenir, NombreControles };

struct Table
{
    const char *nom;
    const char *cle;
};

// The order must follow enum Magasin, because table() turns the enum value into an index:
// Magasin::Meta is 3 and gives {"meta", "cle"}.
constexpr std::array<Table, 4> tables{{{"cache", "cle"}, {"outbox", "id"}, {"echecs", "id"}, {"meta", "cle"}}};

const Table &table(Magasin m)
{
    return tables.at(static_cast<std::size_t>(m));
}

// Textes SQL fixes : seuls les noms de table (constantes ci-dessus) y entrent ; toute
// valeur venue de l'extérieur passe par un paramètre lié.
std::string sql(const Table &t, int genre)
{
    const std::string n = t.nom;
    const std::string k = t.cle;
    switch (genre) {
    case Lire:
        return "SELECT valeur FROM " + n + " WHERE " + k + " = ?1";
    // Writing an existing key replaces its valeur instead of failing on the primary key, which is
    // what lets put both insert and update.
    case Ecrire:
        return "INSERT INTO " + n + "(" + k + ", valeur) VALUES (?1, ?2) ON CONFLICT(" + k
               + ") DO UPDATE SET valeur = excluded.valeur";
    case Supprimer:
        return "DELETE FROM " + n + " WHERE " + k + " = ?1";
    case Tous:
        // The key comes back as a second column so that lireTout can name a record it cannot read.
        return "SELECT valeur, " + k + " FROM " + n + " ORDER BY " + k;
    case Prefixe:
        // char(1114111) is U+10FFFF, the highest code point, so the range covers the keys that
        // start with the prefix. With "u1|", the key "u1|x" is inside and "u2|x" is outside. The
        // || operator binds tighter than <, so the bound is the whole concatenation. Unlike LIKE,
        // no character of the prefix acts as a wildcard.
        return "SELECT valeur FROM " + n + " WHERE " + k + " >= ?1 AND " + k + " < ?1 || char(1114111) ORDER BY " + k;
    case Derniere:
        return "SELECT " + k + " FROM " + n + " ORDER BY " + k + " DESC LIMIT 1";
    case Vider:
        return "DELETE FROM " + n;
    case SupprimerPrefixe:
        return "DELETE FROM " + n + " WHERE " + k + " >= ?1 AND " + k + " < ?1 || char(1114111)";
    }
    return {};
}

// Contrôle des transactions, préparé une fois : un même nom pour tous les points de
// sauvegarde, que SQLite empile (RELEASE et ROLLBACK TO visent le plus récent).
const std::array<const char *, NombreControles> textesControle{
    {"BEGIN IMMEDIATE", "COMMIT", "ROLLBACK", "SAVEPOINT niveau", "RELEASE niveau", "ROLLBACK TO niveau"}};

} // namespace

// Owns the prepared statements, indexed by store then kind. The arrays start out null and
// sqlite3_finalize ignores null, so an opening that stops halfway through preparation can still
// destroy this object.
struct BaseLocale::Requetes
{
    std::array<std::array<sqlite3_stmt *, NombreGenres>, 4> r{};
    std::array<sqlite3_stmt *, NombreControles> controle{};

    ~Requetes()
    {
        for (auto &ligne : r)
            for (sqlite3_stmt *s : ligne)
                sqlite3_finalize(s);
        for (sqlite3_stmt *s : controle)
            sqlite3_finalize(s);
    }
};

BaseLocale::BaseLocale() = default;

// Statements are finalized before the connection closes; with any of them left, sqlite3_close_v2
// would keep the connection alive until the last one is gone.
BaseLocale::~BaseLocale()
{
    m_requetes.reset();
    m_requetesCache.reset();
    if (m_base)
        sqlite3_close_v2(m_base);
}

QString BaseLocale::cheminParDefaut()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
           + QStringLiteral("/cerulia-local.sqlite");
}

// Returns an object even when opening failed. The path is set in both cases, and a non-empty path
// is what marks a file database for supprimerSansSynchro.
std::unique_ptr<BaseLocale> BaseLocale::ouvrirFichier(const QString &chemin)
{
    std::unique_ptr<BaseLocale> base(new BaseLocale);
    base->ouvrir(QFile::encodeName(chemin).toStdString(), false);
    base->m_cheminFichier = chemin;
    return base;
}

std::unique_ptr<BaseLocale> BaseLocale::enMemoire()
{
    std::unique_ptr<BaseLocale> base(new BaseLocale);
    base->ouvrir(":memory:", true);
    return base;
}

// Works in two nested levels: the inner try rolls back a half-made schema, the outer one turns the
// failure into a stored message and closes the connection. No std::exception leaves this method.
void BaseLocale::ouvrir(const std::string &chemin, bool memoire)
{
    try {
        if (!memoire) {
            // Noms et crédits des clients : dossier et fichier réservés à l'utilisateur. Le
            // journal WAL et l'index partagé prennent les droits du fichier de la base.
            const QString fichier = QFile::decodeName(QByteArray::fromStdString(chemin));
            if (!creerDossierPrive(QFileInfo(fichier).absolutePath()))
                throw ErreurStockage("Base locale : dossier impossible à créer.");
            // Must come before sqlite3_open_v2, which would otherwise create the file itself with
            // SQLite's default permissions.
            if (!creerFichierPrive(fichier))
                throw ErreurStockage("Base locale : fichier impossible à créer.");
            restreindreFichier(fichier + QStringLiteral("-wal"));
            restreindreFichier(fichier + QStringLiteral("-shm"));
        }
        const int ouverture = sqlite3_open_v2(chemin.c_str(), &m_base,
                                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        // SQLite normally gives a handle even when opening fails, and the detailed message is read
        // from it. The handle is null only when memory ran out, hence the fallback on the code
        // alone.
        if (ouverture != SQLITE_OK)
            throw ErreurStockage(std::string("Base locale : ouverture impossible : ")
                                 + (m_base ? sqlite3_errmsg(m_base) : sqlite3_errstr(ouverture)));
        // Another connection may hold the lock, for example one opened by a worker thread on the
        // same file; SQLite then retries for up to 5 seconds before reporting it busy.
        sqlite3_busy_timeout(m_base, 5000);
        // WAL + synchronous=FULL : une vente confirmée à l'utilisateur survit à une coupure.
        if (!memoire)
            executer("PRAGMA journal_mode=WAL");
        executer("PRAGMA synchronous=FULL");
        // Une page de 50 000 produits traverse le cache de pages de SQLite à chaque écriture :
        // borné à 512 Kio par connexion (2 Mio par défaut), il ne garde pas ce qui ne resservira pas.
        executer("PRAGMA cache_size=-512");

        executer("BEGIN IMMEDIATE");
        try {
            for (const Table &t : tables) {
                if (&t == &table(Magasin::Cache))
                    continue;
                const std::string creation = std::string("CREATE TABLE IF NOT EXISTS ") + t.nom + " ("
                                             + t.cle + " TEXT PRIMARY KEY, valeur TEXT) WITHOUT ROWID";
                executer(creation.c_str());
            }
            // The answer is kept for later: the conversion runs only once preparerCache has been
            // called, still in this transaction.
            const bool ancienCache = creerSchemaCache();
            sqlite3_stmt *version = nullptr;
            if (sqlite3_prepare_v2(m_base, "PRAGMA user_version", -1, &version, nullptr) != SQLITE_OK)
                throw ErreurStockage(std::string("Base locale : ") + sqlite3_errmsg(m_base));
            // No row counts as 0. A new database reads 0 and is raised to versionSchema (1); one
            // that reads 2 is left at 2.
            const int lue = sqlite3_step(version) == SQLITE_ROW ? sqlite3_column_int(version, 0) : 0;
            sqlite3_finalize(version);
            // Une base d'une version plus récente garde son numéro : ses tables manquantes
            // seulement sont créées.
            if (lue < versionSchema)
                executer(("PRAGMA user_version=" + std::to_string(versionSchema)).c_str());

            // Prepared only now because SQLite resolves table names during preparation, so the
            // tables must already exist.
            m_requetes = std::make_unique<Requetes>();
            for (std::size_t i = 0; i < tables.size(); ++i) {
                for (int g = 0; g < NombreGenres; ++g) {
                    const std::string texte = sql(tables[i], g);
                    if (sqlite3_prepare_v3(m_base, texte.c_str(), -1, SQLITE_PREPARE_PERSISTENT,
                                           &m_requetes->r[i][static_cast<std::size_t>(g)], nullptr)
                        != SQLITE_OK)
                        throw ErreurStockage(std::string("Base locale : ") + sqlite3_errmsg(m_base));
                }
            }
            for (std::size_t c = 0; c < textesControle.size(); ++c)
                if (sqlite3_prepare_v3(m_base, textesControle[c], -1, SQLITE_PREPARE_PERSISTENT,
                                       &m_requetes->controle[c], nullptr)
                    != SQLITE_OK)
                    throw ErreurStockage(std::string("Base locale : ") + sqlite3_errmsg(m_base));
            preparerCache();
            if (ancienCache)
                convertirAncienCache();
            executer("COMMIT");
        } catch (...) {
            // Calls sqlite3_exec directly rather than executer: a rollback that fails must not
            // throw and replace the original error.
            sqlite3_exec(m_base, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    } catch (const std::exception &e) {
        // From here m_erreurOuverture marks the database as unusable. The statements go before the
        // connection, and m_base returns to null so that the destructor does not close it twice.
        m_erreurOuverture = e.what();
        qCCritical(journalCache) << "ouverture de la base locale impossible :" << e.what();
        m_requetes.reset();
        m_requetesCache.reset();
        if (m_base) {
            sqlite3_close_v2(m_base);
            m_base = nullptr;
        }
    }
}

// Also covers a database that opened well and was condemned later: annuler fills the same field
// when a rollback fails.
void BaseLocale::verifierOuverte() const
{
    if (m_erreurOuverture)
        throw ErreurStockage(*m_erreurOuverture);
}

void BaseLocale::executer(const char *texte)
{
    char *message = nullptr;
    if (sqlite3_exec(m_base, texte, nullptr, nullptr, &message) != SQLITE_OK) {
        // Copied before sqlite3_free, since the text belongs to SQLite. It may be null, and the
        // connection's own message is used then.
        const std::string erreur = message ? message : sqlite3_errmsg(m_base);
        sqlite3_free(message);
        throw ErreurStockage("Base locale : " + erreur);
    }
}

sqlite3_stmt *BaseLocale::requete(Magasin magasin, int genre)
{
    // Must come first: m_requetes is null after a failed opening. Writers call requete before
    // compterEcriture, so a refused call is not counted as a write.
    verifierOuverte();
    return m_requetes->r[static_cast<std::size_t>(magasin)][static_cast<std::size_t>(genre)];
}

// Called before the SQL runs, so a simulated failure writes nothing. With echouerEcriture(2), the
// first write takes the counter from 2 to 1 and passes, the second takes it to 0 and throws, and
// the following ones pass again.
void BaseLocale::compterEcriture()
{
    ++m_ecritures;
    if (m_panneDans > 0 && --m_panneDans == 0)
        throw ErreurStockage("Base locale : panne d'écriture simulée.");
}

void BaseLocale::echouerEcriture(int rang)
{
    m_panneDans = rang > 0 ? rang : 0;
}

QString BaseLocale::champCle(Magasin magasin)
{
    return QString::fromLatin1(table(magasin).cle);
}

// A missing key gives nullopt, whereas a record that is not a JSON object throws, so the caller
// cannot mistake damage for absence.
std::optional<QJsonObject> BaseLocale::get(Magasin magasin, const QString &cle)
{
    if (magasin == Magasin::Cache)
        return lireEntreeCache(cle);
    sqlite3_stmt *r = requete(magasin, Lire);
    Remise remise{r};
    lier(r, 1, cle);
    const int pas = sqlite3_step(r);
    if (pas == SQLITE_DONE)
        return std::nullopt;
    if (pas != SQLITE_ROW)
        throw ErreurStockage(std::string("Base locale : ") + sqlite3_errmsg(m_base));
    const QJsonDocument doc = QJsonDocument::fromJson(colonneTexte(r, 0).toUtf8());
    if (!doc.isObject())
        throw ErreurStockage("Base locale : enregistrement illisible.");
    return doc.object();
}

void BaseLocale::put(Magasin magasin, const QJsonObject &enregistrement)
{
    // Raised before the checks and the write, so even a failed put changes the version. That costs
    // a caller a needless recount at worst, never a stale count.
    ++m_versions[static_cast<std::size_t>(magasin)];
    const QJsonValue cle = enregistrement.value(champCle(magasin));
    // The key must be non-empty text: an "id" holding the number 12 is refused, not converted.
    if (!cle.isString() || cle.toString().isEmpty())
        throw ErreurStockage("Base locale : enregistrement sans clé.");
    if (magasin == Magasin::Cache) {
        verifierOuverte();
        compterEcriture();
        ecrireEntreeCache(cle.toString(), enregistrement);
        return;
    }
    sqlite3_stmt *r = requete(magasin, Ecrire);
    compterEcriture();
    Remise remise{r};
    lier(r, 1, cle.toString());
    const QByteArray valeur = QJsonDocument(enregistrement).toJson(QJsonDocument::Compact);
    lier(r, 2, valeur);
    if (sqlite3_step(r) != SQLITE_DONE)
        throw ErreurStockage(std::string("Base locale : ") + sqlite3_errmsg(m_base));
}

// Outside the cache, deleting an absent key is not an error: the DELETE simply finishes without
// touching a row. It still counts as a write and changes the version.
void BaseLocale::supprimer(Magasin magasin, const QString &cle)
{
    ++m_versions[static_cast<std::size_t>(magasin)];
    if (magasin == Magasin::Cache) {
        verifierOuverte();
        compterEcriture();
        supprimerEntreeCache(cle);
        return;
    }
    sqlite3_stmt *r = requete(magasin, Supprimer);
    compterEcriture();
    Remise remise{r};
    lier(r, 1, cle);
    if (sqlite3_step(r) != SQLITE_DONE)
        throw ErreurStockage(std::string("Base locale : ") + sqlite3_errmsg(m_base));
}

void BaseLocale::supprimerSansSynchro(Magasin magasin, const QString &cle)
{
    // Inside a transaction the synchronous level cannot change, and the outer COMMIT decides
    // durability anyway. A database in memory has no disk to wait for.
    if (enTransaction() || m_cheminFichier.isEmpty()) {
        supprimer(magasin, cle);
        return;
    }
    verifierOuverte();
    executer("PRAGMA synchronous=NORMAL");
    try {
        supprimer(magasin, cle);
    } catch (...) {
        // Restores the level without throwing, so the caller receives the error of the deletion
        // itself.
        sqlite3_exec(m_base, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
        throw;
    }
    // The level belongs to the connection: left at NORMAL, later commits would also stop waiting
    // for the disk.
    executer("PRAGMA synchronous=FULL");
}

void BaseLocale::supprimerPrefixe(Magasin magasin, const QString &debutCle)
{
    ++m_versions[static_cast<std::size_t>(magasin)];
    if (magasin == Magasin::Cache) {
        verifierOuverte();
        compterEcriture();
        supprimerPrefixeCache(debutCle);
        return;
    }
    sqlite3_stmt *r = requete(magasin, SupprimerPrefixe);
    compterEcriture();
    Remise remise{r};
    lier(r, 1, debutCle);
    if (sqlite3_step(r) != SQLITE_DONE)
        throw ErreurStockage(std::string("Base locale : ") + sqlite3_errmsg(m_base));
}

namespace {

// illisibles non nul : la clé d'un enregistrement illisible (valeur NULL, JSON abîmé)
// y est notée et la lecture continue ; sinon il fait échouer toute la lecture.
QList<QJsonObject> lireTout(sqlite3 *base, sqlite3_stmt *r, QStringList *illisibles = nullptr)
{
    QList<QJsonObject> resultat;
    for (;;) {
        const int pas = sqlite3_step(r);
        if (pas == SQLITE_DONE)
            break;
        if (pas != SQLITE_ROW)
            throw ErreurStockage(std::string("Base locale : ") + sqlite3_errmsg(base));
        const QJsonDocument doc = QJsonDocument::fromJson(colonneOctets(r, 0));
        if (!doc.isObject()) {
            if (!illisibles)
                throw ErreurStockage("Base locale : enregistrement illisible.");
            // Column 1 exists only in the Tous query. A caller using the Prefixe query, which
            // returns valeur alone, must therefore pass no list.
            illisibles->append(colonneTexte(r, 1));
            continue;
        }
        resultat.append(doc.object());
    }
    return resultat;
}

} // namespace

QList<QJsonObject> BaseLocale::tous(Magasin magasin, QStringList *illisibles)
{
    if (magasin == Magasin::Cache)
        return entreesCache(requeteCache(TetesTous));
    sqlite3_stmt *r = requete(magasin, Tous);
    Remise remise{r};
    return lireTout(m_base, r, illisibles);
}

QList<QJsonObject> BaseLocale::prefixe(Magasin magasin, const QString &debutCle)
{
    if (magasin == Magasin::Cache) {
        sqlite3_stmt *r = requeteCache(TetesPrefixe);
        lier(r, 1, debutCle);
        return entreesCache(r);
    }
    sqlite3_stmt *r = requete(magasin, Prefixe);
    Remise remise{r};
    lier(r, 1, debutCle);
    return lireTout(m_base, r);
}

// The cache needs no separate path here, because only the key is read and not the entry's data. An
// empty table gives nullopt.
std::optional<QString> BaseLocale::derniereCle(Magasin magasin)
{
    sqlite3_stmt *r = requete(magasin, Derniere);
    Remise remise{r};
    const int pas = sqlite3_step(r);
    if (pas == SQLITE_DONE)
        return std::nullopt;
    if (pas != SQLITE_ROW)
        throw ErreurStockage(std::string("Base locale : ") + sqlite3_errmsg(m_base));
    return colonneTexte(r, 0);
}

void BaseLocale::vider(Magasin magasin)
{
    ++m_versions[static_cast<std::size_t>(magasin)];
    if (magasin == Magasin::Cache) {
        verifierOuverte();
        compterEcriture();
        viderCache();
        return;
    }
    sqlite3_stmt *r = requete(magasin, Vider);
    compterEcriture();
    Remise remise{r};
    if (sqlite3_step(r) != SQLITE_DONE)
        throw ErreurStockage(std::string("Base locale : ") + sqlite3_errmsg(m_base));
}

QString BaseLocale::planRequetePrefixe(Magasin magasin)
{
    return plan(sql(table(magasin), Prefixe));
}

// The query is explained but not run, so its parameters can stay unbound. Column 3 of EXPLAIN
// QUERY PLAN holds the readable description of each step.
QString BaseLocale::plan(const std::string &requeteSql)
{
    verifierOuverte();
    const std::string texte = "EXPLAIN QUERY PLAN " + requeteSql;
    sqlite3_stmt *r = nullptr;
    if (sqlite3_prepare_v2(m_base, texte.c_str(), -1, &r, nullptr) != SQLITE_OK)
        throw ErreurStockage(std::string("Base locale : ") + sqlite3_errmsg(m_base));
    QStringList lignes;
    while (sqlite3_step(r) == SQLITE_ROW)
        lignes << colonneTexte(r, 3);
    sqlite3_finalize(r);
    return lignes.join(QLatin1Char('\n'));
}

void BaseLocale::apresValidation(std::function<void()> rappel)
{
    if (m_profondeur == 0) {
        rappel();
        return;
    }
    // The level is stored with the callback so that cancelling a nested transaction drops only
    // what was registered inside it.
    m_apresValidation.emplace_back(m_profondeur, std::move(rappel));
}

void BaseLocale::controler(int genre)
{
    sqlite3_stmt *r = m_requetes->controle[static_cast<std::size_t>(genre)];
    const int pas = sqlite3_step(r);
    if (pas != SQLITE_DONE) {
        // The message is copied before the reset, and the reset is needed on both paths so that
        // the statement can run again.
        const std::string erreur = sqlite3_errmsg(m_base);
        sqlite3_reset(r);
        throw ErreurStockage("Base locale : " + erreur);
    }
    sqlite3_reset(r);
}

// For paths that are already handling a failure: throwing here would hide the first error.
void BaseLocale::controlerSansErreur(int genre)
{
    sqlite3_stmt *r = m_requetes->controle[static_cast<std::size_t>(genre)];
    sqlite3_step(r);
    sqlite3_reset(r);
}

void BaseLocale::purgerJournal()
{
    int pages = -1, copiees = -1;
    const int code = sqlite3_wal_checkpoint_v2(m_base, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &pages, &copiees);
    // Base en mémoire (pas de WAL) : pages = -1 et rien à purger.
    m_journalDouteux = code != SQLITE_OK || pages > 0;
    if (m_journalDouteux)
        qCWarning(journalCache) << "journal WAL non purgé après une validation refusée :" << sqlite3_errmsg(m_base);
}

// At depth 0 this runs BEGIN IMMEDIATE and moves to 1; a nested call runs SAVEPOINT and moves to
// 2. The depth rises only after success, and transaction() calls this outside its try, so a failed
// start is not followed by annuler.
void BaseLocale::commencer()
{
    verifierOuverte();
    // Only at depth 0, because SQLite cannot checkpoint while this connection is inside a write
    // transaction.
    if (m_journalDouteux && m_profondeur == 0) {
        purgerJournal();
        if (m_journalDouteux)
            throw ErreurStockage("Base locale : le disque refuse encore l'écriture.");
    }
    controler(m_profondeur == 0 ? Commencer : Point);
    ++m_profondeur;
}

void BaseLocale::valider()
{
    if (m_profondeur > 1) {
        controler(Liberer);
        // The callbacks now belong to the enclosing level: on leaving depth 3, those marked 3
        // become 2, so a later cancellation of level 2 still drops them.
        for (auto &[niveau, rappel] : m_apresValidation)
            if (niveau >= m_profondeur)
                niveau = m_profondeur - 1;
        --m_profondeur;
        return;
    }
    // Only the outermost validation counts as a write. It stands outside the try below: a failure
    // simulated here happens before COMMIT and does not ask for a journal purge.
    compterEcriture();
    try {
        controler(Valider);
    } catch (...) {
        // Remembered for annuler, which transaction() calls next. m_profondeur is still 1, so the
        // rollback addresses the right level.
        m_validationRefusee = true;
        throw;
    }
    // Depth and list are reset before any callback runs, so a callback may open a transaction of
    // its own, or call apresValidation and be served at once, without disturbing the loop.
    m_profondeur = 0;
    auto rappels = std::move(m_apresValidation);
    m_apresValidation.clear();
    for (auto &[niveau, rappel] : rappels) {
        // Les données sont validées : une panne d'un abonné ne doit pas faire croire
        // à l'appelant que son écriture a échoué.
        try {
            rappel();
        } catch (...) {
        }
    }
}

void BaseLocale::annuler()
{
    // Ce qui a été écrit puis annulé : tout compte tenu d'après les versions est à refaire.
    for (quint64 &v : m_versions)
        ++v;
    if (m_profondeur > 1) {
        // ROLLBACK TO undoes the writes but leaves the savepoint on the stack; the RELEASE that
        // follows removes it, otherwise the next level would target the wrong one.
        controlerSansErreur(Revenir);
        controlerSansErreur(Liberer);
        // On cancelling depth 2, callbacks marked 2 go and those marked 1 stay with the outer
        // transaction.
        std::erase_if(m_apresValidation, [this](const auto &r) { return r.first >= m_profondeur; });
        --m_profondeur;
        return;
    }
    if (m_profondeur == 1) {
        sqlite3_stmt *r = m_requetes->controle[Annuler];
        const int pas = sqlite3_step(r);
        sqlite3_reset(r);
        m_profondeur = 0;
        m_apresValidation.clear();
        // std::exchange clears the flag whatever follows. The purge needs the transaction to be
        // over: either ROLLBACK succeeded, or SQLite had already rolled back by itself, which
        // autocommit mode reveals.
        if (std::exchange(m_validationRefusee, false) && (pas == SQLITE_DONE || sqlite3_get_autocommit(m_base)))
            purgerJournal();
        // Une annulation manquée laisse la connexion dans une transaction à moitié faite :
        // la suite la validerait en silence. Dit au journal, et la base refuse désormais
        // toute opération avec ce message.
        if (pas != SQLITE_DONE && !sqlite3_get_autocommit(m_base)) {
            const std::string erreur = std::string("Base locale : annulation impossible : ") + sqlite3_errmsg(m_base);
            qCCritical(journalCache) << erreur.c_str();
            m_erreurOuverture = erreur;
        } else if (pas != SQLITE_DONE) {
            // SQLite had already ended the transaction, so ROLLBACK found nothing to undo. The
            // connection stays usable and a warning is enough.
            qCWarning(journalCache) << "annulation :" << sqlite3_errmsg(m_base);
        }
    }
}

// Uses a savepoint without changing m_profondeur, so enTransaction() gives the same answer inside
// f. Outside a transaction, the SAVEPOINT opens one and its RELEASE commits it. The caller must
// have called verifierOuverte first, since controler reads m_requetes without checking it.
void BaseLocale::atomique(const std::function<void()> &f)
{
    controler(Point);
    try {
        f();
        controler(Liberer);
    } catch (...) {
        controlerSansErreur(Revenir);
        controlerSansErreur(Liberer);
        throw;
    }
}

} // namespace cerulia
