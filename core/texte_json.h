#pragma once

#include <QByteArray>
#include <QJsonValue>

#include <optional>

namespace cerulia {

// Texte JSON compact de n'importe quelle valeur (QJsonDocument ne prend qu'un objet ou
// une liste au premier niveau).
QByteArray texteJson(const QJsonValue &valeur);
// Valeur JSON d'un texte, quelle qu'elle soit ; rien si le texte n'est pas du JSON.
std::optional<QJsonValue> lireJson(const QByteArray &texte);

} // namespace cerulia
