#pragma once

#include "ui/frame/routes.h"

#include <QList>
#include <QString>

#include <functional>

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QWheelEvent;

namespace cerulia {

class BandeauMarque;
class BarreConnectivite;
class RegistreRoutes;
struct ServicesPages;

// Le cadre des pages d'un utilisateur connecté : barre de connexion, bandeau de la marque et
// barre de navigation, fixes en haut, puis la zone de la page de la route courante, qui seule
// défile. Créé à la connexion, détruit à la déconnexion.
class CadreApplication : public QWidget
{
    Q_OBJECT
public:
    CadreApplication(ServicesPages &services, const RegistreRoutes &registre, QWidget *parent = nullptr);
    ~CadreApplication() override;

    // Monte la page de la route (la même route garde sa page) et marque l'entrée active.
    void afficher(const RouteResolue &route);

    BarreConnectivite *barre() const { return m_barre; }
    BandeauMarque *bandeau() const { return m_bandeau; }
    QWidget *barreNavigation() const { return m_navigation; }
    // La rangée des entrées, qui défile de côté quand la fenêtre est trop étroite.
    QScrollArea *defilementEntrees() const { return m_defilementEntrees; }
    // La zone de la page, seule à défiler.
    QScrollArea *defilement() const { return m_defilement; }
    QWidget *page() const { return m_page; }
    // Libellés des entrées actives (une seule en pratique).
    QStringList entreesActives() const;

protected:
    bool eventFilter(QObject *objet, QEvent *evenement) override;

private:
    QWidget *creerNavigation();
    QPushButton *creerFleche(const QString &texte, const char *nom, int sens, QWidget *parent);
    void rafraichirFleches();
    bool defilerEntrees(QWheelEvent *molette);
    void montrerEntreeActive();
    void noterCopieServie(const QString &at);

    ServicesPages &m_services;
    const RegistreRoutes &m_registre;
    BarreConnectivite *m_barre;
    BandeauMarque *m_bandeau;
    QWidget *m_navigation;
    QScrollArea *m_defilement; // la page seule
    QScrollArea *m_defilementEntrees = nullptr;
    QPushButton *m_flecheGauche = nullptr;
    QPushButton *m_flecheDroite = nullptr;
    QList<QPushButton *> m_entrees;
    QVBoxLayout *m_colonnePage;
    // « Données du … » : la plus ancienne copie du cache servie à la page montrée.
    QLabel *m_ageDonnees = nullptr;
    QString m_plusAncienne;
    std::function<void()> m_desabonnerCopies;
    QPointer<QWidget> m_page;
    RouteResolue m_route;
    bool m_routeMontee = false;
};

} // namespace cerulia
