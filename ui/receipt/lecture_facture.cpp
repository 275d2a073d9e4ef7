#include "ui/receipt/lecture_facture.h"

#include "core/api/api.h"
#include "ui/receipt/contenu_facture.h"

#include <algorithm>

namespace cerulia {

QCoro::Task<Vente> lireVentePourFacture(Api &api, QString venteId)
{
    Vente vente = co_await api.vente(venteId);
    // Le catalogue n'est lu que si une ligne en a besoin (serveur qui ne donne pas le dosage).
    const bool manque = std::any_of(vente.lignes.begin(), vente.lignes.end(), [](const LigneVente &l) {
        return l.medicamentId && !l.medicamentId->isEmpty() && (!l.dosage || l.dosage->isEmpty());
    });
    if (!manque)
        co_return vente;
    QList<Medicament> catalogue;
    try {
        catalogue = co_await api.catalogue();
    } catch (...) {
        // Sans catalogue, la facture sort sans ces dosages.
    }
    completerDosages(vente, catalogue);
    co_return vente;
}

} // namespace cerulia
