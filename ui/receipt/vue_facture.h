#pragma once

#include "core/api/enregistrements_ventes.h"
#include "ui/receipt/contenu_facture.h"

#include <QWidget>

#include <optional>

namespace cerulia {

class Parametres;

// La facture d'une vente à l'écran. Les options du ticket sont relues à chaque
// construction : un réglage changé se voit sur la facture suivante.
class VueFacture : public QWidget
{
    Q_OBJECT
public:
    explicit VueFacture(const Parametres &parametres, QWidget *parent = nullptr);
    ~VueFacture() override;

    void setVente(const Vente &vente);
    // Montre la facture comme elle s'imprime dans ce format (aperçu des réglages) au lieu
    // de la vue ordinaire de l'écran.
    void setFormatApercu(const QString &format);
    const std::optional<Vente> &vente() const { return m_vente; }
    // Le contenu affiché, celui qu'imprime imprimerFacture ; rien sans vente.
    const std::optional<ContenuFacture> &contenu() const { return m_contenu; }

private:
    void construire();

    const Parametres &m_parametres;
    std::optional<Vente> m_vente;
    std::optional<ContenuFacture> m_contenu;
    QString m_formatApercu; // vide : la vue ordinaire
    QWidget *m_corps = nullptr;
};

} // namespace cerulia
