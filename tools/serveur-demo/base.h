/*
 * Gives the server access to SQLite through one connection object, rows detached from it and a
 * scope guard for writes. Rows hold copied values, so they can outlive the statement that produced
 * them. Code that must write several things together creates a Transaction, works through the same
 * Base, then calls valider().
 */
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <initializer_list>
#include <optional>
#include <stdexcept>

struct sqlite3;
struct sqlite3_stmt;

namespace cerulia::demo {

class ErreurBase : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Une ligne lue : colonnes par nom.
class Ligne
{
public:
    // An unknown column gives an invalid QVariant, which the typed readers turn into 0 or an empty
    // value. A misspelled name therefore raises no error; use nul() where NULL must differ from 0.
    QVariant valeur(const QString &colonne) const { return m_valeurs.value(colonne); }
    bool nul(const QString &colonne) const;
    QString texte(const QString &colonne) const { return valeur(colonne).toString(); }
    qint64 entier(const QString &colonne) const { return valeur(colonne).toLongLong(); }
    double reel(const QString &colonne) const { return valeur(colonne).toDouble(); }
    QByteArray octets(const QString &colonne) const { return valeur(colonne).toByteArray(); }
    void poser(const QString &colonne, const QVariant &v) { m_valeurs.insert(colonne, v); }

private:
    QHash<QString, QVariant> m_valeurs;
};

using Parametres = std::initializer_list<QVariant>;

// Base SQLite de la plateforme : requêtes préparées seulement, mises en cache.
class Base
{
public:
    explicit Base(const QString &chemin);
    ~Base();
    // A copy would finalise the same statements and close the same connection twice.
    Base(const Base &) = delete;
    Base &operator=(const Base &) = delete;

    void script(const char *sql);
    QList<Ligne> lire(const QString &sql, Parametres params = {});
    std::optional<Ligne> premiere(const QString &sql, Parametres params = {});
    QVariant scalaire(const QString &sql, Parametres params = {});
    // Renvoie le nombre de lignes touchées.
    int executer(const QString &sql, Parametres params = {});

    void commencer();
    void valider();
    void annuler();
    bool enTransaction() const { return m_profondeur > 0; }

private:
    sqlite3_stmt *preparer(const QString &sql, Parametres params);
    [[noreturn]] void echec(const QString &contexte) const;

    sqlite3 *m_db = nullptr;
    QHash<QString, sqlite3_stmt *> m_cache;
    // Number of open levels; only the first and last reach SQLite.
    int m_profondeur = 0;
};

// Transaction d'écriture ; annulée à la destruction si elle n'a pas été validée.
class Transaction
{
public:
    explicit Transaction(Base &base) : m_base(base) { m_base.commencer(); }
    ~Transaction()
    {
        if (!m_finie)
            m_base.annuler();
    }
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void valider()
    {
        m_base.valider();
        m_finie = true;
    }

private:
    // Held by reference, so the Base must outlive the guard.
    Base &m_base;
    bool m_finie = false;
};

void creerSchema(Base &base);

} // namespace cerulia::demo
