/*
 * Turns a requested path into the route to show, and tells whether a navigation entry is lit for a
 * path. Both questions start with the same trimming step and then compare without regard to case,
 * so a link with a query or a trailing slash gets the same answer as the bare path. A path that
 * matches no route is answered with a replacement, with remplace set to true.
 */
#include "ui/frame/routes.h"

#include <QRegularExpression>
#include <QStringList>

namespace cerulia {

const QList<EntreeNavigation> &entreesNavigation()
{
    static const QList<EntreeNavigation> entrees{
        {QStringLiteral("/"), QStringLiteral("Tableau de bord"), true},
        {QStringLiteral("/vente"), QStringLiteral("Point de vente"), false},
        {QStringLiteral("/stock"), QStringLiteral("Stock"), false},
        {QStringLiteral("/caisse"), QStringLiteral("Caisse"), false},
        {QStringLiteral("/ventes"), QStringLiteral("Ventes"), false},
        {QStringLiteral("/rapports"), QStringLiteral("Rapports"), false},
        {QStringLiteral("/clients"), QStringLiteral("Clients"), false},
        {QStringLiteral("/fournisseurs"), QStringLiteral("Fournisseurs"), false},
        {QStringLiteral("/catalogue"), QStringLiteral("Catalogue"), false},
        {QStringLiteral("/commandes"), QStringLiteral("Commandes"), false},
        {QStringLiteral("/profil"), QStringLiteral("Profil"), false},
        {QStringLiteral("/parametres"), QStringLiteral("Paramètres"), false},
    };
    return entrees;
}

namespace {

// Le chemin sans requête ni fragment, et sans la barre finale qu'un lien peut porter.
QString partieChemin(const QString &chemin)
{
    QString p = chemin;
    // The cut at the first ? or # comes before the slash test: "/stock/?a=1" becomes "/stock/",
    // then "/stock". In the other order the slash would stay.
    const qsizetype coupe = p.indexOf(QRegularExpression(QStringLiteral("[?#]")));
    if (coupe >= 0)
        p.truncate(coupe);
    // The length test keeps the root "/" from becoming empty.
    if (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p;
}

const QStringList &motifsSimples()
{
    static const QStringList liste{
        QString::fromLatin1(motifs::tableauDeBord), QString::fromLatin1(motifs::vente),
        QString::fromLatin1(motifs::stock),         QString::fromLatin1(motifs::caisse),
        QString::fromLatin1(motifs::ventes),        QString::fromLatin1(motifs::clients),
        QString::fromLatin1(motifs::rapports),      QString::fromLatin1(motifs::parametres),
        QString::fromLatin1(motifs::profil),        QString::fromLatin1(motifs::fournisseurs),
        QString::fromLatin1(motifs::catalogue),     QString::fromLatin1(motifs::commandes),
    };
    return liste;
}

} // namespace

// The returned chemin keeps the request as written: "/Stock/?a=1" matches the motif "/stock" but
// comes back unchanged, query included. Once connected, "/login" matches nothing and gives way to
// "/".
RouteResolue resoudreRoute(const QString &chemin, bool connecte)
{
    const QString p = partieChemin(chemin);
    if (!connecte) {
        if (p.compare(QLatin1String(motifs::connexion), Qt::CaseInsensitive) == 0)
            return {chemin, false, QString::fromLatin1(motifs::connexion), {}};
        return {QString::fromLatin1(motifs::connexion), true, QString::fromLatin1(motifs::connexion), {}};
    }
    for (const QString &motif : motifsSimples()) {
        if (p.compare(motif, Qt::CaseInsensitive) == 0)
            return {chemin, false, motif, {}};
    }
    // « /commandes/:id » : un seul segment, non vide, après « /commandes/ ».
    const QString prefixe = QStringLiteral("/commandes/");
    if (p.startsWith(prefixe, Qt::CaseInsensitive)) {
        const QString id = p.mid(prefixe.size());
        // "/commandes/42" gives "42", while "/commandes/4/2" falls through to "/". "/commandes/"
        // has already lost its slash and matched the list above.
        if (!id.isEmpty() && !id.contains(QLatin1Char('/')))
            return {chemin, false, QString::fromLatin1(motifs::commande), id};
    }
    return {QString::fromLatin1(motifs::tableauDeBord), true, QString::fromLatin1(motifs::tableauDeBord), {}};
}

bool entreeActive(const EntreeNavigation &entree, const QString &chemin)
{
    const QString p = partieChemin(chemin);
    if (p.compare(entree.to, Qt::CaseInsensitive) == 0)
        return true;
    if (entree.end)
        return false;
    // The added slash keeps "/vente" unlit on "/ventes", while "/commandes" stays lit on
    // "/commandes/42".
    return p.startsWith(entree.to + QLatin1Char('/'), Qt::CaseInsensitive);
}

} // namespace cerulia
