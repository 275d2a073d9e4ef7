/*
 * Packs products and lots read from JSON into rows whose texts are offsets and lengths in one
 * UTF-8 block per list. lireListe drives the reading: it reserves the rows, hands each parsed
 * record to ajouter, then calls finir. Going the other way, at() decodes a row into a fresh
 * record. A Ref has meaning only for the BlocTextes that issued it.
 */
#include "core/api/listes_stock.h"

#include <QJsonArray>

namespace cerulia {

namespace {

// Chaque fiche est lue entière (la lecture reste celle de l'enregistrement complet) puis
// rangée ; ce qui n'est pas un objet est sauté, comme dans json::liste.
template <class Liste, class Fiche>
Liste lireListe(const QJsonValue &v)
{
    const QJsonArray tableau = v.toArray();
    Liste liste;
    liste.reserver(tableau.size());
    for (const QJsonValue &element : tableau)
        if (element.isObject())
            liste.ajouter(Fiche::depuisJson(element));
    // Must follow the last ajouter: once the table of seen texts is gone, a repeated text would be
    // stored a second time.
    liste.finir();
    return liste;
}

} // namespace

BlocTextes::Ref BlocTextes::ajouter(QStringView t)
{
    const QByteArray utf8 = t.toUtf8();
    // The offset is taken before the append, and the length counts bytes, not characters: in a
    // block of 10 bytes, "été" gets {10, 5} and the next text starts at 15. An empty text gets a
    // valid offset with length 0, so it stays distinct from an absent one (-1).
    const Ref r{qint32(m_textes.size()), qint32(utf8.size())};
    m_textes.append(utf8);
    return r;
}

// Finds only texts stored through this method, since ajouter does not record what it appends.
BlocTextes::Ref BlocTextes::partager(const QString &t)
{
    const auto it = m_vus.constFind(t);
    if (it != m_vus.cend())
        return *it;
    const Ref r = ajouter(QStringView(t));
    m_vus.insert(t, r);
    return r;
}

void BlocTextes::finir()
{
    m_vus = {};
    // Refs survive this reallocation because they are offsets, not pointers.
    m_textes.squeeze();
}

ProduitsStock ProduitsStock::depuisJson(const QJsonValue &v)
{
    return lireListe<ProduitsStock, Medicament>(v);
}

void ProduitsStock::ajouter(const Medicament &m)
{
    // The values follow the declaration order of Ligne; swapping two Refs or the two integers
    // would still compile.
    m_lignes.append({m_textes.ajouter(QStringView(m.id)), m_textes.ajouter(QStringView(m.libelle)),
                     m_textes.partager(m.dosage), m_textes.partager(m.statut), m.prix, m.stock, m.seuilAlerte});
}

// Needs 0 <= i < size(). Each call decodes four texts, so a loop that needs one field is cheaper
// with id(i), libelle(i) or stock(i).
Medicament ProduitsStock::at(qsizetype i) const
{
    const Ligne &l = m_lignes.at(i);
    Medicament m;
    m.id = m_textes.texte(l.id);
    m.libelle = m_textes.texte(l.libelle);
    m.dosage = m_textes.texteOuRien(l.dosage);
    m.statut = m_textes.texte(l.statut);
    m.prix = l.prix;
    m.stock = l.stock;
    m.seuilAlerte = l.seuil;
    return m;
}

LotsStock LotsStock::depuisJson(const QJsonValue &v)
{
    return lireListe<LotsStock, Lot>(v);
}

void LotsStock::ajouter(const Lot &l)
{
    Ligne ligne;
    ligne.id = m_textes.ajouter(QStringView(l.id));
    ligne.numeroLot = m_textes.partager(l.numeroLot);
    ligne.datePeremption = m_textes.partager(l.datePeremption);
    ligne.produitId = m_textes.partager(l.medicament.id);
    ligne.produitLibelle = m_textes.partager(l.medicament.libelle);
    ligne.quantite = l.quantite;
    // Presence has its own flag, so a supplier whose texts are empty still comes back from at() as
    // a supplier.
    ligne.fournisseur = l.fournisseur.has_value();
    if (l.fournisseur) {
        ligne.fournisseurId = m_textes.partager(l.fournisseur->id);
        ligne.fournisseurNom = m_textes.partager(l.fournisseur->nom);
    }
    m_lignes.append(ligne);
}

Lot LotsStock::at(qsizetype i) const
{
    const Ligne &ligne = m_lignes.at(i);
    Lot l;
    l.id = m_textes.texte(ligne.id);
    l.numeroLot = m_textes.texteOuRien(ligne.numeroLot);
    l.datePeremption = m_textes.texteOuRien(ligne.datePeremption);
    l.quantite = ligne.quantite;
    l.medicament = {m_textes.texte(ligne.produitId), m_textes.texte(ligne.produitLibelle)};
    if (ligne.fournisseur)
        l.fournisseur = Fournisseur{m_textes.texte(ligne.fournisseurId), m_textes.texte(ligne.fournisseurNom), {}, {}};
    return l;
}

// Undoes the packing: each row decodes its own strings, so a date stored once for 1000 lots
// becomes 1000 separate texts.
QList<Lot> LotsStock::enListe() const
{
    QList<Lot> lots;
    lots.reserve(size());
    for (qsizetype i = 0; i < size(); ++i)
        lots.append(at(i));
    return lots;
}

} // namespace cerulia
