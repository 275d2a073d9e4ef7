#pragma once

#include "core/horodatage.h"

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace cerulia {

class BaseLocale;
class Proprietaire;
struct ElementListe;

// Ce que le cache rend pour un chemin : la réponse (null si elle était vide) et le
// moment de la dernière écriture complète.
struct EntreeLue
{
    QJsonValue data;
    QString at;
};

// Cache de lecture : une entrée par propriétaire et par chemin exact (requête comprise),
// clé « <propriétaire>|<chemin> ». Chaque opération prend le propriétaire courant au
// moment où elle s'exécute, et forme sa propre transaction sauf dans une transaction
// englobante de la base.
//
// Les opérations sur des valeurs entières (lire, ecrire, patcher, patcherPrefixe) coûtent
// la taille des pages touchées ; celles « par élément » ne lisent et n'écrivent que les
// éléments visés d'une page-liste : une vente ne coûte pas tout le catalogue.
class CacheLecture
{
public:
    using Transformation = std::function<QJsonValue(const QJsonValue &data)>;
    using TransformationChemin = std::function<QJsonValue(const QJsonValue &data, const QString &chemin)>;
    using TransformationElement = std::function<QJsonObject(const QJsonObject &element)>;
    using Predicat = std::function<bool(const QJsonValue &element)>;

    CacheLecture(BaseLocale &base, const Proprietaire &proprietaire, Horloge horloge = {});

    // Le propriétaire courant et le moment présent, tels que les opérations les prennent.
    QString proprietaireCourant() const;
    QDateTime maintenant() const { return m_horloge(); }

    std::optional<EntreeLue> lire(const QString &chemin);
    // Vrai quand l'entrée existe ; sa donnée n'est pas lue (une page de 50 000 produits).
    bool existe(const QString &chemin);
    // Remplace l'entrée ; at = maintenant.
    void ecrire(const QString &chemin, const QJsonValue &data);
    // Sans entrée pour ce chemin : rien, et la transformation n'est pas appelée.
    // at est gardé. Vrai quand une entrée a été transformée.
    bool patcher(const QString &chemin, const Transformation &transformation);
    // Toutes les entrées du propriétaire dont le chemin commence par prefixe (intervalle
    // de clés) ; at est gardé. Rend le nombre d'entrées transformées.
    int patcherPrefixe(const QString &prefixe, const TransformationChemin &transformation);
    // patcherPrefixe limité aux pages-listes ; les autres entrées sous le préfixe ne sont
    // ni lues ni réécrites. Rend le nombre de listes transformées.
    int patcherListes(const QString &prefixe, const TransformationChemin &transformation);
    // Supprime toutes les entrées du propriétaire courant.
    void viderCompte();

    // Par élément d'une page-liste ; at est gardé. Sur une page absente ou qui n'est pas
    // une liste : rien, et la transformation n'est pas appelée. Un id absent ou null ne
    // désigne rien ; un id texte est lu par l'index, un id d'un autre type en parcourant
    // la liste.
    // Le premier élément objet dont « id » vaut id.
    std::optional<QJsonObject> lireElement(const QString &chemin, const QJsonValue &id);
    // Transforme le premier élément objet dont « id » vaut id ; rend l'élément transformé.
    std::optional<QJsonObject> patcherElement(const QString &chemin, const QJsonValue &id,
                                              const TransformationElement &transformation);
    // Transforme chaque élément objet dont « id » vaut id ; rend les éléments transformés,
    // dans l'ordre de la liste.
    QList<QJsonObject> patcherElements(const QString &chemin, const QJsonValue &id,
                                       const TransformationElement &transformation);
    // Met valeur en tête ; limite > 0 : la liste est ensuite coupée à ses limite premiers
    // éléments. Vrai quand la page est une liste.
    bool insererEnTete(const QString &chemin, const QJsonValue &valeur, qsizetype limite = 0);
    // Retire les éléments pour lesquels retirer est vrai (toute la liste est lue) ; rend
    // leur nombre.
    int retirerElements(const QString &chemin, const Predicat &retirer);
    // Chemins des pages-listes du propriétaire qui commencent par prefixe, dans l'ordre
    // des clés (intervalle de clés).
    QStringList listesSousPrefixe(const QString &prefixe);

    // Tant qu'une restriction est posée, seules les écritures de ce chemin exact ont lieu ;
    // les autres sont ignorées sans erreur et les lectures restent libres. Sert à rejouer
    // l'effet des opérations en file sur la seule page qui vient d'être relue.
    void restreindre(std::optional<QString> chemin) { m_seul = std::move(chemin); }

    // Supprime l'entrée de ce chemin, s'il y en a une : une page devenue fausse se dit
    // « pas encore ouverte » hors ligne plutôt que de montrer l'ancien état.
    void oublier(const QString &chemin);

    // Repère des écritures complètes (ecrire) faites par ce cache. Tant qu'une garde est
    // posée avec un repère, les pages écrites depuis ce repère ne sont plus touchées : une
    // lecture du serveur arrivée pendant une écriture en ligne la montre peut-être déjà.
    quint64 repere() const { return m_compteur; }
    // Compte une écriture complète de ce chemin faite ailleurs (le fil de travail, sur sa
    // connexion) comme si elle était passée par ecrire.
    void noterEcriture(const QString &chemin)
    {
        if (!m_depuis)
            m_ecrites.insert(chemin, ++m_compteur);
    }
    void garderEcritesDepuis(std::optional<quint64> repere) { m_depuis = repere; }

private:
    bool permis(const QString &chemin) const
    {
        return (!m_seul || *m_seul == chemin) && !(m_depuis && m_ecrites.value(chemin) > *m_depuis);
    }
    QString cle(const QString &chemin) const;
    QList<ElementListe> elementsDe(const QString &cle, const QJsonValue &id, bool premierSeulement);
    QList<QJsonObject> transformer(const QString &chemin, const QJsonValue &id, bool premierSeulement,
                                   const TransformationElement &transformation);

    BaseLocale &m_base;
    const Proprietaire &m_proprietaire;
    Horloge m_horloge;
    std::optional<QString> m_seul;
    quint64 m_compteur = 0;
    QHash<QString, quint64> m_ecrites; // chemin → repère de sa dernière écriture complète
    std::optional<quint64> m_depuis;
};

} // namespace cerulia
