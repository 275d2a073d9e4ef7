#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace cerulia {

// Les quatre magasins de la base locale.
enum class Magasin { Cache, Outbox, Echecs, Meta };

// Un élément d'une entrée-liste du cache et sa position (l'ordre de la liste).
struct ElementListe
{
    qint64 position = 0;
    QJsonValue valeur;
};

// Échec de la base locale (ouverture, lecture ou écriture).
class ErreurStockage : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Base locale SQLite « cerulia-local » : quatre magasins clé → enregistrement JSON.
// Synchrone (la base est locale) ; toute panne lève ErreurStockage. Une seule connexion,
// partagée pendant toute l'exécution, sur le fil de l'interface.
//
// Magasin « cache » : quand la donnée (« data ») d'une entrée est une liste, la ligne de
// tête garde le reste de l'entrée et chaque élément a sa ligne (position, id texte
// indexé) ; une vente ne relit ni ne réécrit alors tout le catalogue. get, put, tous et
// prefixe prennent et rendent toujours des entrées entières ; les opérations « par
// élément » ci-dessous ne touchent que les éléments visés.
class BaseLocale
{
public:
    static constexpr int versionSchema = 1;

    // « cerulia-local.sqlite » dans le dossier de données de l'utilisateur.
    static QString cheminParDefaut();
    // Ouvre (ou crée) la base. Un échec d'ouverture ne lève pas ici : il est retenu et
    // relevé par chaque opération suivante.
    static std::unique_ptr<BaseLocale> ouvrirFichier(const QString &chemin);
    // Base en mémoire, perdue à la fermeture (tests, poste sans disque utilisable).
    static std::unique_ptr<BaseLocale> enMemoire();

    ~BaseLocale();
    BaseLocale(const BaseLocale &) = delete;
    BaseLocale &operator=(const BaseLocale &) = delete;

    // Le fichier de la base, vide pour une base en mémoire : un fil de travail y ouvre sa
    // propre connexion (une connexion n'est jamais partagée entre deux fils).
    const QString &cheminFichier() const { return m_cheminFichier; }

    // Champ clé des enregistrements d'un magasin : « cle » (Cache, Meta) ou « id » (Outbox, Echecs).
    static QString champCle(Magasin magasin);

    std::optional<QJsonObject> get(Magasin magasin, const QString &cle);
    // Insère ou remplace ; la clé est lue dans le champ clé de l'enregistrement (texte non vide).
    void put(Magasin magasin, const QJsonObject &enregistrement);
    void supprimer(Magasin magasin, const QString &cle);
    // Comme supprimer, mais sa validation n'attend pas le disque (hors transaction : WAL en
    // synchronous=NORMAL le temps de cette écriture). Elle devient durable avec la
    // prochaine validation durable ; une coupure avant peut la défaire. Pour ce qui peut
    // sans danger reparaître (une opération envoyée, renvoyée avec sa clé d'idempotence).
    void supprimerSansSynchro(Magasin magasin, const QString &cle);
    // Tous les enregistrements, dans l'ordre des clés. illisibles non nul (magasins
    // autres que « cache ») : les clés des enregistrements illisibles y sont rendues au
    // lieu de faire échouer la lecture.
    QList<QJsonObject> tous(Magasin magasin, QStringList *illisibles = nullptr);
    // Les enregistrements dont la clé commence par debutCle, dans l'ordre des clés
    // (intervalle de clés sur la clé primaire, jamais un parcours complet).
    QList<QJsonObject> prefixe(Magasin magasin, const QString &debutCle);
    // La plus grande clé du magasin, s'il y en a une.
    std::optional<QString> derniereCle(Magasin magasin);
    void vider(Magasin magasin);
    // Supprime les enregistrements dont la clé commence par debutCle (intervalle de clés).
    void supprimerPrefixe(Magasin magasin, const QString &debutCle);
    // Plan de SQLite pour la lecture par préfixe (les tests vérifient qu'il suit la clé).
    QString planRequetePrefixe(Magasin magasin);

    // Par élément, sur une entrée du cache (clé complète « <propriétaire>|<chemin> »).
    // Vrai quand l'entrée existe et que sa donnée est une liste.
    bool estListe(const QString &cle);
    // Vrai quand l'entrée existe, sans lire sa donnée.
    bool existeEntree(const QString &cle);
    // Clés des entrées-listes qui commencent par debutCle, dans l'ordre des clés
    // (intervalle de clés ; les autres entrées ne sont pas lues).
    QStringList clesListes(const QString &debutCle);
    // Tous les éléments, dans l'ordre de la liste.
    QList<ElementListe> elements(const QString &cle);
    // Les éléments objets dont « id » est ce texte, dans l'ordre (lecture par l'index).
    QList<ElementListe> elementsParId(const QString &cle, const QString &id);
    // Remplace l'élément de cette position ; son id suit la nouvelle valeur.
    void remplacerElement(const QString &cle, qint64 position, const QJsonValue &valeur);
    void supprimerElement(const QString &cle, qint64 position);
    // Met valeur en tête de la liste ; limite > 0 : la liste ne garde ensuite que ses
    // limite premiers éléments. Faux, et rien d'écrit, quand l'entrée n'est pas une liste.
    bool insererEnTete(const QString &cle, const QJsonValue &valeur, qint64 limite = 0);
    // Plan de SQLite pour la lecture d'un élément par id (les tests vérifient l'index).
    QString planLectureParId();

    // Transaction d'écriture : BEGIN IMMEDIATE … COMMIT, ROLLBACK si f lève (l'exception
    // est relancée). Un appel imbriqué rejoint la transaction englobante (point de
    // sauvegarde) : une écriture hors ligne — correctifs du cache et mise en file — ne
    // fait qu'une transaction.
    template <class F>
    decltype(auto) transaction(F &&f)
    {
        commencer();
        try {
            if constexpr (std::is_void_v<std::invoke_result_t<F>>) {
                std::forward<F>(f)();
                valider();
            } else {
                decltype(auto) resultat = std::forward<F>(f)();
                valider();
                return resultat;
            }
        } catch (...) {
            annuler();
            throw;
        }
    }

    bool enTransaction() const { return m_profondeur > 0; }
    // Appelé après la validation de la transaction la plus externe (tout de suite hors
    // transaction) ; oublié si la transaction, ou le niveau imbriqué, est annulé.
    void apresValidation(std::function<void()> rappel);

    // Change à chaque écriture d'un magasin (et à chaque annulation) : ce qu'un appelant
    // a compté dans un magasin reste juste tant que sa version n'a pas changé.
    quint64 versionMagasin(Magasin magasin) const { return m_versions[static_cast<std::size_t>(magasin)]; }

    // Crochet de test : la n-ième écriture à venir (put, supprimer, vider, écriture d'un
    // élément ou validation ; 1 = la prochaine) échoue avec ErreurStockage. 0 désactive.
    void echouerEcriture(int rang);
    // Nombre d'écritures tentées depuis l'ouverture.
    int ecrituresTentees() const { return m_ecritures; }

private:
    struct Requetes;
    struct RequetesCache;

    BaseLocale();
    void ouvrir(const std::string &chemin, bool memoire);
    void verifierOuverte() const;
    void compterEcriture();
    void executer(const char *sql);
    sqlite3_stmt *requete(Magasin magasin, int genre);
    void commencer();
    void valider();
    void annuler();
    // Après un COMMIT refusé (disque plein, erreur à la synchronisation du journal WAL) :
    // les pages de la transaction peuvent rester dans le fichier WAL, marquées validées, et
    // revenir à la prochaine ouverture (après une coupure) alors que l'appelant a appris
    // l'échec. Le journal est vidé dans la base puis tronqué (rien n'y reste que la reprise
    // relirait) ; tant que ce n'est pas fait, toute nouvelle transaction le retente d'abord.
    void purgerJournal();
    void controler(int genre);
    void controlerSansErreur(int genre);
    QString plan(const std::string &texte);

    // Magasin « cache » (base_locale_cache.cpp).
    bool creerSchemaCache();
    void preparerCache();
    void convertirAncienCache();
    sqlite3_stmt *requeteCache(int genre);
    // Plusieurs instructions comme une seule écriture : point de sauvegarde, annulé si f lève.
    void atomique(const std::function<void()> &f);
    std::optional<QJsonObject> lireEntreeCache(const QString &cle);
    void ecrireEntreeCache(const QString &cle, const QJsonObject &enregistrement);
    QList<QJsonObject> entreesCache(sqlite3_stmt *tetes);
    void supprimerEntreeCache(const QString &cle);
    void supprimerPrefixeCache(const QString &debutCle);
    void viderCache();

    sqlite3 *m_base = nullptr;
    QString m_cheminFichier;
    std::optional<std::string> m_erreurOuverture;
    std::unique_ptr<Requetes> m_requetes;
    std::unique_ptr<RequetesCache> m_requetesCache;
    int m_profondeur = 0;
    bool m_validationRefusee = false; // le dernier COMMIT a échoué : l'annulation purge le journal
    bool m_journalDouteux = false; // purge pas encore faite
    std::vector<std::pair<int, std::function<void()>>> m_apresValidation;
    int m_ecritures = 0;
    int m_panneDans = 0;
    std::array<quint64, 4> m_versions{};
};

} // namespace cerulia
