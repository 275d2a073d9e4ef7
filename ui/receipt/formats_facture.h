#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace cerulia {

class Parametres;

// Les quatre formats de facture, dans l'ordre où la page des réglages les propose.
struct FormatFacture
{
    QString code; // « 80mm », « 58mm », « A4 », « A5 »
    QString libelle;
    QString description;
    bool ticket = false; // ticket thermique (sinon page de bureau)
};
const QList<FormatFacture> &formatsFacture();
inline const QString formatFactureParDefaut = QStringLiteral("80mm");
bool estFormatFacture(const QString &code);

// Le format enregistré sur le poste, ou « 80mm » quand rien de valable n'est enregistré.
QString lireFormatFacture(const Parametres &parametres);
// Enregistre le code tel quel. Lève ErreurParametres quand le magasin ne répond pas.
void enregistrerFormatFacture(Parametres &parametres, const QString &code);

// Les touches personnelles imprimées sur chaque facture.
struct OptionsTicket
{
    QString entete; // ligne sous le nom de la pharmacie
    QString pied = QStringLiteral("Merci de votre visite !"); // peut tenir sur plusieurs lignes
    bool logoSurTicket = false;
    std::optional<QString> logoDataUrl; // URL « data: » de l'image du logo

    QJsonObject versJson() const;
    bool operator==(const OptionsTicket &) const = default;
};

// Valeurs par défaut recouvertes par les champs de l'objet JSON enregistré ; rien
// d'enregistré, ou un texte qui n'est pas un objet JSON : les valeurs par défaut.
OptionsTicket lireOptionsTicket(const Parametres &parametres);
// Enregistre les quatre champs. Lève ErreurParametres quand le magasin ne répond pas.
void enregistrerOptionsTicket(Parametres &parametres, const OptionsTicket &options);

} // namespace cerulia
