/*
 * Turns what the user types in the stock and catalogue screens into request bodies, and turns lots
 * and expiry alerts into display text. Each entry goes through the same path: the text is parsed,
 * checked against its bounds, then copied into the result. The first refused value stops the
 * reading, with an empty optional and a message in erreur. Nothing is kept between calls. On
 * success erreur is left as it was, so callers must test the returned optional and not the
 * message.
 */
#include "ui/stock/saisies_stock.h"

#include "core/transport/erreurs.h"
#include "ui/widgets/formats.h"
#include "ui/widgets/saisie_nombres.h"

namespace cerulia {

std::optional<qint64> lireEntierAuMoins(const QString &texte, qint64 minimum)
{
    const std::optional<qint64> n = lireEntier(texte);
    // The minimum is inclusive: with a minimum of 1, « 1 » passes and « 0 » gives nothing, exactly
    // like text that is not an integer.
    if (!n || *n < minimum)
        return std::nullopt;
    return n;
}

FormulaireProduit FormulaireProduit::depuis(const Medicament &m)
{
    FormulaireProduit f;
    f.libelle = m.libelle;
    f.prix = ecrireMontantSaisie(m.prix);
    // A missing purchase price becomes empty text, which donneesProduit reads back as no price, so
    // an untouched form does not turn it into 0.
    f.prixAchat = m.prixAchat ? ecrireMontantSaisie(*m.prixAchat) : QString();
    f.dci = m.dci.value_or(QString());
    f.codeBarre = m.codeBarre.value_or(QString());
    f.forme = m.forme.value_or(QString());
    f.dosage = m.dosage.value_or(QString());
    f.conditionnement = m.conditionnement.value_or(QString());
    f.categorie = m.categorie.value_or(QString());
    f.fabricant = m.fabricant.value_or(QString());
    f.description = m.description.value_or(QString());
    f.stock = ecrireNombreSaisie(m.stock);
    f.seuilAlerte = ecrireNombreSaisie(m.seuilAlerte);
    f.necessiteOrdonnance = m.necessiteOrdonnance;
    return f;
}

std::optional<DonneesMedicament> donneesProduit(const FormulaireProduit &f, const QString &messageObligatoire,
                                                bool avecStock, QString &erreur, QString *champ)
{
    // Every refusal goes through this lambda, so the message and the field name are set together;
    // champ may be null.
    auto refuser = [&](const QString &message, const char *nom) -> std::optional<DonneesMedicament> {
        erreur = message;
        if (champ)
            *champ = QString::fromLatin1(nom);
        return std::nullopt;
    };
    // The label needs two characters once trimmed. When both fields are wrong the label is
    // reported first: « A » with no price gives "libelle".
    if (f.libelle.trimmed().size() < 2 || f.prix.trimmed().isEmpty())
        return refuser(messageObligatoire, f.libelle.trimmed().size() < 2 ? "libelle" : "prix");
    // Un prix nul ou négatif ferait une vente hors ligne qui baisse la caisse, refusée
    // ensuite au rejeu avec tous les produits remis au client.
    const std::optional<Montant> prix = lireMontant(f.prix);
    if (!prix || *prix <= Montant() || *prix > plafondPrix)
        return refuser(messagesStock::prixVente, "prix");
    DonneesMedicament d;
    d.libelle = f.libelle.trimmed();
    d.prix = *prix;
    // Empty means no purchase price and leaves the field unset. Unlike the sale price, 0 is
    // accepted here.
    if (!f.prixAchat.trimmed().isEmpty()) {
        const std::optional<Montant> achat = lireMontant(f.prixAchat);
        if (!achat || *achat < Montant() || *achat > plafondPrix)
            return refuser(messagesStock::prixAchat, "prixAchat");
        d.prixAchat = *achat;
    }
    d.dci = f.dci;
    d.codeBarre = f.codeBarre;
    d.forme = f.forme;
    d.dosage = f.dosage;
    d.conditionnement = f.conditionnement;
    d.categorie = f.categorie;
    d.fabricant = f.fabricant;
    d.description = f.description;
    // An empty threshold is not an error: d keeps the value that DonneesMedicament starts with.
    if (!f.seuilAlerte.trimmed().isEmpty()) {
        const std::optional<qint64> seuil = lireEntierAuMoins(f.seuilAlerte, 0);
        if (!seuil || *seuil > quantiteMax)
            return refuser(messagesStock::seuilAlerte, "seuilAlerte");
        // Integers up to quantiteMax fit exactly in a double, so the conversion loses nothing.
        d.seuilAlerte = double(*seuil);
    }
    d.necessiteOrdonnance = f.necessiteOrdonnance;
    // Only a creation carries a stock. Without avecStock the stock text is neither read nor
    // checked, and d.stock is not assigned.
    if (avecStock) {
        // Le stock est un nombre d'unités : entier de 0 ou plus.
        qint64 stock = 0;
        if (!f.stock.trimmed().isEmpty()) {
            const std::optional<qint64> s = lireEntierAuMoins(f.stock, 0);
            if (!s)
                return refuser(messagesStock::stockInitial, "stock");
            if (*s > quantiteMax)
                return refuser(messagesStock::stockTropGrand, "stock");
            stock = *s;
        }
        d.stock = double(stock);
    }
    return d;
}

// Quantity is checked before price, so only the first problem is reported. « 10 000 » becomes
// 10000.0, while « 0 » is refused because a reception brings in at least one unit. A past expiry
// date does not refuse the entry; peremptionPassee answers that separately.
std::optional<DonneesReception> donneesReception(const SaisieReception &s, QString &erreur)
{
    const std::optional<qint64> quantite = lireEntierAuMoins(s.quantite, 1);
    if (!quantite) {
        erreur = messagesStock::quantite;
        return std::nullopt;
    }
    if (*quantite > quantiteMax) {
        erreur = messagesStock::quantiteTropGrande;
        return std::nullopt;
    }
    DonneesReception d;
    d.medicamentId = s.medicamentId;
    d.quantite = double(*quantite);
    d.numeroLot = s.numeroLot;
    d.datePeremption = s.datePeremption;
    d.fournisseurId = s.fournisseurId;
    if (!s.prixAchat.trimmed().isEmpty()) {
        const std::optional<Montant> prix = lireMontant(s.prixAchat);
        if (!prix || *prix < Montant() || *prix > plafondPrix) {
            erreur = messagesStock::prixAchat;
            return std::nullopt;
        }
        d.prixAchat = *prix;
    }
    return d;
}

bool peremptionPassee(const SaisieReception &s, const QDate &aujourdhui)
{
    const QDate d = QDate::fromString(s.datePeremption, Qt::ISODate);
    // Strictly before today: a lot that expires today is not yet past. Empty or unreadable text
    // gives an invalid date, hence false.
    return d.isValid() && d < aujourdhui;
}

std::optional<qint64> lireAjustement(const QString &reponse, QString &erreur)
{
    // Zero is valid here, since a count may find the shelf empty.
    const std::optional<qint64> n = lireEntierAuMoins(reponse, 0);
    if (!n)
        erreur = messagesStock::ajustement;
    else if (*n > quantiteMax) {
        erreur = messagesStock::ajustementTropGrand;
        return std::nullopt;
    }
    // Also reached when the reading failed: n is then empty and erreur already holds the message.
    return n;
}

QString texteLotGauche(const Lot &l)
{
    QString t = l.medicament.libelle;
    // An empty number counts as absent, so no dangling « · lot » appears. A full line reads «
    // Sirop · lot A12 · Grossiste ».
    if (l.numeroLot && !l.numeroLot->isEmpty())
        t += QStringLiteral(" · lot ") + *l.numeroLot;
    if (l.fournisseur && !l.fournisseur->nom.isEmpty())
        t += QStringLiteral(" · ") + l.fournisseur->nom;
    return t;
}

QString texteLotDroite(const Lot &l, bool perime)
{
    QString t = QString::number(l.quantite) + QStringLiteral(" u.");
    if (l.datePeremption && !l.datePeremption->isEmpty())
        t += QStringLiteral(" · exp. ") + formaterDate(*l.datePeremption);
    // The caller decides perime, for example with estPerime; the date is not compared here.
    if (perime)
        t += QStringLiteral(" · Périmé");
    return t;
}

bool estPerime(const QString &datePeremption, const QDate &aujourdhui)
{
    // Keeps the year-month-day part alone, even when the text goes on with a time.
    const QDate d = QDate::fromString(datePeremption.left(10), Qt::ISODate);
    return d.isValid() && d < aujourdhui;
}

QString textePeremptionGauche(const AlertePeremption &a)
{
    QString t = a.medicament;
    if (a.numeroLot && !a.numeroLot->isEmpty())
        t += QStringLiteral(" (") + *a.numeroLot + QLatin1Char(')');
    return t;
}

QString textePeremptionDroite(const AlertePeremption &a)
{
    const QString date = a.datePeremption.isEmpty() ? QString() : formaterDate(a.datePeremption);
    return date + QStringLiteral(" · ") + QString::number(a.quantite);
}

} // namespace cerulia
