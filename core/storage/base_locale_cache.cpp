// Magasin « cache » de la base locale : une ligne de tête par entrée, et une ligne par
// élément quand la donnée de l'entrée est une liste.

#include "core/storage/base_locale.h"

#include "core/storage/sqlite_interne.h"
#include "core/texte_json.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace cerulia {

using namespace sqlite_interne;

namespace {

// Array data leaves the head row under this name and comes back under it on reading, so the writer
// and the readers have to share the constant.
const QString champData = QStringLiteral("data");

// Textes SQL fixes : toute valeur venue de l'extérieur passe par un paramètre lié.
const char *sqlCache(int genre)
{
    // Parameter numbers and column order are a contract with the callers, which bind and read by
    // position: changing a text here means changing the matching lier and colonne calls.
    switch (genre) {
    case TeteLire:
        return "SELECT valeur, liste FROM cache WHERE cle = ?1";
    case TeteEcrire:
        // The upsert keeps one head per key and rewrites liste together with valeur, so an entry
        // can turn from list to plain value, or back, without a stale flag.
        return "INSERT INTO cache(cle, liste, valeur) VALUES (?1, ?2, ?3) ON CONFLICT(cle) DO UPDATE "
               "SET liste = excluded.liste, valeur = excluded.valeur";
    case TetesTous:
        return "SELECT cle, valeur, liste FROM cache ORDER BY cle";
    case TetesPrefixe:
        // Prefix search written as a key interval, so the primary key can serve it. The upper
        // bound is the prefix followed by the highest Unicode code point: for "u1|/ventes", the
        // key "u1|/ventes?page=2" falls inside and "u1|/zones" outside.
        return "SELECT cle, valeur, liste FROM cache WHERE cle >= ?1 AND cle < ?1 || char(1114111) ORDER BY cle";
    case ListesPrefixe:
        return "SELECT cle FROM cache WHERE cle >= ?1 AND cle < ?1 || char(1114111) AND liste = 1 ORDER BY cle";
    case EstListe:
        return "SELECT liste FROM cache WHERE cle = ?1";
    case ElementsTous:
        return "SELECT pos, valeur FROM cache_elements WHERE cle = ?1 ORDER BY pos";
    case ElementsParId:
        // Sans statistiques, SQLite préfère l'intervalle de la clé primaire sur « cle », soit
        // tout le catalogue : l'index des ids est exigé (la préparation échouerait sans lui).
        return "SELECT pos, valeur FROM cache_elements INDEXED BY cache_elements_id "
               "WHERE cle = ?1 AND id = ?2 ORDER BY pos";
    case ElementInserer:
        return "INSERT INTO cache_elements(cle, pos, id, valeur) VALUES (?1, ?2, ?3, ?4)";
    // IS, unlike =, also matches when both ids are NULL, so elements without a text id can take
    // this path too.
    case ElementRemplacerValeur:
        // Id inchangé : seule la valeur est réécrite, l'index des ids n'est pas touché.
        return "UPDATE cache_elements SET valeur = ?4 WHERE cle = ?1 AND pos = ?2 AND id IS ?3";
    case ElementRemplacer:
        return "UPDATE cache_elements SET id = ?3, valeur = ?4 WHERE cle = ?1 AND pos = ?2";
    case ElementSupprimer:
        return "DELETE FROM cache_elements WHERE cle = ?1 AND pos = ?2";
    case ElementsSupprimer:
        return "DELETE FROM cache_elements WHERE cle = ?1";
    case ElementsSupprimerPrefixe:
        return "DELETE FROM cache_elements WHERE cle >= ?1 AND cle < ?1 || char(1114111)";
    case ElementsVider:
        return "DELETE FROM cache_elements";
    case TetesSupprimer:
        return "DELETE FROM cache WHERE cle = ?1";
    case TetesSupprimerPrefixe:
        return "DELETE FROM cache WHERE cle >= ?1 AND cle < ?1 || char(1114111)";
    case TetesVider:
        return "DELETE FROM cache";
    case PositionTete:
        return "SELECT min(pos) FROM cache_elements WHERE cle = ?1";
    // With positions -1, 0, 1, 2 and a limit of 3, the subquery gives 2 and only that row goes.
    // With three elements or fewer it gives NULL, the comparison is never true and nothing is
    // deleted.
    case Couper:
        // La position du premier élément en trop, s'il y en a un, puis tout ce qui suit.
        return "DELETE FROM cache_elements WHERE cle = ?1 AND pos >= "
               "(SELECT pos FROM cache_elements WHERE cle = ?1 ORDER BY pos LIMIT 1 OFFSET ?2)";
    }
    return "";
}

// L'id d'un élément, indexé : seulement le texte « id » d'un objet.
void lierId(sqlite3_stmt *r, int rang, const QJsonValue &element)
{
    // A number, a missing id or an element that is not an object is stored as NULL, which the
    // partial index leaves out; elementsParId cannot find such elements, so their list has to be
    // scanned.
    const QJsonValue id = element.isObject() ? element.toObject().value(QLatin1String("id")) : QJsonValue();
    if (id.isString())
        lier(r, rang, id.toString());
    else
        lierNul(r, rang);
}

QJsonValue lireElement(const QByteArray &texte)
{
    // Le cas courant, un objet, sans l'enveloppe de lireJson.
    if (texte.startsWith('{')) {
        // Text that starts with a brace but does not parse as an object does not get a second try
        // through lireJson: it falls through to the exception below.
        const QJsonDocument doc = QJsonDocument::fromJson(texte);
        if (doc.isObject())
            return doc.object();
    } else if (const auto valeur = lireJson(texte)) {
        return *valeur;
    }
    throw ErreurStockage("Base locale : élément de liste illisible.");
}

QJsonObject lireTete(const QByteArray &texte)
{
    // A head is an object even when the entry's data is a list, because the list is only one field
    // of the record.
    const QJsonDocument doc = QJsonDocument::fromJson(texte);
    if (!doc.isObject())
        throw ErreurStockage("Base locale : enregistrement illisible.");
    return doc.object();
}

bool ligne(sqlite3 *base, sqlite3_stmt *r)
{
    // Separates a row from the normal end of the results; any other code, such as a busy or
    // damaged database, goes to echec instead of passing for an empty result.
    const int pas = sqlite3_step(r);
    if (pas == SQLITE_ROW)
        return true;
    if (pas != SQLITE_DONE)
        echec(base);
    return false;
}

} // namespace

bool BaseLocale::creerSchemaCache()
{
    // Une base faite avant le rangement par élément n'a pas la colonne « liste » : on
    // l'ajoute, et ses listes seront rangées par élément (convertirAncienCache).
    sqlite3_stmt *r = nullptr;
    if (sqlite3_prepare_v2(m_base,
                           "SELECT count(*), sum(name = 'liste') FROM pragma_table_info('cache')", -1, &r,
                           nullptr)
        != SQLITE_OK)
        echec(m_base);
    // A missing table gives count 0 and a NULL sum, which reads as 0. Testing existe first keeps
    // that case from being taken for an old table. Both columns are read before the finalize,
    // which ends access to them.
    const bool existe = sqlite3_step(r) == SQLITE_ROW && sqlite3_column_int(r, 0) > 0;
    const bool ancienne = existe && sqlite3_column_int(r, 1) == 0;
    sqlite3_finalize(r);

    // SQLite accepts a NOT NULL column in ALTER TABLE only with a non-null default. The 0 is also
    // true for the old rows, whose lists still sit whole in valeur until they are converted.
    if (ancienne)
        executer("ALTER TABLE cache ADD COLUMN liste INTEGER NOT NULL DEFAULT 0");
    else
        executer("CREATE TABLE IF NOT EXISTS cache (cle TEXT PRIMARY KEY, liste INTEGER NOT NULL DEFAULT 0, "
                 "valeur TEXT) WITHOUT ROWID");
    // Table à rowid : ses lignes (une fiche, une vente) sont grandes ; dans l'arbre d'une
    // table WITHOUT ROWID elles seraient peu par page, les nœuds internes porteraient des
    // clés entières et chaque vente réécrirait une vingtaine de pages.
    executer("CREATE TABLE IF NOT EXISTS cache_elements (cle TEXT NOT NULL, pos INTEGER NOT NULL, id TEXT, "
             "valeur TEXT NOT NULL, PRIMARY KEY (cle, pos))");
    // Lookups by id compare with =, which implies a non-null id, so the partial index qualifies.
    // Having pos last returns duplicates of an id in list order without a sort.
    executer("CREATE INDEX IF NOT EXISTS cache_elements_id ON cache_elements(cle, id, pos) WHERE id IS NOT NULL");
    // True tells the caller that the existing lists still have to go through convertirAncienCache.
    return ancienne;
}

void BaseLocale::preparerCache()
{
    // Runs after creerSchemaCache, since preparing needs the tables and the index named by INDEXED
    // BY. The genre is both the argument of sqlCache and the slot in the array, so the genres must
    // stay contiguous from 0.
    m_requetesCache = std::make_unique<RequetesCache>();
    for (int g = 0; g < NombreGenresCache; ++g)
        if (sqlite3_prepare_v3(m_base, sqlCache(g), -1, SQLITE_PREPARE_PERSISTENT,
                               &m_requetesCache->r[static_cast<std::size_t>(g)], nullptr)
            != SQLITE_OK)
            echec(m_base);
}

void BaseLocale::convertirAncienCache()
{
    // The entries are all loaded before the first rewrite, so no cursor is still walking the cache
    // table while its rows change.
    const QList<QJsonObject> entrees = entreesCache(requeteCache(TetesTous));
    // Rewriting through ecrireEntreeCache is what moves an array out of valeur and sets liste to
    // 1; other entries already have their final form.
    for (const QJsonObject &entree : entrees)
        if (entree.value(champData).isArray())
            ecrireEntreeCache(entree.value(champCle(Magasin::Cache)).toString(), entree);
}

sqlite3_stmt *BaseLocale::requeteCache(int genre)
{
    // The open check comes before the array is touched. Each genre has a single shared statement,
    // so a caller must be done with it before the same genre is used again.
    verifierOuverte();
    return m_requetesCache->r[static_cast<std::size_t>(genre)];
}

std::optional<QJsonObject> BaseLocale::lireEntreeCache(const QString &cle)
{
    sqlite3_stmt *r = requeteCache(TeteLire);
    QByteArray texte;
    bool liste = false;
    {
        // The block limits the use of the head statement to this one row; the elements are read
        // afterwards with another statement.
        Remise remise{r};
        lier(r, 1, cle);
        if (!ligne(m_base, r))
            return std::nullopt;
        texte = colonneOctets(r, 0);
        liste = sqlite3_column_int(r, 1) == 1;
    }
    QJsonObject entree = lireTete(texte);
    // The flag, not the number of elements, decides: an empty list comes back as an empty array,
    // not as an entry without data.
    if (liste) {
        QJsonArray data;
        for (const ElementListe &element : elements(cle))
            data.append(element.valeur);
        entree.insert(champData, data);
    }
    return entree;
}

void BaseLocale::ecrireEntreeCache(const QString &cle, const QJsonObject &enregistrement)
{
    const QJsonValue data = enregistrement.value(champData);
    atomique([&] {
        // The old elements go first. Otherwise the new positions, which restart at 0, would
        // collide with the primary key (cle, pos), and a list replaced by a plain value would
        // leave orphan elements.
        sqlite3_stmt *anciens = requeteCache(ElementsSupprimer);
        {
            Remise remise{anciens};
            lier(anciens, 1, cle);
            terminer(m_base, anciens);
        }
        // A copy is trimmed, so the caller's record keeps its data while the head row of a list is
        // stored without it.
        QJsonObject tete = enregistrement;
        if (data.isArray())
            tete.remove(champData);
        sqlite3_stmt *r = requeteCache(TeteEcrire);
        {
            Remise remise{r};
            lier(r, 1, cle);
            lierEntier(r, 2, data.isArray() ? 1 : 0);
            lier(r, 3, QJsonDocument(tete).toJson(QJsonDocument::Compact));
            terminer(m_base, r);
        }
        if (!data.isArray())
            return;
        const QJsonArray liste = data.toArray();
        sqlite3_stmt *e = requeteCache(ElementInserer);
        // Positions start as the array indexes, 0 to n-1. The statement is shared by the rows, and
        // SQLite refuses new bindings on a stepped statement that was not reset, hence one Remise
        // per row.
        for (qsizetype i = 0; i < liste.size(); ++i) {
            Remise remise{e};
            lier(e, 1, cle);
            lierEntier(e, 2, i);
            lierId(e, 3, liste.at(i));
            lier(e, 4, texteJson(liste.at(i)));
            terminer(m_base, e);
        }
    });
}

QList<QJsonObject> BaseLocale::entreesCache(sqlite3_stmt *tetes)
{
    // The caller passes a statement that gives key, value and list flag in that order, with its
    // parameters already bound. Heads are collected first and the elements fetched afterwards, one
    // query per list.
    struct Tete
    {
        QString cle;
        QByteArray texte;
        bool liste;
    };
    std::vector<Tete> lues;
    {
        Remise remise{tetes};
        while (ligne(m_base, tetes))
            lues.push_back({colonneTexte(tetes, 0), colonneOctets(tetes, 1), sqlite3_column_int(tetes, 2) == 1});
    }
    QList<QJsonObject> resultat;
    resultat.reserve(qsizetype(lues.size()));
    for (const Tete &tete : lues) {
        QJsonObject entree = lireTete(tete.texte);
        if (tete.liste) {
            QJsonArray data;
            for (const ElementListe &element : elements(tete.cle))
                data.append(element.valeur);
            entree.insert(champData, data);
        }
        resultat.append(entree);
    }
    return resultat;
}

void BaseLocale::supprimerEntreeCache(const QString &cle)
{
    // No foreign key links the two tables, so both are cleared in one atomic block. Elements left
    // without a head would still be found by elements and elementsParId, which do not look at the
    // head.
    atomique([&] {
        for (int genre : {TetesSupprimer, ElementsSupprimer}) {
            sqlite3_stmt *r = requeteCache(genre);
            Remise remise{r};
            lier(r, 1, cle);
            terminer(m_base, r);
        }
    });
}

void BaseLocale::supprimerPrefixeCache(const QString &debutCle)
{
    // Same pairing as for a single key. The two statements use the same interval, so a head and
    // its elements are removed together.
    atomique([&] {
        for (int genre : {TetesSupprimerPrefixe, ElementsSupprimerPrefixe}) {
            sqlite3_stmt *r = requeteCache(genre);
            Remise remise{r};
            lier(r, 1, debutCle);
            terminer(m_base, r);
        }
    });
}

void BaseLocale::viderCache()
{
    atomique([&] {
        for (int genre : {TetesVider, ElementsVider}) {
            sqlite3_stmt *r = requeteCache(genre);
            Remise remise{r};
            terminer(m_base, r);
        }
    });
}

bool BaseLocale::estListe(const QString &cle)
{
    // False for a missing entry as well as for one that is not a list; existeEntree tells the two
    // apart with the same statement by looking only at whether a row came back.
    sqlite3_stmt *r = requeteCache(EstListe);
    Remise remise{r};
    lier(r, 1, cle);
    return ligne(m_base, r) && sqlite3_column_int(r, 0) == 1;
}

bool BaseLocale::existeEntree(const QString &cle)
{
    sqlite3_stmt *r = requeteCache(EstListe);
    Remise remise{r};
    lier(r, 1, cle);
    return ligne(m_base, r);
}

QStringList BaseLocale::clesListes(const QString &debutCle)
{
    // Keys are gathered into a list before returning, so the caller can rewrite those entries
    // while going through it.
    sqlite3_stmt *r = requeteCache(ListesPrefixe);
    Remise remise{r};
    lier(r, 1, debutCle);
    QStringList cles;
    while (ligne(m_base, r))
        cles.append(colonneTexte(r, 0));
    return cles;
}

namespace {

QList<ElementListe> lireElements(sqlite3 *base, sqlite3_stmt *r)
{
    // Expects a bound statement giving pos then valeur. One unreadable element throws and fails
    // the whole read rather than silently shortening the list.
    QList<ElementListe> resultat;
    while (ligne(base, r))
        resultat.append(ElementListe{sqlite3_column_int64(r, 0), lireElement(colonneOctets(r, 1))});
    return resultat;
}

} // namespace

QList<ElementListe> BaseLocale::elements(const QString &cle)
{
    sqlite3_stmt *r = requeteCache(ElementsTous);
    Remise remise{r};
    lier(r, 1, cle);
    return lireElements(m_base, r);
}

QList<ElementListe> BaseLocale::elementsParId(const QString &cle, const QString &id)
{
    // Ids are not unique within a list, so several elements may come back, in position order.
    sqlite3_stmt *r = requeteCache(ElementsParId);
    Remise remise{r};
    lier(r, 1, cle);
    lier(r, 2, id);
    return lireElements(m_base, r);
}

void BaseLocale::remplacerElement(const QString &cle, qint64 position, const QJsonValue &valeur)
{
    verifierOuverte();
    compterEcriture();
    const QByteArray texte = texteJson(valeur);
    // The cheap update is tried first and matches only if the id is unchanged. If the id went from
    // "a" to "b", it touches no row and the second update rewrites id and value. A position that
    // no longer exists changes nothing and raises no error.
    for (int genre : {ElementRemplacerValeur, ElementRemplacer}) {
        sqlite3_stmt *r = requeteCache(genre);
        Remise remise{r};
        lier(r, 1, cle);
        lierEntier(r, 2, position);
        lierId(r, 3, valeur);
        lier(r, 4, texte);
        terminer(m_base, r);
        // SQLite counts the rows matched, even when the new value equals the old one, so an
        // identical rewrite also stops here.
        if (sqlite3_changes(m_base) > 0)
            return;
    }
}

void BaseLocale::supprimerElement(const QString &cle, qint64 position)
{
    // The gap stays: the other elements keep their positions, so positions read earlier remain
    // valid for further deletions.
    sqlite3_stmt *r = requeteCache(ElementSupprimer);
    compterEcriture();
    Remise remise{r};
    lier(r, 1, cle);
    lierEntier(r, 2, position);
    terminer(m_base, r);
}

bool BaseLocale::insererEnTete(const QString &cle, const QJsonValue &valeur, qint64 limite)
{
    // A missing entry or a plain value is refused before anything is written or counted.
    if (!estListe(cle))
        return false;
    compterEcriture();
    atomique([&] {
        // Les positions ne servent qu'à l'ordre : la tête prend celle d'avant la première.
        qint64 position = 0;
        {
            sqlite3_stmt *r = requeteCache(PositionTete);
            Remise remise{r};
            lier(r, 1, cle);
            // min() returns one row even for an empty list, but with NULL, hence the type test:
            // the first element then takes 0. If the lowest position is 0, the new head takes -1,
            // then -2, and no other row is renumbered.
            if (ligne(m_base, r) && sqlite3_column_type(r, 0) != SQLITE_NULL)
                position = sqlite3_column_int64(r, 0) - 1;
        }
        {
            sqlite3_stmt *r = requeteCache(ElementInserer);
            Remise remise{r};
            lier(r, 1, cle);
            lierEntier(r, 2, position);
            lierId(r, 3, valeur);
            lier(r, 4, texteJson(valeur));
            terminer(m_base, r);
        }
        // Cutting after the insertion makes the new element count: a list of 50 with a limit of 50
        // grows to 51, then loses its last one. Zero or a negative limit leaves the length free.
        if (limite > 0) {
            sqlite3_stmt *r = requeteCache(Couper);
            Remise remise{r};
            lier(r, 1, cle);
            lierEntier(r, 2, limite);
            terminer(m_base, r);
        }
    });
    return true;
}

QString BaseLocale::planLectureParId()
{
    // Uses the very text that preparerCache prepares, so the plan describes the real lookup and
    // not a copy that could drift.
    return plan(sqlCache(ElementsParId));
}

} // namespace cerulia
