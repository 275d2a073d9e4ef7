// Profil public de la pharmacie et son logo.
#include "enregistrements.h"

#include <QBuffer>
#include <QImageReader>

namespace cerulia::demo {

// Columns that may be NULL go through texteOuNul or nombreOuNul, so a missing value reaches the
// client as an explicit null under its key. The stored 0 or 1 of garde_permanente becomes a real
// boolean. The row may come from a SELECT *, but the logo bytes and the invoice counter are left
// out here.
QJsonObject pharmacieJson(const Ligne &p)
{
    return {{QStringLiteral("id"), p.texte(QStringLiteral("id"))},
            {QStringLiteral("nom"), p.texte(QStringLiteral("nom"))},
            {QStringLiteral("adresse"), texteOuNul(p.valeur(QStringLiteral("adresse")))},
            {QStringLiteral("telephone"), texteOuNul(p.valeur(QStringLiteral("telephone")))},
            {QStringLiteral("email"), texteOuNul(p.valeur(QStringLiteral("email")))},
            {QStringLiteral("description"), texteOuNul(p.valeur(QStringLiteral("description")))},
            {QStringLiteral("horaires"), texteOuNul(p.valeur(QStringLiteral("horaires")))},
            {QStringLiteral("numeroAutorisation"), texteOuNul(p.valeur(QStringLiteral("numero_autorisation")))},
            {QStringLiteral("gardePermanente"), p.entier(QStringLiteral("garde_permanente")) != 0},
            {QStringLiteral("latitude"), nombreOuNul(p.valeur(QStringLiteral("latitude")))},
            {QStringLiteral("longitude"), nombreOuNul(p.valeur(QStringLiteral("longitude")))},
            {QStringLiteral("statut"), p.texte(QStringLiteral("statut"))}};
}

// Returns the bytes as they were sent, paired with a MIME type worked out from their content; the
// type declared by the sender is not consulted. Parts with another name are skipped, and the first
// « fichier » part settles the matter. The code relies on refuser not coming back, since nothing
// is returned after the last call.
Image imageEnvoyee(const Contexte &ctx)
{
    const QList<PartieFormulaire> parties = lireFormulaire(ctx.entete("content-type"), ctx.corpsBrut);
    for (const PartieFormulaire &p : parties) {
        if (p.nom != "fichier")
            continue;
        QBuffer tampon;
        tampon.setData(p.contenu);
        tampon.open(QIODevice::ReadOnly);
        // The reader works through a pointer to tampon, which must be open already and must
        // outlive it. With no file name to go by, the format is recognised from the bytes.
        QImageReader lecteur(&tampon);
        const QByteArray format = lecteur.format().toLower();
        static const QHash<QByteArray, QByteArray> types{{"png", "image/png"},   {"jpeg", "image/jpeg"},
                                                          {"jpg", "image/jpeg"},  {"gif", "image/gif"},
                                                          {"webp", "image/webp"}, {"bmp", "image/bmp"}};
        // An unrecognised content gives an empty format, which is not in the table. The size check
        // also turns away a file whose header announces no usable dimensions.
        if (!types.contains(format) || lecteur.size().isEmpty())
            refuser(400, QStringLiteral("Le fichier envoyé n’est pas une image lisible (PNG, JPEG, GIF, WebP)."));
        return Image{p.contenu, types.value(format)};
    }
    refuser(400, QStringLiteral("Formulaire multipart attendu, avec le fichier dans le champ « fichier »."));
}

namespace {

// Shared by the GET and PATCH handlers; the row is copied out of the optional once its presence is
// checked.
Ligne lirePharmacie(Contexte &ctx)
{
    const auto p = ctx.base.premiere(QStringLiteral("SELECT * FROM pharmacies WHERE id = ?"), {ctx.pharmacie()});
    if (!p)
        refuser(404, QStringLiteral("Pharmacie introuvable."));
    return *p;
}

// Works in two stages: the fields are read and checked into a list of column changes, then
// c.verifier() is called, and the first UPDATE comes after it. Keep new checks above verifier. A
// field absent from the body leaves its column alone.
Reponse majProfil(Contexte &ctx)
{
    Corps c(ctx.json);
    struct Champ
    {
        const char *json;
        const char *colonne;
        int max;
    };
    static const Champ textes[] = {{"adresse", "adresse", 500},       {"telephone", "telephone", 30},
                                   {"email", "email", 200},           {"description", "description", 4000},
                                   {"horaires", "horaires", 1000},    {"numeroAutorisation", "numero_autorisation", 100}};
    const std::optional<QString> nom = c.texte(QStringLiteral("nom"), false, 200);
    // The nom column is NOT NULL, so clearing it is reported as an error instead of being queued
    // as a change.
    if (c.efface(QStringLiteral("nom")))
        c.erreur(QStringLiteral("Le nom de la pharmacie ne peut pas être vide."));
    QList<std::pair<QString, QVariant>> changes;
    if (nom)
        changes.append({QStringLiteral("nom"), *nom});
    for (const Champ &ch : textes) {
        const QString n = QString::fromLatin1(ch.json);
        if (!c.present(n))
            continue;
        const auto v = c.texte(n, false, ch.max);
        // A field that is present but without a value queues a null QVariant, which empties the
        // column. This is how a client removes an address or a phone number.
        changes.append({QString::fromLatin1(ch.colonne), v ? QVariant(*v) : QVariant()});
    }
    if (c.present(QStringLiteral("gardePermanente"))) {
        // garde_permanente cannot be NULL, so without a boolean no change is queued.
        if (const auto g = c.booleen(QStringLiteral("gardePermanente")))
            changes.append({QStringLiteral("garde_permanente"), *g ? 1 : 0});
    }
    for (const auto &[n, min, max] : {std::tuple{QStringLiteral("latitude"), -90.0, 90.0},
                                      std::tuple{QStringLiteral("longitude"), -180.0, 180.0}}) {
        if (!c.present(n))
            continue;
        const auto v = c.nombre(n, false, min);
        // nombre takes the lower bound; the upper one is compared here. A latitude of 95 exceeds
        // 90 and is reported. The key n serves both as JSON field and as column name.
        if (v && *v > max)
            c.erreur(QStringLiteral("Le champ « %1 » doit valoir au plus %2.").arg(n).arg(max));
        changes.append({n, v ? QVariant(*v) : QVariant()});
    }
    c.verifier();
    // A placeholder cannot stand for a column name, hence the arg(). The names come from the
    // literals above, not from the body. An empty list writes nothing.
    for (const auto &[colonne, valeur] : changes)
        ctx.base.executer(QStringLiteral("UPDATE pharmacies SET %1 = ? WHERE id = ?").arg(colonne),
                          {valeur, ctx.pharmacie()});
    // Reading the row again makes the answer show what the base now holds.
    return Reponse::json(pharmacieJson(lirePharmacie(ctx)));
}

} // namespace

void routesPharmacie(Routeur &r)
{
    r.ajouter("GET", QStringLiteral("/pharmacies/me"), Acces::Officine,
              [](Contexte &ctx) { return Reponse::json(pharmacieJson(lirePharmacie(ctx))); });
    r.ajouter("PATCH", QStringLiteral("/pharmacies/me"), Acces::Officine, majProfil);
    r.ajouter("POST", QStringLiteral("/pharmacies/me/logo"), Acces::Officine, [](Contexte &ctx) {
        const Image img = imageEnvoyee(ctx);
        // Image and type change in one statement, because the public route serves the bytes under
        // the stored type.
        ctx.base.executer(QStringLiteral("UPDATE pharmacies SET logo = ?, logo_type = ? WHERE id = ?"),
                          {img.contenu, QString::fromLatin1(img.type), ctx.pharmacie()});
        return Reponse::json(QJsonObject{
            {QStringLiteral("logoUrl"), ctx.adresseApi + QStringLiteral("/pharmacies/%1/logo").arg(ctx.pharmacie())}});
    });
    // Adresse publique : chargée comme une image, sans jeton.
    r.ajouter("GET", QStringLiteral("/pharmacies/{}/logo"), Acces::Public, [](Contexte &ctx) {
        // No pharmacy is attached to a public request, so the id is the one captured from the
        // path.
        const auto p = ctx.base.premiere(QStringLiteral("SELECT logo, logo_type FROM pharmacies WHERE id = ?"),
                                         {ctx.params.value(0)});
        // An unknown pharmacy and one without a logo get the same 404.
        if (!p || p->nul(QStringLiteral("logo")))
            refuser(404, QStringLiteral("Aucun logo pour cette pharmacie."));
        return Reponse::fichier(p->octets(QStringLiteral("logo")), p->texte(QStringLiteral("logo_type")).toLatin1());
    });
}

} // namespace cerulia::demo
