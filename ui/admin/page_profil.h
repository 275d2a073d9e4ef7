#pragma once

#include "core/api/enregistrements_officine.h"
#include "ui/admin/logique_profil.h"
#include "ui/map/services_carte.h"
#include "ui/widgets/choix_fichier_image.h"

#include <QWidget>

#include <QCoroTask>

#include <functional>
#include <optional>

class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QNetworkAccessManager;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;

namespace cerulia {

class Api;
class SelecteurPosition;

// Choix d'un fichier image sans boucle imbriquée : la suite reçoit le chemin, rien si annulé.
using ChoixFichierImage = ChoixImage;

struct DependancesProfil
{
    Api &api;
    QNetworkAccessManager &reseau; // le logo, image simple sans jeton
    ServicesCarte carte;
    ChoixFichierImage choisirFichier; // vide : le sélecteur de fichiers du système
};

// « /profil » : la vitrine de la pharmacie (identité, logo, coordonnées, garde, position).
class PageProfil : public QWidget
{
    Q_OBJECT
public:
    explicit PageProfil(DependancesProfil dependances, QWidget *parent = nullptr);
    ~PageProfil() override;

    const std::optional<Pharmacie> &pharmacie() const { return m_logique.pharmacie(); }
    int versionLogo() const { return m_logique.versionLogo(); }
    bool occupe() const { return m_logique.occupe(); }
    // Envoie ce fichier comme logo (après contrôle : image lisible, poids borné).
    void envoyerLogo(const QString &chemin);

Q_SIGNALS:
    void chargementTermine();

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    QWidget *construireFormulaire(QWidget *parent);
    QWidget *construireIdentite(QWidget *parent);
    QWidget *construireChamps(QWidget *parent);
    QWidget *construireLocalisation(QWidget *parent);
    void disposerChamps(int colonnes);
    QCoro::Task<void> charger();
    QCoro::Task<void> chargerLogo();
    void remplir();
    QCoro::Task<void> enregistrer();
    QCoro::Task<void> televerserLogo(FichierEnvoye fichier);
    void rafraichir();
    void annoncerAuCadre();

    DependancesProfil m_dep;
    LogiqueProfil m_logique;
    int m_colonnes = 0;

    QStackedWidget *m_pile = nullptr;
    QLabel *m_attente = nullptr;
    QLabel *m_logo = nullptr;
    QPushButton *m_changerLogo = nullptr;
    QGridLayout *m_grille = nullptr;
    QList<QWidget *> m_blocsChamps; // libellé et champ, dans l'ordre
    QLineEdit *m_nom = nullptr;
    QLineEdit *m_autorisation = nullptr;
    QLineEdit *m_adresse = nullptr;
    QLineEdit *m_telephone = nullptr;
    QLineEdit *m_email = nullptr;
    QLineEdit *m_horaires = nullptr;
    QPlainTextEdit *m_description = nullptr;
    QCheckBox *m_garde = nullptr;
    SelecteurPosition *m_selecteur = nullptr;
    QLabel *m_message = nullptr;
    QLabel *m_messageLogo = nullptr;
    QLabel *m_enregistre = nullptr;
    QPushButton *m_enregistrer = nullptr;
    QWidget *m_focusARendre = nullptr; // bouton inactif le temps d'un envoi, qui avait le focus
};

} // namespace cerulia
