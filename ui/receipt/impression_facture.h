#pragma once

#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class QPageSize;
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

// Vrai quand le papier choisi dans le dialogue d'impression est celui que le dialogue met
// de lui-même (Letter, A4, Legal, le papier par défaut de l'imprimante) à la place du papier
// voulu : le papier du document doit alors revenir. Un autre papier a été choisi exprès.
bool papierRemisParDefaut(const QPageSize &choisi, const QPageSize &voulu, const QPageSize &defautImprimante);

// Imprime la facture affichée par vue (rien sans facture affichée), au format donné,
// sinon au format enregistré. Le titre est « Facture {numeroFacture} ».
void imprimerFacture(const VueFacture *vue, const std::optional<QString> &numeroFacture,
                     const std::optional<QString> &format, const Parametres &parametres, Imprimante &imprimante);

} // namespace cerulia
