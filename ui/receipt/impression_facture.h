#pragma once

#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class QWidget;

namespace cerulia {

class DocumentFacture;
class Parametres;
class VueFacture;

// Ce qui reçoit le document d'impression prêt : le dialogue d'impression du système,
// ou une sortie PDF dans les tests.
class Imprimante
{
public:
    virtual ~Imprimante() = default;
    virtual void imprimer(std::unique_ptr<DocumentFacture> document) = 0;
};

// Le dialogue d'impression du système, ouvert sur la fenêtre principale sans boucle
// imbriquée ; rien n'est imprimé sans lui. On ne sait pas si l'utilisateur a imprimé.
class ImprimanteSysteme : public Imprimante
{
public:
    explicit ImprimanteSysteme(QWidget *fenetre);
    void imprimer(std::unique_ptr<DocumentFacture> document) override;

private:
    QPointer<QWidget> m_fenetre;
};

// Imprime la facture affichée par vue (rien sans facture affichée), au format donné,
// sinon au format enregistré. Le titre est « Facture {numeroFacture} ».
void imprimerFacture(const VueFacture *vue, const std::optional<QString> &numeroFacture,
                     const std::optional<QString> &format, const Parametres &parametres, Imprimante &imprimante);

} // namespace cerulia
