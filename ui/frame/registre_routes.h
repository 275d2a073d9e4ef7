#pragma once

#include "ui/frame/routes.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>

class QObject;
class QWidget;

namespace cerulia {

struct ServicesPages;

// Fabrique d'une page : appelée à chaque entrée sur sa route ; la page appartient au
// cadre, qui la détruit en quittant la route. Elle naît enfant de parent, à sa place :
// bâtie seule puis rattachée, elle serait repolie entière par la feuille de style (des
// dizaines de ms pour une grande page).
using FabriquePage = std::function<QWidget *(ServicesPages &services, const RouteResolue &route, QWidget *parent)>;
// Ce qui vit avec le cadre, donc toute la session, quelle que soit la page (la veille des
// commandes en ligne) : créé à la construction du cadre, enfant de lui.
using FabriqueAccompagnateur = std::function<QObject *(ServicesPages &services, QWidget *cadre)>;

// Les pages montées par leurs routes. Chaque dossier de fonctionnalités y inscrit les
// siennes (sous les motifs de routes.h) depuis la racine de composition ; une route sans
// page montre la zone de page vide.
class RegistreRoutes
{
public:
    void enregistrer(const QString &motif, FabriquePage fabrique) { m_fabriques.insert(motif, std::move(fabrique)); }
    bool contient(const QString &motif) const { return m_fabriques.contains(motif); }
    FabriquePage fabrique(const QString &motif) const { return m_fabriques.value(motif); }
    void accompagner(FabriqueAccompagnateur fabrique) { m_accompagnateurs.append(std::move(fabrique)); }
    const QList<FabriqueAccompagnateur> &accompagnateurs() const { return m_accompagnateurs; }

private:
    QHash<QString, FabriquePage> m_fabriques;
    QList<FabriqueAccompagnateur> m_accompagnateurs;
};

} // namespace cerulia
