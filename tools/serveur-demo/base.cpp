#include "base.h"

#include <sqlite3.h>

namespace cerulia::demo {

bool Ligne::nul(const QString &colonne) const
{
    const QVariant v = m_valeurs.value(colonne);
    return !v.isValid() || v.isNull();
}

Base::Base(const QString &chemin)
{
    const QByteArray c = chemin.toUtf8();
    if (sqlite3_open_v2(c.constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
        != SQLITE_OK) {
        // SQLite usually provides a handle even when opening fails. The message belongs to that
        // handle, so it is copied before closing. The close is needed here because the destructor
        // does not run when a constructor throws.
        const QString message = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString();
        sqlite3_close(m_db);
        m_db = nullptr;
        throw ErreurBase(QStringLiteral("Ouverture de la base %1 impossible : %2")
                             .arg(chemin, message)
                             .toStdString());
    }
    sqlite3_busy_timeout(m_db, 5000);
    // SQLite keeps this setting per connection, so it has to be repeated at each opening.
    script("PRAGMA foreign_keys = ON");
    // An in-memory database cannot use WAL. For a file, FULL syncs the log at each commit, so a
    // validated transaction survives a power cut.
    if (chemin != QLatin1String(":memory:")) {
        script("PRAGMA journal_mode = WAL");
        script("PRAGMA synchronous = FULL");
    }
}

// Statements are finalised first, because sqlite3_close refuses to close a connection that still
// has some.
Base::~Base()
{
    for (sqlite3_stmt *s : std::as_const(m_cache))
        sqlite3_finalize(s);
    sqlite3_close(m_db);
}

void Base::echec(const QString &contexte) const
{
    throw ErreurBase(
        QStringLiteral("%1 : %2").arg(contexte, QString::fromUtf8(sqlite3_errmsg(m_db))).toStdString());
}

void Base::script(const char *sql)
{
    char *erreur = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &erreur) != SQLITE_OK) {
        // The message is copied before being freed, and freed before the throw, otherwise it would
        // leak.
        const QString m = QString::fromUtf8(erreur ? erreur : "?");
        sqlite3_free(erreur);
        throw ErreurBase(QStringLiteral("Script SQL : %1").arg(m).toStdString());
    }
}

// The returned statement belongs to m_cache and must not be finalised by the caller. The key is
// the exact SQL text, so values should travel as parameters: putting them in the text would add a
// cache entry for each value.
sqlite3_stmt *Base::preparer(const QString &sql, Parametres params)
{
    sqlite3_stmt *s = m_cache.value(sql);
    if (!s) {
        const QByteArray texte = sql.toUtf8();
        if (sqlite3_prepare_v3(m_db, texte.constData(), int(texte.size()), SQLITE_PREPARE_PERSISTENT,
                               &s, nullptr)
            != SQLITE_OK)
            echec(QStringLiteral("Préparation de « %1 »").arg(sql));
        m_cache.insert(sql, s);
    }
    // SQLite rejects bindings on a statement that is still running, hence the reset. Clearing the
    // old values means a parameter left out becomes NULL instead of keeping the one from the
    // previous call.
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    // Parameters are numbered from 1, whereas result columns start at 0.
    int i = 1;
    for (const QVariant &v : params) {
        int rc = SQLITE_OK;
        if (!v.isValid() || v.isNull()) {
            rc = sqlite3_bind_null(s, i);
        } else {
            switch (v.typeId()) {
            case QMetaType::Bool:
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
                rc = sqlite3_bind_int64(s, i, v.toLongLong());
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(s, i, v.toDouble());
                break;
            case QMetaType::QByteArray: {
                const QByteArray b = v.toByteArray();
                // SQLITE_TRANSIENT makes SQLite copy the bytes, since b is destroyed at the end of
                // this block, before the statement runs.
                rc = sqlite3_bind_blob64(s, i, b.constData(), sqlite3_uint64(b.size()),
                                         SQLITE_TRANSIENT);
                break;
            }
            default: {
                const QByteArray t = v.toString().toUtf8();
                rc = sqlite3_bind_text64(s, i, t.constData(), sqlite3_uint64(t.size()),
                                         SQLITE_TRANSIENT, SQLITE_UTF8);
            }
            }
        }
        if (rc != SQLITE_OK)
            echec(QStringLiteral("Paramètre %1 de « %2 »").arg(i).arg(sql));
        ++i;
    }
    return s;
}

// Rows are copied into memory before the reset, so the result stays valid when the same SQL is run
// again. An error partway through throws and drops the rows already read.
QList<Ligne> Base::lire(const QString &sql, Parametres params)
{
    sqlite3_stmt *s = preparer(sql, params);
    QList<Ligne> lignes;
    const int n = sqlite3_column_count(s);
    QStringList noms;
    for (int c = 0; c < n; ++c)
        noms << QString::fromUtf8(sqlite3_column_name(s, c));
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        Ligne l;
        for (int c = 0; c < n; ++c) {
            switch (sqlite3_column_type(s, c)) {
            case SQLITE_INTEGER:
                l.poser(noms[c], qint64(sqlite3_column_int64(s, c)));
                break;
            case SQLITE_FLOAT:
                l.poser(noms[c], sqlite3_column_double(s, c));
                break;
            case SQLITE_BLOB:
                l.poser(noms[c], QByteArray(static_cast<const char *>(sqlite3_column_blob(s, c)),
                                            sqlite3_column_bytes(s, c)));
                break;
            case SQLITE_NULL:
                l.poser(noms[c], QVariant());
                break;
            default:
                l.poser(noms[c], QString::fromUtf8(reinterpret_cast<const char *>(
                                                       sqlite3_column_text(s, c)),
                                                   sqlite3_column_bytes(s, c)));
            }
        }
        lignes.append(std::move(l));
    }
    if (rc != SQLITE_DONE) {
        sqlite3_reset(s);
        echec(QStringLiteral("Lecture « %1 »").arg(sql));
    }
    sqlite3_reset(s);
    return lignes;
}

// The whole result is loaded through lire even though one row is kept, so the query itself should
// be narrow.
std::optional<Ligne> Base::premiere(const QString &sql, Parametres params)
{
    QList<Ligne> l = lire(sql, params);
    if (l.isEmpty())
        return std::nullopt;
    return l.first();
}

// Returns the first column of the first row. No row and a NULL value both give an invalid
// QVariant, which is why callers can test existence with « SELECT 1 … » and isValid().
QVariant Base::scalaire(const QString &sql, Parametres params)
{
    sqlite3_stmt *s = preparer(sql, params);
    QVariant v;
    const int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) {
        switch (sqlite3_column_type(s, 0)) {
        case SQLITE_INTEGER:
            v = qint64(sqlite3_column_int64(s, 0));
            break;
        case SQLITE_FLOAT:
            v = sqlite3_column_double(s, 0);
            break;
        case SQLITE_NULL:
            break;
        default:
            v = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 0)));
        }
    } else if (rc != SQLITE_DONE) {
        sqlite3_reset(s);
        echec(QStringLiteral("Lecture « %1 »").arg(sql));
    }
    sqlite3_reset(s);
    return v;
}

int Base::executer(const QString &sql, Parametres params)
{
    sqlite3_stmt *s = preparer(sql, params);
    const int rc = sqlite3_step(s);
    sqlite3_reset(s);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW)
        echec(QStringLiteral("Écriture « %1 »").arg(sql));
    // SQLite counts rows for INSERT, UPDATE and DELETE only; after another kind of statement this
    // is the count of an earlier one.
    return sqlite3_changes(m_db);
}

// Les transactions ne s'emboîtent pas : une transaction intérieure rejoint l'extérieure.
void Base::commencer()
{
    // IMMEDIATE takes the write lock at the start, so waiting for another writer happens here and
    // not in the middle of the work.
    if (m_profondeur++ == 0)
        script("BEGIN IMMEDIATE");
}

void Base::valider()
{
    // At depth 2 this only goes down to 1; COMMIT is sent on the step from 1 to 0. Without an open
    // transaction nothing happens.
    if (m_profondeur > 0 && --m_profondeur == 0)
        script("COMMIT");
}

void Base::annuler()
{
    if (m_profondeur == 0)
        return;
    // Cancelling an inner level cancels the whole transaction. The depth drops straight to 0, so a
    // later valider() of an outer level sends no COMMIT.
    m_profondeur = 0;
    // Called directly instead of through script, because annuler runs in the destructor of
    // Transaction, where an exception would end the program.
    sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

} // namespace cerulia::demo
