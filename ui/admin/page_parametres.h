#pragma once

#include "ui/admin/logique_parametres.h"
#include "ui/receipt/formats_facture.h"

#include <QPointer>
#include <QWidget>

#include <QCoroTask>

#include <functional>

class QBoxLayout;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QNetworkAccessManager;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QTimer;

namespace cerulia {

class AdresseServeur;
class Api;
class ControleMisesAJour;
class Imprimante;
class Parametres;
class VueFacture;
struct Vente;

// La vente d'exemple de l'aperçu et de l'impression d'essai (« FACT-000123 »), faite une
// fois au démarrage de l'interface.
const Vente &venteApercu();

struct DependancesParametres
{
    Api &api;
    Parametres &parametres;
    AdresseServeur &adresse;
    QNetworkAccessManager &reseau;
    std::function<void()> redemarrerInterface;
    ControleMisesAJour *misesAJour = nullptr; // absent : « Vérifier » reste inactif
    Imprimante *imprimante = nullptr;         // absent : le dialogue d'impression du système
};

// « /parametres » : format de facture et options du ticket du poste, adresse du serveur,
// mises à jour, tiroir-caisse ; aperçu vivant à droite et impression d'essai.
class PageParametres : public QWidget
{
    Q_OBJECT
public:
    explicit PageParametres(DependancesParametres dependances, QWidget *parent = nullptr);
    ~PageParametres() override;

    QString format() const { return m_logique.format(); }
    const OptionsTicket &options() const { return m_logique.options(); }
    int versionApercu() const { return m_logique.versionApercu(); }
    static int largeurApercu(const QString &format) { return LogiqueParametres::largeurApercu(format); }

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    QWidget *construireFormats();
    QWidget *construirePersonnalisation();
    QWidget *construireMisesAJour();
    QWidget *construireTiroir();
    void construireSousLePli();
    QWidget *construireApercu();
    void choisirFormat(const QString &code);
    void texteModifie();
    void logoBascule(bool coche);
    QCoro::Task<void> recupererLogo();
    void imprimerEssai();
    void rafraichir();
    void rafraichirFormats();
    void reconstruireApercu();

    DependancesParametres m_dep;
    LogiqueParametres m_logique;
    int m_versionConstruite = -1; // la version de l'aperçu affiché

    QBoxLayout *m_colonnes = nullptr;
    QBoxLayout *m_reglages = nullptr; // la colonne de gauche, qui défile
    QLabel *m_enregistre = nullptr;
    QLabel *m_message = nullptr;
    QTimer *m_finFlash = nullptr;
    QList<QPushButton *> m_cartesFormat;
    QCheckBox *m_logo = nullptr;
    QLabel *m_noteLogo = nullptr;
    QLineEdit *m_entete = nullptr;
    QPlainTextEdit *m_pied = nullptr;
    QPushButton *m_verifier = nullptr;
    QWidget *m_focusARendre = nullptr; // « Vérifier », inactif pendant la vérification, avait le focus
    QFrame *m_boiteApercu = nullptr;
    QPointer<VueFacture> m_vue;
    std::unique_ptr<Imprimante> m_imprimanteSysteme;
};

} // namespace cerulia
