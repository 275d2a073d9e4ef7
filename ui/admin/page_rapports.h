#pragma once

#include "core/api/enregistrements_commandes.h"

#include <QCalendarWidget>
#include <QCoroTask>
#include <QDate>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QBoxLayout;

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace cerulia {

class Api;
class GraphiqueVentes;
class SourceTemps;

// Ce que la page des rapports reçoit ; tout doit lui survivre.
struct DependancesRapports
{
    Api &api;
    SourceTemps *temps = nullptr; // nul : l'horloge du poste (date du jour)
    // Choix du fichier d'export, sans boucle imbriquée, à partir du nom proposé : la suite
    // reçoit le chemin, ou rien quand l'utilisateur renonce. Nul : le dialogue du système.
    std::function<void(QWidget *parent, const QString &nomPropose, std::function<void(QString)> suite)> choisirFichier = nullptr;
};

// Les rapports (« /rapports ») : période, chiffres, ventes par jour, modes de paiement et
// meilleures ventes, export CSV. Seule la réponse à la dernière demande s'affiche.
class PageRapports : public QWidget
{
    Q_OBJECT
public:
    explicit PageRapports(DependancesRapports dependances, QWidget *parent = nullptr);
    ~PageRapports() override;

    const std::optional<Rapport> &rapport() const { return m_rapport; }
    const QString &message() const { return m_message; }
    bool chargementEnCours() const { return m_demande != m_repondue; }
    // Le rapport montré répond aux dates des champs : ni lecture en cours, ni échec.
    bool rapportAJour() const { return m_rapport && !chargementEnCours() && m_message.isEmpty(); }
    QDate du() const { return m_du; }
    QDate au() const { return m_au; }
    GraphiqueVentes *graphique() const { return m_graphique; }
    // Ouvre le calendrier d'une borne (« du » ou « au ») ; nul quand il est fermé.
    QCalendarWidget *calendrier() const { return m_calendrier; }

Q_SIGNALS:
    void charge();
    void exporte(const QString &chemin);

protected:
    void resizeEvent(QResizeEvent *evenement) override;

private:
    QWidget *construireEntete();
    void choisirPeriode(int jours);
    void saisirDate(bool debut, const QString &texte);
    void ouvrirCalendrier(bool debut);
    QCoro::Task<void> charger();
    void exporter();
    void afficher();
    void disposer();

    DependancesRapports m_dep;
    std::unique_ptr<SourceTemps> m_tempsPropre;
    QDate m_du;
    QDate m_au;
    std::optional<Rapport> m_rapport;
    QString m_message;
    // Chaque lecture prend un numéro ; seule la réponse au dernier s'applique et lui seul
    // dit si la page charge encore.
    quint64 m_demande = 0;
    quint64 m_repondue = 0;

    QLineEdit *m_champDu = nullptr;
    QLineEdit *m_champAu = nullptr;
    QPointer<QCalendarWidget> m_calendrier;
    QPushButton *m_exporter = nullptr;
    QLabel *m_messageVu = nullptr;
    QLabel *m_info = nullptr;
    QLabel *m_chargement = nullptr;
    QWidget *m_contenu = nullptr;
    QGridLayout *m_grilleCartes = nullptr;
    QList<QWidget *> m_cartes;
    int m_colonnes = 0;
    QLabel *m_ca = nullptr, *m_nombreVentes = nullptr, *m_panier = nullptr, *m_articles = nullptr;
    QLabel *m_marge = nullptr, *m_taux = nullptr, *m_stock = nullptr;
    QLabel *m_titreGraphique = nullptr;
    QLabel *m_aucuneVente = nullptr;
    GraphiqueVentes *m_graphique = nullptr;
    QBoxLayout *m_panneaux = nullptr;
    QVBoxLayout *m_modes = nullptr;
    QGridLayout *m_top = nullptr;
};

} // namespace cerulia
