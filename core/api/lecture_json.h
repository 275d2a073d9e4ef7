#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// Lecture tolérante des réponses du serveur : un champ absent, nul ou mal typé donne
// « rien » (ou 0, texte vide, faux quand le champ est obligatoire), jamais une exception.
namespace cerulia {

// Textes égaux d'une même liste ramenés à une seule copie partagée (formes, catégories,
// fabricants… se répètent sur des milliers de produits).
class ReserveTextes
{
public:
    void partager(QString &t)
    {
        if (t.isEmpty())
            return;
        const auto it = m_vus.constFind(t);
        if (it != m_vus.cend())
            t = *it;
        else
            m_vus.insert(t);
    }
    void partager(std::optional<QString> &t)
    {
        if (t)
            partager(*t);
    }

private:
    QSet<QString> m_vus;
};

} // namespace cerulia

namespace cerulia::json {

// Nombre : un nombre JSON, ou un texte décimal (« . » comme séparateur) ; le serveur
// envoie ses montants stockés sous forme de texte. Tout le reste donne 0.
double nombre(const QJsonValue &v);
// Comme nombre(), mais absent, nul ou illisible donnent rien.
std::optional<double> nombreOuRien(const QJsonValue &v);
// Entier tronqué vers zéro ; hors de la plage d'un int ou illisible, 0.
int entier(const QJsonValue &v);

// Texte : un texte JSON, ou un nombre écrit en décimal (des identifiants numériques
// restent utilisables). Tout le reste donne le texte vide.
QString texte(const QJsonValue &v);
// Comme texte(), mais absent, nul ou mal typé donnent rien.
std::optional<QString> texteOuRien(const QJsonValue &v);

// Booléen : seul le booléen JSON vrai donne vrai.
bool booleen(const QJsonValue &v);

// Objet, ou objet vide quand la valeur n'en est pas un.
QJsonObject objet(const QJsonValue &v);

// Liste des éléments objets d'un tableau, lus par T::depuisJson ; les éléments qui ne
// sont pas des objets sont ignorés, une valeur qui n'est pas un tableau donne la liste vide.
template <typename T>
QList<T> liste(const QJsonValue &v)
{
    QList<T> resultat;
    if (!v.isArray())
        return resultat;
    const QJsonArray tableau = v.toArray();
    resultat.reserve(tableau.size());
    ReserveTextes reserve;
    for (const QJsonValue &element : tableau) {
        if (!element.isObject())
            continue;
        resultat.append(T::depuisJson(element));
        if constexpr (requires(T &t) { t.partagerTextes(reserve); })
            resultat.last().partagerTextes(reserve);
    }
    return resultat;
}

// Enregistrement facultatif : rien sauf pour un objet.
template <typename T>
std::optional<T> objetOuRien(const QJsonValue &v)
{
    if (!v.isObject())
        return std::nullopt;
    return T::depuisJson(v);
}

} // namespace cerulia::json
