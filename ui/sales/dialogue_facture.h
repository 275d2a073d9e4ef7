#pragma once

#include "core/api/enregistrements_ventes.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

class QPushButton;
class QWidget;

namespace cerulia {

class Imprimante;
class Modale;
class Parametres;
class VueFacture;

// La boîte de la facture d'une vente : « Facture {numeroFacture} », la facture, puis
// « 🖨️ Imprimer la facture » et « Fermer ». La boîte est posée sur la fenêtre de l'hôte
// à l'ouverture et détruite à la fermeture, ou avec ce dialogue. « Fermer » est le bouton
// par défaut (Entrée) ; Tab tourne entre les deux boutons sans passer à la page dessous.
class DialogueFacture : public QObject
{
    Q_OBJECT
public:
    // imprimante nulle : le dialogue d'impression du système, sur la fenêtre de l'hôte.
    DialogueFacture(QWidget *hote, Parametres &parametres, Imprimante *imprimante);
    ~DialogueFacture() override;

    void ouvrir(const Vente &vente);
    void fermer();
    // Imprime la facture affichée, au format enregistré ; rien sans facture.
    void imprimer();
    // Imprime sur l'imprimante retenue pour le format, sans dialogue (Ctrl+P) ; sans
    // imprimante retenue, ouvre le dialogue.
    void imprimerDirect();

    Modale *modale() const;
    VueFacture *vue() const;
    const std::optional<Vente> &vente() const { return m_vente; }

Q_SIGNALS:
    // La boîte vient de se fermer.
    void fermee();

protected:
    bool eventFilter(QObject *objet, QEvent *evenement) override;

private:
    Imprimante &imprimante();

    QPointer<QWidget> m_hote;
    Parametres &m_parametres; // le format, les options, et l'imprimante retenue
    Imprimante *m_imprimante;
    std::unique_ptr<Imprimante> m_imprimantePropre;
    std::optional<Vente> m_vente;
    QPointer<Modale> m_modale;
    QPointer<VueFacture> m_vue;
    QPointer<QPushButton> m_boutonFermer;
    QPointer<QPushButton> m_boutonImprimer;
};

} // namespace cerulia
