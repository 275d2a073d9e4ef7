#include "core/storage/base_locale.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QStandardPaths>

#include <sqlite3.h>

#include <array>

namespace cerulia {

namespace {

enum Genre { Lire, Ecrire, Supprimer, Tous, Prefixe, Derniere, Vider, SupprimerPrefixe, NombreGenres };

struct Table
{
    const char *nom;
    const char *cle;
};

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
    case Ecrire:
        return "INSERT INTO " + n + "(" + k + ", valeur) VALUES (?1, ?2) ON CONFLICT(" + k
               + ") DO UPDATE SET valeur = excluded.valeur";
    case Supprimer:
        return "DELETE FROM " + n + " WHERE " + k + " = ?1";
    case Tous:
        return "SELECT valeur FROM " + n + " ORDER BY " + k;
    case Prefixe:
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

void lier(sqlite3_stmt *r, int rang, const QString &texte)
{
    const QByteArray utf8 = texte.toUtf8();
    sqlite3_bind_text(r, rang, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

QString colonneTexte(sqlite3_stmt *r, int colonne)
{
    const auto *octets = reinterpret_cast<const char *>(sqlite3_column_text(r, colonne));
    return QString::fromUtf8(octets, sqlite3_column_bytes(r, colonne));
}

} // namespace

struct BaseLocale::Requetes
{
    std::array<std::array<sqlite3_stmt *, NombreGenres>, 4> r{};

    ~Requetes()
    {
        for (auto &ligne : r)
            for (sqlite3_stmt *s : ligne)
                sqlite3_finalize(s);
    }
};

BaseLocale::BaseLocale() = default;

BaseLocale::~BaseLocale()
{
    m_requetes.reset();
    if (m_base)
        sqlite3_close_v2(m_base);
}

QString BaseLocale::cheminParDefaut()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
           + QStringLiteral("/cerulia-local.sqlite");
}

std::unique_ptr<BaseLocale> BaseLocale::ouvrirFichier(const QString &chemin)
{
    std::unique_ptr<BaseLocale> base(new BaseLocale);
    base->ouvrir(QFile::encodeName(chemin).toStdString(), false);
    return base;
}

std::unique_ptr<BaseLocale> BaseLocale::enMemoire()
{
    std::unique_ptr<BaseLocale> base(new BaseLocale);
    base->ouvrir(":memory:", true);
    return base;
}

void BaseLocale::ouvrir(const std::string &chemin, bool memoire)
{
    try {
        if (!memoire) {
            const QString dossier = QFileInfo(QFile::decodeName(QByteArray::fromStdString(chemin))).absolutePath();
            if (!QDir().mkpath(dossier))
                throw ErreurStockage("Base locale : dossier impossible à créer.");
        }
        const int ouverture = sqlite3_open_v2(chemin.c_str(), &m_base,
                                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (ouverture != SQLITE_OK)
            throw ErreurStockage(std::string("Base locale : ouverture impossible : ")
                                 + (m_base ? sqlite3_errmsg(m_base) : sqlite3_errstr(ouverture)));
        sqlite3_busy_timeout(m_base, 5000);
        // WAL + synchronous=FULL : une vente confirmée à l'utilisateur survit à une coupure.
        if (!memoire)
            executer("PRAGMA journal_mode=WAL");
        executer("PRAGMA synchronous=FULL");

        executer("BEGIN IMMEDIATE");
        try {
            for (const Table &t : tables) {
                const std::string creation = std::string("CREATE TABLE IF NOT EXISTS ") + t.nom + " ("
                                             + t.cle + " TEXT PRIMARY KEY, valeur TEXT) WITHOUT ROWID";
                executer(creation.c_str());
            }
            sqlite3_stmt *version = nullptr;
            if (sqlite3_prepare_v2(m_base, "PRAGMA user_version", -1, &version, nullptr) != SQLITE_OK)
                throw ErreurStockage(std::string("Base locale : ") + sqlite3_errmsg(m_base));
            const int lue = sqlite3_step(version) == SQLITE_ROW ? sqlite3_column_int(version, 0) : 0;
            sqlite3_finalize(version);
            // Une base d'une version plus récente garde son numéro : ses tables manquantes
            // seulement sont créées.
            if (lue < versionSchema)
                executer(("PRAGMA user_version=" + std::to_string(versionSchema)).c_str());
            executer("COMMIT");
        } catch (...) {
            sqlite3_exec(m_base, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }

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
    } catch (const std::exception &e) {
        m_erreurOuverture = e.what();
        m_requetes.reset();
        if (m_base) {
            sqlite3_close_v2(m_base);
            m_base = nullptr;
        }
    }
}

void BaseLocale::verifierOuverte() const
{
    if (m_erreurOuverture)
        throw ErreurStockage(*m_erreurOuverture);
}

void BaseLocale::executer(const char *texte)
{
    char *message = nullptr;
    if (sqlite3_exec(m_base, texte, nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string erreur = message ? message : sqlite3_errmsg(m_base);
        sqlite3_free(message);
        throw ErreurStockage("Base locale : " + erreur);
    }
}

sqlite3_stmt *BaseLocale::requete(Magasin magasin, int genre)
{
    verifierOuverte();
    return m_requetes->r[static_cast<std::size_t>(magasin)][static_cast<std::size_t>(genre)];
}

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

std::optional<QJsonObject> BaseLocale::get(Magasin magasin, const QString &cle)
{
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
    const QJsonValue cle = enregistrement.value(champCle(magasin));
    if (!cle.isString() || cle.toString().isEmpty())
        throw ErreurStockage("Base locale : enregistrement sans clé.");
    sqlite3_stmt *r = requete(magasin, Ecrire);
    compterEcriture();
    Remise remise{r};
    lier(r, 1, cle.toString());
    const QByteArray valeur = QJsonDocument(enregistrement).toJson(QJsonDocument::Compact);
    sqlite3_bind_text(r, 2, valeur.constData(), static_cast<int>(valeur.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(r) != SQLITE_DONE)
        throw ErreurStockage(std::string("Base locale : ") + sqlite3_errmsg(m_base));
}

void BaseLocale::supprimer(Magasin magasin, const QString &cle)
{
    sqlite3_stmt *r = requete(magasin, Supprimer);
    compterEcriture();
    Remise remise{r};
    lier(r, 1, cle);
    if (sqlite3_step(r) != SQLITE_DONE)
        throw ErreurStockage(std::string("Base locale : ") + sqlite3_errmsg(m_base));
}

void BaseLocale::supprimerPrefixe(Magasin magasin, const QString &debutCle)
{
    sqlite3_stmt *r = requete(magasin, SupprimerPrefixe);
    compterEcriture();
    Remise remise{r};
    lier(r, 1, debutCle);
    if (sqlite3_step(r) != SQLITE_DONE)
        throw ErreurStockage(std::string("Base locale : ") + sqlite3_errmsg(m_base));
}

namespace {

QList<QJsonObject> lireTout(sqlite3 *base, sqlite3_stmt *r)
{
    QList<QJsonObject> resultat;
    for (;;) {
        const int pas = sqlite3_step(r);
        if (pas == SQLITE_DONE)
            break;
        if (pas != SQLITE_ROW)
            throw ErreurStockage(std::string("Base locale : ") + sqlite3_errmsg(base));
        const QJsonDocument doc = QJsonDocument::fromJson(colonneTexte(r, 0).toUtf8());
        if (!doc.isObject())
            throw ErreurStockage("Base locale : enregistrement illisible.");
        resultat.append(doc.object());
    }
    return resultat;
}

} // namespace

QList<QJsonObject> BaseLocale::tous(Magasin magasin)
{
    sqlite3_stmt *r = requete(magasin, Tous);
    Remise remise{r};
    return lireTout(m_base, r);
}

QList<QJsonObject> BaseLocale::prefixe(Magasin magasin, const QString &debutCle)
{
    sqlite3_stmt *r = requete(magasin, Prefixe);
    Remise remise{r};
    lier(r, 1, debutCle);
    return lireTout(m_base, r);
}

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
    sqlite3_stmt *r = requete(magasin, Vider);
    compterEcriture();
    Remise remise{r};
    if (sqlite3_step(r) != SQLITE_DONE)
        throw ErreurStockage(std::string("Base locale : ") + sqlite3_errmsg(m_base));
}

QString BaseLocale::planRequetePrefixe(Magasin magasin)
{
    verifierOuverte();
    const std::string texte = "EXPLAIN QUERY PLAN " + sql(table(magasin), Prefixe);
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
    m_apresValidation.emplace_back(m_profondeur, std::move(rappel));
}

void BaseLocale::commencer()
{
    verifierOuverte();
    if (m_profondeur == 0)
        executer("BEGIN IMMEDIATE");
    else
        executer(("SAVEPOINT niveau" + std::to_string(m_profondeur)).c_str());
    ++m_profondeur;
}

void BaseLocale::valider()
{
    if (m_profondeur > 1) {
        executer(("RELEASE niveau" + std::to_string(m_profondeur - 1)).c_str());
        for (auto &[niveau, rappel] : m_apresValidation)
            if (niveau >= m_profondeur)
                niveau = m_profondeur - 1;
        --m_profondeur;
        return;
    }
    compterEcriture();
    executer("COMMIT");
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
    if (m_profondeur > 1) {
        const std::string point = "niveau" + std::to_string(m_profondeur - 1);
        sqlite3_exec(m_base, ("ROLLBACK TO " + point).c_str(), nullptr, nullptr, nullptr);
        sqlite3_exec(m_base, ("RELEASE " + point).c_str(), nullptr, nullptr, nullptr);
        std::erase_if(m_apresValidation, [this](const auto &r) { return r.first >= m_profondeur; });
        --m_profondeur;
        return;
    }
    if (m_profondeur == 1) {
        sqlite3_exec(m_base, "ROLLBACK", nullptr, nullptr, nullptr);
        m_profondeur = 0;
        m_apresValidation.clear();
    }
}

} // namespace cerulia
