#pragma once

#include <QDir>
#include <QString>
#include <QWidget>

namespace cerulia::tests {

// Enregistre une capture du widget sous $CERULIA_ARTEFACTS/<nom>.png, pour relecture à l'œil.
// Rend le chemin écrit, vide quand le dossier n'est pas donné ou l'écriture échoue.
inline QString enregistrerCapture(QWidget *widget, const QString &nom)
{
    const QString dossier = qEnvironmentVariable("CERULIA_ARTEFACTS");
    if (dossier.isEmpty() || !QDir().mkpath(dossier))
        return {};
    const QString chemin = QDir(dossier).filePath(nom + QStringLiteral(".png"));
    return widget->grab().save(chemin) ? chemin : QString();
}

} // namespace cerulia::tests
