#pragma once

#include "core/api/enregistrements.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

// Le rapport de péremption : les lots en stock qui périment d'ici la fin d'une période
// (ceux déjà périmés en tête, marqués), exporté en CSV ou imprimé sur A4.
namespace cerulia::peremption {

struct LigneRapport
{
    QString produit;
    QString lot; // vide sans numéro
    QDate date;
    int quantite = 0; // unités reçues du lot
    QString fournisseur; // vide sans fournisseur
    bool perime = false;
    bool operator==(const LigneRapport &) const = default;
};

// Les lots datés qui périment au plus tard le jour au, du plus proche au plus lointain
// (à date égale, produits en ordre français) ; périmé : avant aujourdhui.
QList<LigneRapport> lignesRapport(const QList<Lot> &lots, const QDate &aujourdhui, const QDate &au);

// Les périodes proposées, en jours après aujourd'hui, et leur libellé.
struct Periode
{
    int jours;
    QString libelle;
};
const QList<Periode> &periodes();

QByteArray csvRapport(const QList<LigneRapport> &lignes, const QDate &aujourdhui, const QDate &au);
// Le document imprimable (HTML pour QTextDocument), données échappées.
QString htmlRapport(const QList<LigneRapport> &lignes, const QDate &aujourdhui, const QDate &au);

} // namespace cerulia::peremption
