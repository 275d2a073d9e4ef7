#pragma once

#include "core/api/enregistrements.h"
#include "core/transport/transport.h"
#include "ui/widgets/choix_fichier_image.h"
#include "ui/widgets/modale.h"
#include "ui/stock/saisies_stock.h"
#include "ui/stock/vue_formulaire_produit.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QNetworkAccessManager;
class QPushButton;

namespace cerulia {

class Api;
class ChargeurImages;
class ModeleCatalogue;
class VueCartes;

struct DependancesCatalogue
{
    Api &api;
    QNetworkAccessManager &reseau; // photos, sans jeton
    QString dossierImages; // cache disque des photos ; vide : aucun
    ChoixImage choisirImage = choisirImageSysteme;
    // Id serveur d'un produit créé hors ligne, une fois la file rejouée ; sinon l'id donné.
    std::function<QString(const QString &id)> resoudreId = nullptr;
};

// Le catalogue (« /catalogue ») : recherche, cartes produit, fiche avec photo, retrait et
// remise en vente.
class PageCatalogue : public QWidget
{
    Q_OBJECT
public:
    explicit PageCatalogue(DependancesCatalogue dependances, QWidget *parent = nullptr);
    ~PageCatalogue() override;

    ModeleCatalogue &modele() const { return *m_modele; }
    VueCartes *grille() const { return m_grille; }
    ChargeurImages &chargeur() const { return *m_chargeur; }
    Modale *dialogue() const { return m_dialogue; }
    VueFormulaireProduit *formulaire() const { return m_formulaire; }
    std::optional<QString> message() const { return m_message; }
    bool occupe() const { return m_occupe; }
    bool chargementEnCours() const { return m_chargements > 0; }
    int versionPhoto() const { return m_version; }
    std::optional<QString> produitEdite() const { return m_edite; }
    QString adressePhoto(const QString &id) const;

    void ouvrirNouveau();
    void ouvrirModification(int ligne);
    void choisirPhotoCarte(int ligne);

Q_SIGNALS:
    void charge();
    void actionTerminee(); // enregistrement, photo ou statut terminés

private:
    QCoro::Task<void> charger();
    QCoro::Task<void> enregistrer();
    QCoro::Task<void> envoyerPhotoCarte(QString id, FichierEnvoye fichier);
    QCoro::Task<void> basculerStatut(int ligne);
    void ouvrirDialogue(const QString &titre, const FormulaireProduit &f, bool nouveau);
    void choisirPhotoFiche();
    void photoFicheChoisie(const QString &chemin);
    void actualiserApercu();
    void definirMessage(std::optional<QString> message);
    void actualiserVide();

    DependancesCatalogue m_dep;
    ChargeurImages *m_chargeur = nullptr;
    ModeleCatalogue *m_modele = nullptr;
    std::optional<QString> m_message;
    QString m_erreurPhoto; // le dernier refus d’une photo choisie, affiché dans le bandeau
    bool m_occupe = false;
    bool m_charge = false;
    int m_chargements = 0;
    quint64 m_generation = 0;
    int m_version = 0;
    std::optional<QString> m_edite; // id du produit de la fiche ; rien : nouveau
    std::optional<FormulaireProduit> m_enregistre; // la fiche telle que déjà enregistrée
    QString m_cheminPhoto;
    std::optional<FichierEnvoye> m_photo;

    QLabel *m_banniere = nullptr;
    QLineEdit *m_recherche = nullptr;
    VueCartes *m_grille = nullptr;
    QLabel *m_vide = nullptr;

    QPointer<Modale> m_dialogue;
    QPointer<VueFormulaireProduit> m_formulaire;
    QLabel *m_apercu = nullptr;
    QPushButton *m_boutonPhoto = nullptr;
};

} // namespace cerulia
