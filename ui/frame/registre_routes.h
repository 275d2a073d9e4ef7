#pragma once

#include "ui/frame/routes.h"

#include <QHash>
#include <QString>

#include <functional>

class QWidget;

namespace cerulia {

struct ServicesPages;

// Fabrique d'une page : appelée à chaque entrée sur sa route ; la page appartient au
// cadre, qui la détruit en quittant la route.
using FabriquePage = std::function<QWidget *(ServicesPages &services, const RouteResolue &route)>;

// Les pages montées par leurs routes. Chaque dossier de fonctionnalités y inscrit les
// siennes (sous les motifs de routes.h) depuis la racine de composition ; une route sans
// page montre la zone de page vide.
class RegistreRoutes
{
public:
    void enregistrer(const QString &motif, FabriquePage fabrique) { m_fabriques.insert(motif, std::move(fabrique)); }
    bool contient(const QString &motif) const { return m_fabriques.contains(motif); }
    FabriquePage fabrique(const QString &motif) const { return m_fabriques.value(motif); }

private:
    QHash<QString, FabriquePage> m_fabriques;
};

} // namespace cerulia
