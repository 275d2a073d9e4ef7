#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QString>

#include <optional>

namespace cerulia {

inline constexpr int limiteTentatives = 5;

// Écriture en file (magasin « outbox », clé id).
struct Operation
{
    QString id; // ordre de la file
    QString cle; // clé d'idempotence
    QString methode; // « POST » ou « PATCH »
    QString chemin; // peut contenir des ids locaux
    std::optional<QJsonValue> corps; // absent : aucun corps
    std::optional<QString> localId; // seulement pour une écriture qui crée
    QString proprietaire;
    QString creeLe; // moment où l'utilisateur a fait l'opération (ISO UTC)
    int tentatives = 0; // pannes passagères du serveur rencontrées
    // Un envoi est resté sans réponse (ou sur une passerelle 502/504) : le serveur l'a
    // peut-être déjà enregistrée, et ses relectures la montrent peut-être déjà.
    bool envoiIncertain = false;
    int essais = 0; // envois essayés sans succès (sans réponse, 401, pannes passagères)
    QString derniereRaison; // pourquoi le dernier envoi n'est pas passé ; vide : jamais essayée

    QJsonObject versJson() const;
    static Operation depuisJson(const QJsonObject &json);
};

// Écriture refusée par le serveur (magasin « echecs », clé id).
struct Refus
{
    QString id;
    Operation operation; // telle qu'en file, ids locaux non remplacés
    QString message;
    int statut = 0; // 0 : dépendait d'une opération refusée
    QString le;

    QJsonObject versJson() const;
    static Refus depuisJson(const QJsonObject &json);
};

// Id local → id donné par le serveur. Ne fait que grandir ; partagée par tous les comptes.
using TableRemap = QMap<QString, QString>;

struct BilanRejeu
{
    int envoyees = 0;
    int echecs = 0;
    int restantes = 0;
    bool interrompue = false;
};

// Remplace les ids locaux connus dans les textes (jamais dans les clés d'objet).
QJsonValue substituerIds(const QJsonValue &valeur, const TableRemap &table);
QString substituerIds(const QString &texte, const TableRemap &table);

// « message » de la réponse : texte, ou liste jointe par une espace ; sinon texte vide.
QString messageRefus(const QJsonValue &data);

} // namespace cerulia
