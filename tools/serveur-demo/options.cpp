/*
 * Turns the command line into an Options value. Defaults come from the structure passed in: they
 * appear in the help and are what the parser returns for an absent option. lireOptions declares
 * the options, renders the help, parses, then checks and copies the values, and the first problem
 * ends it with a message. Use the result only when no message came back and aide is false, since a
 * failure can leave earlier fields already changed.
 */
#include "options.h"

#include <QCommandLineParser>
#include <QRegularExpression>

namespace cerulia::demo {

std::optional<QString> lireOptions(const QStringList &arguments, Options &o, bool &aide,
                                   QString &texteAide)
{
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "Serveur de démonstration de la plateforme Orvalis (API REST sous « /api », "
        "écoute sur 127.0.0.1 seulement)."));
    // The help flag is declared by hand, and parse() is used below instead of process(), so that
    // control returns to the caller where Qt would print and exit.
    const QCommandLineOption aideOpt({QStringLiteral("h"), QStringLiteral("help")},
                                     QStringLiteral("Affiche cette aide."));
    p.addOption(aideOpt);
    // Declares an option that takes a value. The default goes both into the help text and to the
    // parser, so p.value() later gives either the typed text or the current field. The returned
    // copy serves as the lookup key, by its name.
    const auto opt = [&](const QString &nom, const QString &texte, const QString &valeur,
                         const QString &defaut) {
        QCommandLineOption c(nom, texte + QStringLiteral(" (défaut : %1)").arg(defaut), valeur, defaut);
        p.addOption(c);
        return c;
    };
    // A flag has no value or default: the code below reads it with isSet(), and absence means
    // false.
    const auto drapeau = [&](const QString &nom, const QString &texte) {
        QCommandLineOption c(nom, texte);
        p.addOption(c);
        return c;
    };
    const auto port = opt("port", "Port d'écoute ; 0 = un port libre, écrit sur la première ligne",
                          "port", QString::number(o.port));
    const auto base = opt("base", "Fichier de la base SQLite ; « :memory: » pour une base en mémoire",
                          "fichier", o.base);
    const auto demo = drapeau("donnees-demo",
                              "Crée la pharmacie de démonstration de Conakry si la base est vide.");
    const auto tel = opt("telephone-demo", "Téléphone de l'administrateur de démonstration",
                         "telephone", o.telephoneDemo);
    const auto mail = opt("email-demo", "E-mail de l'administrateur de démonstration", "email",
                          o.emailDemo);
    const auto mdp = opt("mot-de-passe-demo", "Mot de passe de l'administrateur de démonstration",
                         "mot", o.motDePasseDemo);
    const auto tel2 = opt("telephone-second",
                          "Téléphone du second compte de démonstration (rôle PATIENT)", "telephone",
                          o.telephoneSecond);
    const auto mdp2 = opt("mot-de-passe-second", "Mot de passe du second compte", "mot",
                          o.motDePasseSecond);
    const auto otp = opt("code-otp", "Code à usage unique accepté par /auth/otp/verify", "code",
                         o.codeOtp);
    const auto acces = opt("duree-acces", "Durée de vie du jeton d'accès, en secondes (0 : expiré d'emblée)",
                           "secondes", QString::number(o.dureeAccesS));
    const auto rafr = opt("duree-rafraichissement", "Durée de vie du jeton de renouvellement, en secondes",
                          "secondes", QString::number(o.dureeRafraichissementS));
    const auto latence = opt("latence-ms", "Délai ajouté avant chaque réponse, en millisecondes",
                             "ms", QString::number(o.latenceMs));
    const auto verif = drapeau("verification-manuelle",
                               "Les pharmacies inscrites restent en attente de vérification.");
    // The default "aucun" is for the help only. The copy below tests isSet(), so an absent option
    // gives an empty string and not a pattern.
    const auto perdre = opt(
        "perdre-reponse-apres-commit",
        "Pour les tests : valide l'écriture puis ferme la connexion sans répondre. Un nombre n "
        "perd les n premières écritures authentifiées ; un autre texte est une expression régulière sur "
        "« MÉTHODE /api/chemin » (chaque écriture nouvelle qui y répond est perdue ; les rejeux "
        "d'une clé déjà servie répondent toujours)",
        "motif", QStringLiteral("aucun"));
    const auto tronquee = drapeau("perte-tronquee",
                                  "Pour les tests : la réponse perdue est coupée au milieu du corps "
                                  "au lieu d'être absente.");
    // The field holds bytes but the option counts Mio: 10,485,760 is shown as 10, and multiplied
    // back after parsing.
    const auto taille = opt("taille-max-mo", "Taille maximale d'une requête, en Mio", "Mio",
                            QString::number(o.tailleMaxOctets / (1024 * 1024)));
    const auto leger = drapeau("hachage-leger",
                               "Pour les tests : hachage des mots de passe au coût minimal.");
    const auto conservation = opt("conservation-cles-jours",
                                  "Durée de conservation des clés d'idempotence (90 au moins)",
                                  "jours", QString::number(o.conservationClesJours));
    const auto produits = opt("produits",
                              "Avec --donnees-demo : nombre de produits du catalogue (lots, quelques photos) "
                              "au lieu du catalogue usuel ; 0 : catalogue usuel",
                              "n", QString::number(o.produits));
    const auto routes = drapeau("lister-routes",
                                "Écrit les routes servies (« MÉTHODE /api/motif accès », une par ligne) puis s'arrête.");

    // Rendered once the options are declared but before parsing, so texteAide is filled for --help
    // and for error returns alike.
    texteAide = p.helpText();
    if (!p.parse(arguments))
        return p.errorText();
    aide = p.isSet(aideOpt);
    // Help wins over the checks that follow: --help --port 99999 returns no error.
    if (aide)
        return std::nullopt;
    if (!p.positionalArguments().isEmpty())
        return QStringLiteral("Argument inattendu : %1").arg(p.positionalArguments().first());

    // Reads one whole number within inclusive bounds. sortie is written only on success, so a
    // refused value leaves its target untouched. Text such as "12x" gives ok = false and the same
    // message as a number out of range. Defaults go through the same test.
    const auto entier = [&](const QCommandLineOption &c, qint64 min, qint64 max,
                            qint64 &sortie) -> std::optional<QString> {
        bool ok = false;
        const qint64 v = p.value(c).toLongLong(&ok);
        if (!ok || v < min || v > max)
            return QStringLiteral("Valeur invalide pour --%1 : %2").arg(c.names().first(), p.value(c));
        sortie = v;
        return std::nullopt;
    };
    // Staging variable for fields that are narrower than qint64 or use another unit. The range
    // check comes before each narrowing, so nothing above 65535 reaches the quint16 port.
    qint64 v = 0;
    if (auto e = entier(port, 0, 65535, v))
        return e;
    o.port = quint16(v);
    // The access lifetime may be 0, whereas the renewal one starts at 1. Both are capped at ten
    // years of 365 days, 315,360,000 s.
    if (auto e = entier(acces, 0, 10LL * 365 * 86400, o.dureeAccesS))
        return e;
    if (auto e = entier(rafr, 1, 10LL * 365 * 86400, o.dureeRafraichissementS))
        return e;
    if (auto e = entier(latence, 0, 600000, v))
        return e;
    o.latenceMs = int(v);
    if (auto e = entier(taille, 1, 1024, v))
        return e;
    o.tailleMaxOctets = v * 1024 * 1024;
    if (auto e = entier(conservation, 90, 36500, v))
        return e;
    o.conservationClesJours = int(v);
    if (auto e = entier(produits, 0, 200000, v))
        return e;
    o.produits = int(v);

    o.base = p.value(base);
    o.donneesDemo = p.isSet(demo);
    o.telephoneDemo = p.value(tel);
    o.emailDemo = p.value(mail);
    o.motDePasseDemo = p.value(mdp);
    o.telephoneSecond = p.value(tel2);
    o.motDePasseSecond = p.value(mdp2);
    o.codeOtp = p.value(otp);
    o.verificationManuelle = p.isSet(verif);
    o.perdreReponse = p.isSet(perdre) ? p.value(perdre) : QString();
    o.perteTronquee = p.isSet(tronquee);
    o.hachageLeger = p.isSet(leger);
    o.listerRoutes = p.isSet(routes);
    if (o.codeOtp.size() < 4)
        return QStringLiteral("Le code à usage unique doit compter au moins 4 caractères.");
    if (!o.perdreReponse.isEmpty()) {
        // Text that toInt accepts, such as "3", is a count; anything else must compile as a
        // regular expression, such as "POST /api/.*". An unclosed "(" is thus refused at startup.
        bool nombre = false;
        o.perdreReponse.toInt(&nombre);
        if (!nombre && !QRegularExpression(o.perdreReponse).isValid())
            return QStringLiteral("Expression invalide pour --perdre-reponse-apres-commit.");
    }
    return std::nullopt;
}

} // namespace cerulia::demo
