/*
 * Supplies a paid sample sale as server JSON and turns it into a Vente through Vente::depuisJson,
 * so tests go through that parsing too. A test states only the top-level fields that differ from
 * the base sale. A separate helper builds a plain PNG for the receipt options. Nothing is kept
 * between calls.
 */
#pragma once

#include "core/api/enregistrements_ventes.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>

namespace cerulia::tests {

// Une vente comme le serveur l'envoie : montants en texte décimal.
inline QJsonObject venteJson()
{
    // The lines add up to the total: 3 × 2500 + 2 × 12000 + 1 × 5000 = 36500, so change both
    // together. One price has no decimals, which puts both spellings through the parser.
    return QJsonObject{
        {"id", "9f3c2a71-5b0e-4d7e-a1c2-0d4e5f6a7b8c"},
        {"numeroFacture", "FACT-000123"},
        {"modePaiement", "ESPECES"},
        {"statut", "PAYEE"},
        {"montantTotal", "36500.00"},
        {"montantPaye", "36500.00"},
        {"clientNom", QJsonValue(QJsonValue::Null)},
        {"clientTelephone", "+224 620 00 00 01"},
        {"createdAt", "2025-12-18T08:05:09.000Z"},
        {"client", QJsonObject{{"id", "c1"}, {"nom", "Mariama Diallo"}, {"telephone", "+224 622 11 22 33"},
                               {"adresse", "Kaloum"}}},
        {"pharmacie", QJsonObject{{"nom", "Pharmacie du Port"},
                                  {"adresse", "Avenue de la République, Kaloum"},
                                  {"telephone", "+224 621 00 00 00"},
                                  {"email", "port@example.org"},
                                  {"numeroAutorisation", "AUT-2024-117"}}},
        {"lignes", QJsonArray{
                       QJsonObject{{"id", "l1"}, {"libelle", "Paracétamol 500 mg"}, {"prixUnitaire", "2500.00"},
                                   {"quantite", 3}},
                       QJsonObject{{"id", "l2"}, {"libelle", "Amoxicilline 1 g"}, {"prixUnitaire", "12000"},
                                   {"quantite", 2}},
                       QJsonObject{{"id", "l3"}, {"libelle", "Sérum physiologique"}, {"prixUnitaire", "5000.00"},
                                   {"quantite", 1}},
                   }},
    };
}

// La vente de base, modifiée : un champ à null est retiré.
inline Vente vente(const QJsonObject &changements = {})
{
    QJsonObject o = venteJson();
    // Only top-level keys are merged: a new client object replaces the whole one, address
    // included.
    for (auto it = changements.begin(); it != changements.end(); ++it) {
        if (it.value().isNull())
            o.remove(it.key());
        else
            o.insert(it.key(), it.value());
    }
    return Vente::depuisJson(o);
}

// Un petit logo PNG en adresse « data: », comme les options du ticket le gardent.
inline QString dataUrlPng(QSize taille)
{
    QImage image(taille, QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels, so the fill makes the content the same each time.
    image.fill(QColor(2, 128, 144));
    QByteArray octets;
    QBuffer tampon(&octets);
    tampon.open(QIODevice::WriteOnly);
    // The format is named because a buffer has no file suffix to deduce it from.
    image.save(&tampon, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(octets.toBase64());
}

} // namespace cerulia::tests
