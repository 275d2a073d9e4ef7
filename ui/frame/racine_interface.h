#pragma once

#include "ui/frame/cadre_application.h"
#include "ui/frame/page_connexion.h"

#include <QPointer>
#include <QWidget>

namespace cerulia {

class RegistreRoutes;
struct ServicesPages;

// Aiguillage des routes : sans utilisateur connecté, l'écran de connexion seul ; avec un
// utilisateur, le cadre et la page du chemin courant. Le choix est refait à chaque
// changement de session ou de chemin ; un chemin qu'aucune route ne nomme est remplacé.
class RacineInterface : public QWidget
{
    Q_OBJECT
public:
    RacineInterface(ServicesPages &services, const RegistreRoutes &registre, QWidget *parent = nullptr);
    ~RacineInterface() override;

    CadreApplication *cadre() const { return m_cadre; }
    PageConnexion *pageConnexion() const { return m_connexion; }

private:
    void aiguiller();

    ServicesPages &m_services;
    const RegistreRoutes &m_registre;
    QPointer<CadreApplication> m_cadre;
    QPointer<PageConnexion> m_connexion;
    bool m_enCours = false;
};

} // namespace cerulia
