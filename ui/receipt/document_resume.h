#pragma once

#include <QImage>
#include <QList>
#include <QString>

#include <memory>

namespace cerulia {

class DocumentFacture;
class Imprimante;
class Parametres;
struct StyleImpression;

// Ce qu'un résumé de fin de journée imprime, en textes déjà formatés (texte brut).
struct ContenuResume
{
    struct Ligne
    {
        QString libelle;
        QString valeur;
        bool fort = false; // attendu, écart : ce que l'on relit d'abord
    };

    QImage logo; // nulle : pas de logo
    QString nomPharmacie;
    QString entete; // vide : pas de ligne d'en-tête
    QString titre; // « CLÔTURE DE CAISSE »
    QList<Ligne> lignes;
};

// Le balisage : tête de la pharmacie comme sur une facture, puis les lignes libellé-valeur.
QString htmlResume(const ContenuResume &contenu, const QString &titre, const StyleImpression &style);

// Le résumé au format enregistré du poste, avec les options de ticket des reçus (logo,
// ligne d'en-tête) ; le pied, message aux clients, n'y figure pas. Même chemin que les
// factures : le dialogue du système, ou l'imprimante donnée.
void imprimerResume(ContenuResume contenu, const QString &titre, const Parametres &parametres, Imprimante &imprimante);

} // namespace cerulia
