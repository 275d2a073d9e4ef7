#pragma once
// JSON écrit avec des apostrophes droites, pour rester lisible dans le code C++ des tests.

#include "core/texte_json.h"

#include <QByteArray>
#include <QJsonValue>

namespace cerulia::tests {

inline QJsonValue jsonLisible(const char *texte)
{
    const auto valeur = lireJson(QByteArray(texte).replace('\'', '"'));
    Q_ASSERT_X(valeur, "jsonLisible", texte);
    return valeur ? *valeur : QJsonValue();
}

} // namespace cerulia::tests
