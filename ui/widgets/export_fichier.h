#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QWidget;

namespace cerulia {

// Le choix du fichier d'un export, sans boucle imbriquée, à partir du nom proposé : la suite
// reçoit le chemin, ou un texte vide quand l'utilisateur renonce. Nul : le dialogue du système.
using ChoixFichierExport =
    std::function<void(QWidget *parent, const QString &nomPropose, std::function<void(QString)> suite)>;

// L'export d'un rapport : le fichier est choisi (par choisir, ou le dialogue du système
// « Fichier CSV (*.csv) »), puis écrit d'un coup (jamais à moitié) ; ecrit reçoit le chemin,
// echec le message pour l'utilisateur. Rien quand l'utilisateur renonce ; rien non plus
// quand parent a disparu entre-temps.
void exporterFichier(QWidget *parent, const ChoixFichierExport &choisir, const QString &titre,
                     const QString &nomPropose, QByteArray contenu, std::function<void(const QString &chemin)> ecrit,
                     std::function<void(const QString &message)> echec);

} // namespace cerulia
