#pragma once
// Options du serveur de démonstration des tests de bout en bout : données de démonstration,
// hachage léger (connexions rapides) et le compte pharmacien que le test utilise.

#include <QString>
#include <QStringList>

namespace cerulia::tests {

inline QStringList optionsServeurDemo(const QString &telephone, const QString &motDePasse)
{
    return {QStringLiteral("--donnees-demo"), QStringLiteral("--hachage-leger"),
            QStringLiteral("--telephone-demo"), telephone,
            QStringLiteral("--mot-de-passe-demo"), motDePasse};
}

} // namespace cerulia::tests
