#pragma once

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

    QString format() const { return m_format; }
    const OptionsTicket &options() const { return m_options; }
    int versionApercu() const { return m_versionApercu; }
    // Largeur de la boîte d'aperçu voulue pour le format (230, 300, ou -1 : toute la largeur).
    static int largeurApercu(const QString &format);

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    QWidget *construireFormats();
    QWidget *construirePersonnalisation();
    QWidget *construireMisesAJour();
    QWidget *construireTiroir();
    QWidget *construireApercu();
    void choisirFormat(const QString &code);
    bool enregistrerOptions();
    void texteModifie();
    void logoBascule(bool coche);
    QCoro::Task<void> recupererLogo();
    void reconstruireApercu();
    void afficherMessage(const QString &message);
    void rafraichirFormats();
    void rafraichirLogo();
    void imprimerEssai();

    DependancesParametres m_dep;
    QString m_format;
    OptionsTicket m_options;
    int m_versionApercu = 0;
    bool m_recuperationLogo = false;

    QBoxLayout *m_colonnes = nullptr;
    QLabel *m_enregistre = nullptr;
    QLabel *m_message = nullptr;
    QTimer *m_finFlash = nullptr;
    QList<QPushButton *> m_cartesFormat;
    QCheckBox *m_logo = nullptr;
    QLabel *m_noteLogo = nullptr;
    QLineEdit *m_entete = nullptr;
    QPlainTextEdit *m_pied = nullptr;
    QPushButton *m_verifier = nullptr;
    QFrame *m_boiteApercu = nullptr;
    QPointer<VueFacture> m_vue;
    std::unique_ptr<Imprimante> m_imprimanteSysteme;
};

} // namespace cerulia
