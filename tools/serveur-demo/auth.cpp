// Comptes, mots de passe et jetons. Les jetons sont des aléas opaques (libsodium) dont seule
// l'empreinte est gardée ; les mots de passe sont hachés par crypto_pwhash_str.
#include "auth.h"

#include <sodium.h>

namespace cerulia::demo {

// The hash takes no key and no salt, so the same token gives the same bytes each time. Lookups
// depend on this: authentifier and renouveler find a row with a plain « empreinte = ? ». Changing
// the algorithm or the output size would make the tokens already stored impossible to find.
QByteArray empreinte(const QByteArray &donnees)
{
    QByteArray e(crypto_generichash_BYTES, '\0');
    crypto_generichash(reinterpret_cast<unsigned char *>(e.data()), size_t(e.size()),
                       reinterpret_cast<const unsigned char *>(donnees.constData()),
                       size_t(donnees.size()), nullptr, 0);
    return e;
}

// The string returned by libsodium contains the salt and the cost settings next to the hash.
// Verification therefore needs no options, and hashes made with leger remain valid beside the
// others. The salt is random, so hashing one password twice gives two different strings: compare
// through motDePasseValable, not with ==.
QString hacherMotDePasse(const QString &motDePasse, bool leger)
{
    // The password must be encoded here as it is in motDePasseValable, otherwise accented
    // characters would no longer verify.
    const QByteArray mdp = motDePasse.toUtf8();
    char sortie[crypto_pwhash_STRBYTES];
    const unsigned long long ops = leger ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE;
    const size_t mem = leger ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE;
    if (crypto_pwhash_str(sortie, mdp.constData(), size_t(mdp.size()), ops, mem) != 0)
        throw std::runtime_error("hachage du mot de passe impossible (mémoire)");
    return QString::fromLatin1(sortie);
}

namespace {

// An account created without a password has NULL in mot_de_passe, which Ligne::texte returns as an
// empty string. The first test refuses such an account whatever password is typed.
bool motDePasseValable(const QString &hache, const QString &motDePasse)
{
    if (hache.isEmpty())
        return false;
    const QByteArray h = hache.toLatin1();
    const QByteArray m = motDePasse.toUtf8();
    return crypto_pwhash_str_verify(h.constData(), m.constData(), size_t(m.size())) == 0;
}

// The 32 random bytes become 64 hexadecimal characters. That text is both what the client receives
// and what gets hashed, not the raw bytes, so a token read from a header or from JSON can be
// hashed as it stands.
QByteArray jetonAleatoire()
{
    QByteArray b(32, '\0');
    randombytes_buf(b.data(), size_t(b.size()));
    return b.toHex();
}

// Creates one access token and one refresh token, stores their hashes and returns the plain
// values, which cannot be recovered from the table afterwards. The user's other unexpired tokens
// are left alone, so several sessions can exist side by side.
QJsonObject emettreJetons(Base &base, const Options &o, const QString &utilisateurId, const QDateTime &maintenant)
{
    const QByteArray acces = jetonAleatoire();
    const QByteArray rafraichissement = jetonAleatoire();
    const qint64 ms = maintenant.toMSecsSinceEpoch();
    // Expired rows of all users are removed each time a pair is issued, which keeps the table from
    // growing with dead sessions.
    base.executer(QStringLiteral("DELETE FROM jetons WHERE expire_le < ?"), {ms});
    const QString sql = QStringLiteral(
        "INSERT INTO jetons (empreinte, nature, utilisateur_id, expire_le) VALUES (?, ?, ?, ?)");
    // Expiry is kept in milliseconds since the epoch while the options are in seconds: a duration
    // of 900 gives ms + 900000. The readers compare with toMSecsSinceEpoch(), so the unit must
    // stay the same.
    base.executer(sql, {empreinte(acces), QStringLiteral("ACCES"), utilisateurId, ms + o.dureeAccesS * 1000});
    base.executer(sql, {empreinte(rafraichissement), QStringLiteral("RAFRAICHISSEMENT"), utilisateurId,
                        ms + o.dureeRafraichissementS * 1000});
    return {{QStringLiteral("accessToken"), QString::fromLatin1(acces)},
            {QStringLiteral("refreshToken"), QString::fromLatin1(rafraichissement)}};
}

QJsonObject reponseConnexion(Base &base, const Options &o, const Ligne &u, const QDateTime &maintenant)
{
    // The status is checked before any token is issued, so a refused login leaves nothing in
    // jetons. An account without a pharmacy skips the check. If the pharmacy row does not exist,
    // scalaire gives an invalid value, which is not ACTIVE, and the login is refused too.
    if (!u.nul(QStringLiteral("pharmacie_id"))) {
        const QVariant statut = base.scalaire(QStringLiteral("SELECT statut FROM pharmacies WHERE id = ?"),
                                              {u.valeur(QStringLiteral("pharmacie_id"))});
        if (statut.toString() != QLatin1String("ACTIVE"))
            refuser(403, QStringLiteral("Votre pharmacie est en attente de vérification par l’équipe Orvalis."));
    }
    QJsonObject r = emettreJetons(base, o, u.texte(QStringLiteral("id")), maintenant);
    r.insert(QStringLiteral("user"),
             QJsonObject{{QStringLiteral("id"), u.texte(QStringLiteral("id"))},
                         {QStringLiteral("role"), u.texte(QStringLiteral("role"))},
                         {QStringLiteral("telephone"), texteOuNul(u.valeur(QStringLiteral("telephone")))},
                         {QStringLiteral("email"), texteOuNul(u.valeur(QStringLiteral("email")))},
                         {QStringLiteral("nomComplet"), u.texte(QStringLiteral("nom_complet"))},
                         {QStringLiteral("tenantId"), texteOuNul(u.valeur(QStringLiteral("pharmacie_id")))}});
    return r;
}

// The trailing space matters because callers append « WHERE … » directly. The columns must cover
// what reponseConnexion reads, plus mot_de_passe for connecter: a column left out would read as
// empty without raising an error.
const QString selectUtilisateur = QStringLiteral(
    "SELECT id, telephone, email, nom_complet, role, pharmacie_id, mot_de_passe FROM utilisateurs ");

// Même forme que le client : espaces retirés, pour que « +224 620 00 00 01 » soit reconnu.
QString telephoneNormalise(const QString &t)
{
    // « +224 620 00 00 01 » becomes « +224620000001 ». Only the ordinary space is removed; dashes,
    // dots and non-breaking spaces stay. Registration, login and both code routes go through this
    // function, so stored and searched numbers have the same form.
    QString s = t;
    s.remove(QLatin1Char(' '));
    return s;
}

// Field checks come first and c.verifier() closes them before any query runs. Conflicts with
// existing accounts are then answered with 409. The reply holds identifiers but no token, so the
// new administrator still has to log in.
Reponse inscrire(Contexte &ctx)
{
    Corps c(ctx.json);
    NouvellePharmacie p;
    p.telephone = telephoneNormalise(c.texte(QStringLiteral("telephone"), true, 30).value_or(QString()));
    p.email = c.texte(QStringLiteral("email"), false, 200).value_or(QString()).toLower();
    p.nomComplet = c.texte(QStringLiteral("nomComplet"), true, 200).value_or(QString());
    p.nom = c.texte(QStringLiteral("pharmacieNom"), true, 200).value_or(QString());
    p.adresse = c.texte(QStringLiteral("adresse"), false, 500).value_or(QString());
    p.latitude = c.nombre(QStringLiteral("latitude"), false, -90);
    p.longitude = c.nombre(QStringLiteral("longitude"), false, -180);
    // The password is read straight from the JSON, and spaces in it count. A missing or non-text
    // value becomes an empty string and is rejected by the same test as a short one. The length is
    // in UTF-16 units, so an emoji can count as two.
    const QJsonValue mdp = ctx.json.value(QStringLiteral("password"));
    p.motDePasse = mdp.toString();
    if (!mdp.isString() || p.motDePasse.size() < 6)
        c.erreur(QStringLiteral("Le mot de passe doit compter au moins 6 caractères."));
    // The calls to nombre() above pass only the lower bounds, so the upper ones are tested here: a
    // latitude of 90 is accepted and 90.5 is not.
    if (p.latitude && *p.latitude > 90)
        c.erreur(QStringLiteral("La latitude doit être comprise entre -90 et 90."));
    if (p.longitude && *p.longitude > 180)
        c.erreur(QStringLiteral("La longitude doit être comprise entre -180 et 180."));
    if (!p.telephone.isEmpty() && !p.telephone.startsWith(QLatin1Char('+')))
        c.erreur(QStringLiteral("Le téléphone doit commencer par l’indicatif du pays (+224…)."));
    // L'inscription ne crée que des administrateurs de pharmacie, quel que soit le rôle demandé.
    const QString role = ctx.json.value(QStringLiteral("role")).toString(QStringLiteral("ADMIN_PHARMACIE"));
    // A role that is absent or is not text falls back to ADMIN_PHARMACIE and is accepted. The
    // value only serves this test, because creerPharmacie sets the role itself.
    if (role != QLatin1String("ADMIN_PHARMACIE"))
        c.erreur(QStringLiteral("Seul le rôle ADMIN_PHARMACIE peut être créé par l’inscription."));
    c.verifier();
    if (ctx.base.scalaire(QStringLiteral("SELECT 1 FROM utilisateurs WHERE telephone = ?"), {p.telephone}).isValid())
        refuser(409, QStringLiteral("Ce numéro de téléphone est déjà utilisé."));
    // The address is optional and was put in lower case above, so the comparison ignores the case
    // typed by the user. An empty one is not compared, since creerUtilisateur stores it as NULL.
    if (!p.email.isEmpty()
        && ctx.base.scalaire(QStringLiteral("SELECT 1 FROM utilisateurs WHERE email = ?"), {p.email}).isValid())
        refuser(409, QStringLiteral("Cette adresse e-mail est déjà utilisée."));
    // This status decides whether the new account can log in: with EN_ATTENTE, reponseConnexion
    // answers 403 until the pharmacy becomes ACTIVE.
    p.statut = ctx.options.verificationManuelle ? QStringLiteral("EN_ATTENTE") : QStringLiteral("ACTIVE");
    QString utilisateur;
    const QString id = creerPharmacie(ctx.base, ctx.options, p, ctx.maintenantTexte(), &utilisateur);
    return Reponse::json(QJsonObject{{QStringLiteral("message"),
                                      p.statut == QLatin1String("ACTIVE")
                                          ? QStringLiteral("Pharmacie créée.")
                                          : QStringLiteral("Pharmacie créée, en attente de vérification.")},
                                     {QStringLiteral("pharmacieId"), id},
                                     {QStringLiteral("userId"), utilisateur},
                                     {QStringLiteral("statut"), p.statut}},
                         201);
}

// An « @ » in the identifier selects the search by e-mail, otherwise it is taken as a telephone
// number. Each form is normalised as inscrire does before storing it. An unknown account and a
// wrong password receive the same 401.
Reponse connecter(Contexte &ctx)
{
    Corps c(ctx.json);
    const QString identifiant = c.texte(QStringLiteral("identifiant"), true, 200).value_or(QString());
    if (!ctx.json.value(QStringLiteral("password")).isString())
        c.erreur(QStringLiteral("Le champ « password » est obligatoire."));
    c.verifier();
    const QString mdp = ctx.json.value(QStringLiteral("password")).toString();
    const auto u = identifiant.contains(QLatin1Char('@'))
        ? ctx.base.premiere(selectUtilisateur + QStringLiteral("WHERE email = ?"), {identifiant.toLower()})
        : ctx.base.premiere(selectUtilisateur + QStringLiteral("WHERE telephone = ?"),
                            {telephoneNormalise(identifiant)});
    if (!u || !motDePasseValable(u->texte(QStringLiteral("mot_de_passe")), mdp))
        refuser(401, QStringLiteral("Identifiant ou mot de passe incorrect."));
    return Reponse::json(reponseConnexion(ctx.base, ctx.options, *u, ctx.maintenant));
}

// The row records only until when a code is accepted, here 300000 ms (5 minutes) from now; the
// expected code itself comes from the options in verifierCode. A second request for the same
// number moves the expiry of the existing row instead of adding another.
Reponse demanderCode(Contexte &ctx)
{
    Corps c(ctx.json);
    const QString tel = telephoneNormalise(c.texte(QStringLiteral("telephone"), true, 30).value_or(QString()));
    c.verifier();
    // Même réponse que le numéro existe ou non : on ne révèle pas les comptes.
    if (ctx.base.scalaire(QStringLiteral("SELECT 1 FROM utilisateurs WHERE telephone = ?"), {tel}).isValid())
        ctx.base.executer(QStringLiteral("INSERT INTO codes_otp (telephone, expire_le) VALUES (?, ?) "
                                         "ON CONFLICT(telephone) DO UPDATE SET expire_le = excluded.expire_le"),
                          {tel, ctx.maintenant.toMSecsSinceEpoch() + 5 * 60 * 1000});
    return Reponse::json(QJsonObject{{QStringLiteral("message"), QStringLiteral("Code envoyé par SMS.")}});
}

Reponse verifierCode(Contexte &ctx)
{
    Corps c(ctx.json);
    const QString tel = telephoneNormalise(c.texte(QStringLiteral("telephone"), true, 30).value_or(QString()));
    const QString code = c.texte(QStringLiteral("code"), true, 20).value_or(QString());
    c.verifier();
    const QVariant expire = ctx.base.scalaire(QStringLiteral("SELECT expire_le FROM codes_otp WHERE telephone = ?"), {tel});
    const QByteArray attendu = ctx.options.codeOtp.toUtf8();
    const QByteArray recu = code.toUtf8();
    // The sizes must be compared first, because sodium_memcmp reads the same number of bytes from
    // both buffers. Its running time does not depend on where the first difference lies.
    const bool codeJuste = recu.size() == attendu.size()
        && sodium_memcmp(recu.constData(), attendu.constData(), size_t(recu.size())) == 0;
    // No pending request, an expired one and a wrong code give the same answer, so the caller
    // cannot tell which test failed. The validity test comes first because an invalid QVariant
    // would convert to 0.
    if (!expire.isValid() || expire.toLongLong() < ctx.maintenant.toMSecsSinceEpoch() || !codeJuste)
        refuser(401, QStringLiteral("Code invalide ou expiré."));
    // Un code ne sert qu'une fois.
    ctx.base.executer(QStringLiteral("DELETE FROM codes_otp WHERE telephone = ?"), {tel});
    const auto u = ctx.base.premiere(selectUtilisateur + QStringLiteral("WHERE telephone = ?"), {tel});
    if (!u)
        refuser(401, QStringLiteral("Code invalide ou expiré."));
    return Reponse::json(reponseConnexion(ctx.base, ctx.options, *u, ctx.maintenant));
}

// Exchanges a refresh token for a new pair. The filter on nature prevents an access token from
// being used here. The old row is deleted before the new pair is issued, so presenting the same
// refresh token again finds nothing and gives 401.
Reponse renouveler(Contexte &ctx)
{
    const QJsonValue v = ctx.json.value(QStringLiteral("refreshToken"));
    if (!v.isString() || v.toString().isEmpty())
        refuser(400, QStringLiteral("Le champ « refreshToken » est obligatoire."));
    const QByteArray e = empreinte(v.toString().toUtf8());
    const auto j = ctx.base.premiere(
        QStringLiteral("SELECT utilisateur_id, expire_le FROM jetons WHERE empreinte = ? AND nature = 'RAFRAICHISSEMENT'"),
        {e});
    if (!j || j->entier(QStringLiteral("expire_le")) < ctx.maintenant.toMSecsSinceEpoch())
        refuser(401, QStringLiteral("Session expirée : reconnectez-vous."));
    // Rotation : l'ancien jeton de renouvellement meurt ici.
    ctx.base.executer(QStringLiteral("DELETE FROM jetons WHERE empreinte = ?"), {e});
    return Reponse::json(emettreJetons(ctx.base, ctx.options, j->texte(QStringLiteral("utilisateur_id")), ctx.maintenant));
}

} // namespace

// Finds the account behind an access token by hashing the header value. The inner join means that
// a token whose user no longer exists counts as unknown, and the filter on nature rejects refresh
// tokens.
Compte authentifier(Base &base, const QByteArray &autorisation, const QDateTime &maintenant)
{
    // « Bearer » and its space make 7 bytes, hence the size test and mid(7) below. The prefix is
    // case-sensitive.
    if (!autorisation.startsWith("Bearer ") || autorisation.size() <= 7)
        refuser(401, QStringLiteral("Authentification requise."));
    const auto j = base.premiere(
        QStringLiteral("SELECT j.expire_le, u.id, u.role, u.pharmacie_id FROM jetons j "
                       "JOIN utilisateurs u ON u.id = j.utilisateur_id WHERE j.empreinte = ? AND j.nature = 'ACCES'"),
        {empreinte(autorisation.mid(7).trimmed())});
    if (!j)
        refuser(401, QStringLiteral("Jeton invalide."));
    // The limit is exclusive: a token expiring at this very millisecond is already refused.
    if (j->entier(QStringLiteral("expire_le")) <= maintenant.toMSecsSinceEpoch())
        refuser(401, QStringLiteral("Session expirée."));
    return Compte{j->texte(QStringLiteral("id")), j->texte(QStringLiteral("role")),
                  j->texte(QStringLiteral("pharmacie_id"))};
}

// Inserts one account, with a generated id unless the caller supplies one. Empty optional values
// are stored as NULL, and this matters for pharmacie_id: reponseConnexion tests it with nul(), so
// an empty string would trigger the status check and block the login. An empty password is not
// hashed, which leaves the account without password login.
QString creerUtilisateur(Base &base, const Options &options, const QString &telephone, const QString &email,
                         const QString &nomComplet, const QString &role, const QString &pharmacieId,
                         const QString &motDePasse, const QString &maintenant, const QString &id)
{
    const QString uid = id.isEmpty() ? nouvelId() : id;
    base.executer(QStringLiteral("INSERT INTO utilisateurs (id, telephone, email, nom_complet, role, pharmacie_id, "
                                 "mot_de_passe, cree_le) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                  {uid, telephone.isEmpty() ? QVariant() : telephone, email.isEmpty() ? QVariant() : email,
                   nomComplet, role, pharmacieId.isEmpty() ? QVariant() : pharmacieId,
                   motDePasse.isEmpty() ? QVariant() : hacherMotDePasse(motDePasse, options.hachageLeger),
                   maintenant});
    return uid;
}

// The pharmacy is inserted before its administrator because the account refers to its id. The
// telephone and e-mail are copied to both rows. No transaction is opened here, so a caller that
// needs both rows or neither must hold one.
QString creerPharmacie(Base &base, const Options &options, const NouvellePharmacie &p, const QString &maintenant,
                       QString *utilisateurId)
{
    const QString id = nouvelId();
    base.executer(QStringLiteral("INSERT INTO pharmacies (id, nom, adresse, telephone, email, latitude, longitude, "
                                 "statut, cree_le) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                  {id, p.nom, p.adresse.isEmpty() ? QVariant() : p.adresse, p.telephone,
                   p.email.isEmpty() ? QVariant() : p.email, p.latitude ? QVariant(*p.latitude) : QVariant(),
                   p.longitude ? QVariant(*p.longitude) : QVariant(), p.statut, maintenant});
    const QString u = creerUtilisateur(base, options, p.telephone, p.email, p.nomComplet,
                                       QStringLiteral("ADMIN_PHARMACIE"), id, p.motDePasse, maintenant);
    if (utilisateurId)
        *utilisateurId = u;
    return id;
}

// These routes are public because they are used before the client holds an access token, or once
// it has expired. The handlers that issue tokens check the password, the code or the refresh token
// themselves.
void routesAuth(Routeur &r)
{
    r.ajouter("GET", QStringLiteral("/health"), Acces::Public, [](Contexte &ctx) {
        return Reponse::json(QJsonObject{{QStringLiteral("status"), QStringLiteral("ok")},
                                         {QStringLiteral("heure"), ctx.maintenantTexte()}});
    });
    r.ajouter("POST", QStringLiteral("/auth/register"), Acces::Public, inscrire);
    r.ajouter("POST", QStringLiteral("/auth/login"), Acces::Public, connecter);
    r.ajouter("POST", QStringLiteral("/auth/otp/request"), Acces::Public, demanderCode);
    r.ajouter("POST", QStringLiteral("/auth/otp/verify"), Acces::Public, verifierCode);
    r.ajouter("POST", QStringLiteral("/auth/refresh"), Acces::Public, renouveler);
}

} // namespace cerulia::demo
