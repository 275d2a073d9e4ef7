#pragma once

#include "core/api/enregistrements_officine.h"
#include "core/api/enregistrements_stock.h"

#include <QByteArray>
#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <iterator>
#include <optional>

// Les grandes listes de la page Stock (50 000 produits, des dizaines de milliers de lots)
// rangées serrées : une ligne de taille fixe par enregistrement et tous les textes bout à
// bout dans un seul bloc. Quelques gros blocs au lieu de centaines de milliers de petits :
// la page pèse le poids de ses données, et le tas ne reste pas morcelé autour d'elles
// une fois les copies passagères de la lecture (JSON) rendues.
namespace cerulia {

class BlocTextes
{
public:
    struct Ref
    {
        qint32 debut = -1; // -1 : absent
        qint32 taille = 0;
    };
    Ref ajouter(QStringView t);
    Ref ajouter(const std::optional<QString> &t) { return t ? ajouter(QStringView(*t)) : Ref{}; }
    // Un texte qui se répète (dosage, statut, date, produit d'un lot) n'est rangé qu'une fois.
    Ref partager(const QString &t);
    Ref partager(const std::optional<QString> &t) { return t ? partager(*t) : Ref{}; }
    QString texte(Ref r) const
    {
        return r.debut < 0 ? QString() : QString::fromUtf8(m_textes.constData() + r.debut, r.taille);
    }
    std::optional<QString> texteOuRien(Ref r) const
    {
        return r.debut < 0 ? std::nullopt : std::optional<QString>(texte(r));
    }
    // Fin d'une lecture : la table des textes vus part, le bloc est ramené à sa taille.
    void finir();

private:
    QByteArray m_textes; // en UTF-8 : les ids et la plupart des noms y tiennent un octet par signe
    QHash<QString, Ref> m_vus;
};

// Parcours par valeur (l'enregistrement est refait à la demande).
template <class Liste, class T>
class IterateurValeurs
{
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = T;
    using difference_type = qsizetype;
    using pointer = void;
    using reference = T;
    IterateurValeurs(const Liste *liste, qsizetype i) : m_liste(liste), m_i(i) {}
    T operator*() const { return m_liste->at(m_i); }
    IterateurValeurs &operator++()
    {
        ++m_i;
        return *this;
    }
    bool operator==(const IterateurValeurs &autre) const { return m_i == autre.m_i; }

private:
    const Liste *m_liste;
    qsizetype m_i;
};

// Des lignes à deux textes (gauche, droite) : les milliers d'alertes d'une grande officine.
class LignesTextes
{
public:
    void ajouter(QStringView gauche, QStringView droite)
    {
        m_lignes.append({m_textes.ajouter(gauche), m_textes.ajouter(droite)});
    }
    void finir() { m_textes.finir(); }
    qsizetype size() const { return m_lignes.size(); }
    bool isEmpty() const { return m_lignes.isEmpty(); }
    QString gauche(qsizetype i) const { return m_textes.texte(m_lignes.at(i).first); }
    QString droite(qsizetype i) const { return m_textes.texte(m_lignes.at(i).second); }

private:
    QList<std::pair<BlocTextes::Ref, BlocTextes::Ref>> m_lignes;
    BlocTextes m_textes;
};

// Les produits tels que la page Stock s'en sert : id, libellé, dosage, prix, stock, seuil
// d'alerte, statut. at() rend une fiche réduite à ces champs.
class ProduitsStock
{
public:
    static ProduitsStock depuisJson(const QJsonValue &v);
    void ajouter(const Medicament &m);
    void reserver(qsizetype n) { m_lignes.reserve(n); }
    void finir() { m_textes.finir(); } // fin d'une lecture
    qsizetype size() const { return m_lignes.size(); }
    bool isEmpty() const { return m_lignes.isEmpty(); }
    Medicament at(qsizetype i) const;
    QString id(qsizetype i) const { return m_textes.texte(m_lignes.at(i).id); }
    QString libelle(qsizetype i) const { return m_textes.texte(m_lignes.at(i).libelle); }
    std::optional<QString> dosage(qsizetype i) const { return m_textes.texteOuRien(m_lignes.at(i).dosage); }
    int stock(qsizetype i) const { return m_lignes.at(i).stock; }
    Montant prix(qsizetype i) const { return m_lignes.at(i).prix; }
    bool stockBas(qsizetype i) const { return m_lignes.at(i).stock <= m_lignes.at(i).seuil; }
    IterateurValeurs<ProduitsStock, Medicament> begin() const { return {this, 0}; }
    IterateurValeurs<ProduitsStock, Medicament> end() const { return {this, size()}; }

private:
    struct Ligne
    {
        BlocTextes::Ref id, libelle, dosage, statut;
        Montant prix;
        int stock = 0;
        int seuil = 0;
    };
    QList<Ligne> m_lignes;
    BlocTextes m_textes;
};

// Les lots en stock : tout ce qu'un lot dit, sauf le téléphone et l'adresse du fournisseur
// (le serveur n'envoie que son nom).
class LotsStock
{
public:
    static LotsStock depuisJson(const QJsonValue &v);
    void ajouter(const Lot &l);
    void reserver(qsizetype n) { m_lignes.reserve(n); }
    void finir() { m_textes.finir(); } // fin d'une lecture
    qsizetype size() const { return m_lignes.size(); }
    bool isEmpty() const { return m_lignes.isEmpty(); }
    Lot at(qsizetype i) const;
    Lot first() const { return at(0); }
    QList<Lot> enListe() const;
    IterateurValeurs<LotsStock, Lot> begin() const { return {this, 0}; }
    IterateurValeurs<LotsStock, Lot> end() const { return {this, size()}; }

private:
    struct Ligne
    {
        BlocTextes::Ref id, numeroLot, datePeremption, produitId, produitLibelle, fournisseurId, fournisseurNom;
        int quantite = 0;
        bool fournisseur = false;
    };
    QList<Ligne> m_lignes;
    BlocTextes m_textes;
};

} // namespace cerulia
