#pragma once

#include "ui/orders/tableau_de_bord.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QPushButton;
class QWidget;

namespace cerulia {

class Api;
class Minuteur;
class Routeur;
class SourceTemps;

// Veille des commandes en ligne pendant toute la session, quelle que soit la page : toutes
// les 30 s le tableau de bord est relu ; quand le nombre de commandes à traiter monte, un
// avis s'affiche dans la fenêtre (un bouton qui ouvre la liste) et, s'il y en a un, dans
// la zone de notification du système. La première lecture ne sert que de référence.
class VeilleCommandes : public QObject
{
    Q_OBJECT
public:
    static constexpr int intervalleMs = 30000;
    // Avis du système : texte, et ce que fait un clic sur l'avis.
    using AvisSysteme = std::function<void(const QString &texte, std::function<void()> clic)>;

    // L'avis de la fenêtre se pose en bas à droite de cadre, qui possède la veille.
    VeilleCommandes(Api &api, Routeur &routeur, SourceTemps *temps, AvisSysteme avisSysteme, QWidget *cadre);
    ~VeilleCommandes() override;

    QPushButton *avis() const { return m_avis; }
    int lecturesLancees() const { return m_lectures; }
    bool lectureEnCours() const { return m_enCours; }

Q_SIGNALS:
    void lu();

protected:
    bool eventFilter(QObject *objet, QEvent *evenement) override;

private:
    QCoro::Task<void> lire();
    void placerAvis();
    void ouvrirListe();

    Api &m_api;
    Routeur &m_routeur;
    AvisSysteme m_avisSysteme;
    QPointer<QWidget> m_cadre;
    std::unique_ptr<SourceTemps> m_tempsPropre;
    std::unique_ptr<Minuteur> m_minuteur;
    tableau::HausseCommandes m_hausse;
    QPushButton *m_avis = nullptr;
    int m_lectures = 0;
    bool m_enCours = false;
};

} // namespace cerulia
