#pragma once

#include <QString>
#include <QStringList>

#include <memory>

namespace cerulia {

// Ce que l'hôte demande au système pour finir une mise à jour. Derrière une interface : les
// tests enregistrent les lignes de commande au lieu de démarrer quoi que ce soit.
class Lanceur
{
public:
    virtual ~Lanceur() = default;
    // Démarre programme par le shell (verbe « open », fenêtre visible) ; lève
    // std::runtime_error avec le message du système quand il refuse.
    virtual void demarrer(const QString &programme, const QStringList &arguments) = 0;
    // Termine le programme (statut 0) par sa boucle d'évènements, jamais au milieu d'une écriture.
    virtual void quitter() = 0;
    // Relance l'exécutable avec ses arguments, puis termine celui-ci.
    virtual void redemarrer() = 0;
};

enum class TypePaquet { Executable, WindowsInstaller };

struct CommandeInstallation
{
    QString programme;
    QStringList arguments;
};

// Ligne de l'installateur en mode passif avec relance du programme : l'installateur NSIS
// reçoit « /P /R » et les arguments du programme après « /ARGS » ; un paquet Windows
// Installer passe par msiexec.exe.
CommandeInstallation commandeInstallation(TypePaquet type, const QString &cheminPaquet,
                                          const QStringList &argumentsProgramme);

// Le lanceur du système : ShellExecuteExW sous Windows ; ailleurs, aucun installateur
// Windows ne peut démarrer et la demande est refusée.
std::unique_ptr<Lanceur> creerLanceurSysteme();

} // namespace cerulia
