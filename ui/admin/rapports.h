#pragma once

#include "core/api/enregistrements_commandes.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QPair>
#include <QString>

#include <optional>

namespace cerulia::rapports {

// Période de N jours finissant à la date UTC de maintenant, aujourd'hui compris.
QPair<QDate, QDate> periodeJours(const QDateTime &maintenant, int jours);

// Une date saisie : vide (la borne n'est pas envoyée), complète et valide, ou incomplète
// (on attend la suite de la saisie, rien n'est lu).
struct DateSaisie
{
    bool complete = false; // vide ou date valide : on peut lire
    QDate date; // nulle quand le champ est vide
};
DateSaisie lireDateSaisie(const QString &texte);

// Sous-ligne de la marge : « 30,9 % du CA », virgule décimale française.
QString ligneTauxMarge(double taux);

// Nom proposé pour l'export : d'après la période du rapport montré (« rapport-2026-01-02-
// 2026-01-31.csv ») ; une période qui n'est pas faite de dates donne « rapport.csv ».
QString nomFichierCsv(const Rapport &rapport);

// Le rapport en CSV pour un tableur en français : UTF-8 avec BOM, « ; » pour séparer, virgule
// décimale sans groupes, textes entre guillemets quand il le faut. Un texte qui commence par
// = + - @ (ou une tabulation, un retour) est précédé d'une apostrophe : un tableur ne
// l'exécute jamais comme une formule.
QByteArray csvRapport(const Rapport &rapport);

} // namespace cerulia::rapports
