/*
 * Runs the sale screen's state: catalogue search, cart, payment entry, sending the sale and
 * creating a client. The catalogue and its folded search texts are parallel lists, and filtrer
 * keeps indices into them, so all three must change together. commencerVente validates the cart
 * and payment, marks the state busy and returns the data to send; the caller then reports back
 * through venteEnregistree or venteEchouee. Creating a client follows the same begin-then-report
 * pattern and shares the busy flag. reprendreVisite starts a new visit and drops whatever the
 * previous one left unfinished.
 */
#include "ui/sales/logique_point_de_vente.h"

#include "core/storage/base_locale.h"
#include "core/travail.h"
#include "core/transport/erreurs.h"
#include "ui/widgets/formats.h"
#include "ui/widgets/recherche_texte.h"
#include "ui/widgets/saisie_nombres.h"

#include <QPair>
#include <QStringList>

#include <cmath>
#include <limits>

namespace cerulia {

namespace {

// These texts also serve as markers: choisirClient, definirMontantRecu and fileVidee compare the
// current message with them to decide whether to clear it. Rewording them here is fine, but
// building the same message elsewhere from a separate literal would break that match.
const QString messageCreditSansClient = QStringLiteral("Une vente à crédit doit être associée à un client enregistré.");
const QString debutInfoHorsLigne = QStringLiteral("Vente enregistrée hors ligne (");

QString messageAcompteTropEleve(Montant total)
{
    return QStringLiteral("L’acompte ne peut pas dépasser le total de la vente (%1).").arg(formaterMontant(total));
}

const QString messageAcompteNegatif = QStringLiteral("L’acompte ne peut pas être négatif.");
const QString debutRecuInsuffisant = QStringLiteral("Espèces reçues insuffisantes : ");
const QString messageRecuIllisible = QStringLiteral("Montant reçu illisible : saisissez un montant en chiffres.");

} // namespace

std::optional<int> lireQuantite(const QString &texte)
{
    if (texte.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double n = texte.trimmed().toDouble(&ok);
    // Une ligne de vente compte des unités entières : 2,5 n'est pas une quantité.
    if (!ok || !std::isfinite(n) || n <= 0 || n != std::floor(n) || n > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(n);
}

std::optional<Montant> lireAcompte(const QString &texte)
{
    // Un acompte laissé vide vaut 0 ; sinon la lecture commune des montants saisis.
    if (texte.trimmed().isEmpty())
        return Montant();
    return lireMontant(texte);
}

// Builds one text per product, at the same index as the product. It reads nothing from the
// instance, so it can run elsewhere before definirProduits receives both lists.
LogiquePointDeVente::TextesRecherche LogiquePointDeVente::plierProduits(const QList<Medicament> &produits)
{
    TextesRecherche textes;
    textes.reserve(produits.size());
    for (const Medicament &m : produits)
        textes.append(plierTexte(m.libelle) + QChar(1) + plierTexte(m.dci.value_or(QString())));
    return textes;
}

void LogiquePointDeVente::definirProduits(QList<Medicament> produits)
{
    // The texts must be computed before the list is moved away on the next line.
    TextesRecherche textes = plierProduits(produits);
    definirProduits(std::move(produits), std::move(textes));
}

void LogiquePointDeVente::definirProduits(QList<Medicament> produits, TextesRecherche textes)
{
    // Le catalogue d'avant (50 000 produits d'une grande officine) part sur un fil de travail.
    relacherAuTravail(std::exchange(m_produits, std::move(produits)));
    relacherAuTravail(std::exchange(m_textesRecherche, std::move(textes)));
    ++m_versionProduits;
    // The stored indices point into the previous catalogue, so they go before filtrer runs the
    // current search again on the new one.
    m_filtres.clear();
    filtrer();
}

void LogiquePointDeVente::oublierProduits(int visite)
{
    // A negative number forgets unconditionally. Otherwise the number must be the one
    // reprendreVisite returned last, so a late request from an earlier visit cannot drop the
    // catalogue of the current one.
    if (visite >= 0 && visite != m_visite)
        return;
    relacherAuTravail(std::exchange(m_produits, {}));
    relacherAuTravail(std::exchange(m_textesRecherche, {}));
    ++m_versionProduits;
    // Without any filter, indicesListes returns an empty list, so no index into the emptied
    // catalogue remains.
    m_filtres.clear();
}

void LogiquePointDeVente::definirRecherche(const QString &texte)
{
    m_recherche = texte;
    m_recherchePliee = plierTexte(texte);
    filtrer();
}

// Keeps a stack of searches, each containing the one below it. Typing « do », « dol », « doli »
// makes each step test only the products kept by the step before. Going back to « dol » pops «
// doli » and finds the earlier result ready, with no new scan. An unrelated search empties the
// stack and scans the whole catalogue, unless the bottom entry is the empty search, which every
// text contains.
void LogiquePointDeVente::filtrer()
{
    const QString &q = m_recherchePliee;
    // Les recherches d'avant que celle-ci ne prolonge plus n'aident pas.
    while (!m_filtres.isEmpty() && !q.contains(m_filtres.last().requete))
        m_filtres.removeLast();
    if (!m_filtres.isEmpty() && m_filtres.last().requete == q)
        return;
    QList<qsizetype> r;
    auto retenir = [&](qsizetype i) {
        if (m_textesRecherche[i].contains(q))
            r.append(i);
    };
    if (m_filtres.isEmpty()) {
        // Un texte qui contient la recherche contient aussi chacune de ses parties : seul le
        // fond passe sur tout le catalogue.
        for (qsizetype i = 0; i < m_produits.size(); ++i)
            if (m_produits[i].statut != QLatin1String("RETIRE"))
                retenir(i);
    } else {
        for (const qsizetype i : std::as_const(m_filtres.last().indices))
            retenir(i);
    }
    // Une longue saisie ne garde que le fond et les dernières étapes.
    if (m_filtres.size() >= 16)
        m_filtres.remove(1);
    m_filtres.append(Filtre{q, std::move(r)});
}

const QList<qsizetype> &LogiquePointDeVente::indicesListes() const
{
    static const QList<qsizetype> aucun;
    // The returned reference is valid only until the next change of search or catalogue.
    return m_filtres.isEmpty() ? aucun : m_filtres.last().indices;
}

QList<Medicament> LogiquePointDeVente::produitsListes() const
{
    QList<Medicament> r;
    for (const qsizetype i : indicesListes())
        r.append(m_produits[i]);
    return r;
}

const LignePanier *LogiquePointDeVente::ligne(const QString &id) const
{
    // The pointer leads into m_lignes, so adding or removing a line can invalidate it.
    for (const LignePanier &l : m_lignes) {
        if (l.med.id == id)
            return &l;
    }
    return nullptr;
}

LignePanier *LogiquePointDeVente::ligneModifiable(const QString &id)
{
    // The cast is sound because this method is not const, so the object holding the lines is
    // modifiable.
    return const_cast<LignePanier *>(ligne(id));
}

Montant LogiquePointDeVente::total() const
{
    Montant t;
    for (const LignePanier &l : m_lignes)
        t += l.med.prix * l.qte;
    return t;
}

QList<LignePanier> LogiquePointDeVente::lignesHorsStock() const
{
    QList<LignePanier> r;
    for (const LignePanier &l : m_lignes) {
        if (horsStock(l))
            r.append(l);
    }
    return r;
}

void LogiquePointDeVente::poserLigne(const Medicament &produit, int qte)
{
    LignePanier *l = ligneModifiable(produit.id);
    if (!l) {
        m_lignes.append(LignePanier{produit, qte, {}});
        // The pointer is taken after the append, since the list may have moved its elements.
        l = &m_lignes.last();
    }
    // Replacing the whole product also refreshes the price, which then applies to every unit of
    // the line.
    l->med = produit; // le stock le plus récent connu
    l->qte = qte;
    l->saisie = QString::number(qte);
}

// Adds one unit and returns whether the product is in the cart afterwards, not whether a unit was
// added. Out of stock, it still returns true if an earlier line remains.
bool LogiquePointDeVente::ajouter(const Medicament &produit)
{
    // Le panier suivant se construit : l'annonce de la vente d'avant n'a plus cours.
    m_info.reset();
    if (produit.stock <= 0) {
        m_erreur = QStringLiteral("« %1 » est en rupture de stock.").arg(produit.libelle);
        return ligne(produit.id) != nullptr;
    }
    const LignePanier *actuelle = ligne(produit.id);
    // Computed on 64 bits, because adding 1 to the largest int would overflow.
    const qint64 voulue = qint64(actuelle ? actuelle->qte : 0) + 1;
    if (voulue > produit.stock) {
        m_erreur = QStringLiteral("Stock insuffisant pour « %1 » : %2 disponible(s).")
                       .arg(produit.libelle)
                       .arg(produit.stock);
        // The line is brought to the available stock. With 5 in stock and 5 in the cart, a sixth
        // is refused and the line stays at 5; a typed 9 would come down to 5.
        poserLigne(produit, produit.stock);
    } else {
        m_erreur.reset();
        poserLigne(produit, static_cast<int>(voulue));
    }
    return true;
}

// Keeps the text exactly as typed, even when unreadable, so the field can be edited freely; qte
// moves only on a valid quantity. A quantity above the stock is still recorded with a warning, and
// it is commencerVente that refuses the sale.
void LogiquePointDeVente::saisirQuantite(const QString &id, const QString &texte)
{
    LignePanier *l = ligneModifiable(id);
    if (!l)
        return;
    l->saisie = texte;
    const std::optional<int> q = lireQuantite(texte);
    if (q)
        l->qte = *q;
    if (q && *q > l->med.stock) {
        m_erreur = QStringLiteral("⚠️ Quantité demandée (%1) supérieure au stock disponible (%2) pour « %3 ».")
                       .arg(*q)
                       .arg(l->med.stock)
                       .arg(l->med.libelle);
    } else {
        m_erreur.reset();
    }
}

void LogiquePointDeVente::quitterQuantite(const QString &id)
{
    LignePanier *l = ligneModifiable(id);
    if (!l)
        return;
    const std::optional<int> q = lireQuantite(l->saisie);
    // Leaving the field normalises its text: « 3.0 » becomes « 3 », and unreadable or empty text
    // returns to the last valid quantity.
    l->saisie = QString::number(q ? *q : l->qte);
}

void LogiquePointDeVente::retirer(const QString &id)
{
    m_lignes.removeIf([&](const LignePanier &l) { return l.med.id == id; });
    m_erreur.reset();
}

std::optional<Medicament> LogiquePointDeVente::produitParCode(const QString &code) const
{
    for (const Medicament &m : m_produits) {
        if (m.codeBarre && *m.codeBarre == code)
            return m;
    }
    return std::nullopt;
}

void LogiquePointDeVente::ajouterParCodeBarre(const Medicament &produit)
{
    ajouter(produit);
    // Refusé en rupture, rien n'est ajouté, même quand une ligne d'avant reste au panier.
    if (produit.stock > 0)
        m_info = QStringLiteral("✔ %1 ajouté").arg(produit.libelle);
}

void LogiquePointDeVente::codeBarreInconnu(const QString &code)
{
    m_erreur = QStringLiteral("Code-barres inconnu : %1. Associez-le au produit dans le Catalogue.").arg(code);
}

// Checks everything before touching the busy flags, so a refusal leaves the cart and payment entry
// intact and changes at most the message. Being busy or having an empty cart is refused silently;
// the other refusals explain themselves in m_erreur.
std::optional<DonneesVente> LogiquePointDeVente::commencerVente()
{
    if (m_occupe || m_lignes.isEmpty())
        return std::nullopt;
    const QList<LignePanier> depassees = lignesHorsStock();
    if (!depassees.isEmpty()) {
        QStringList noms;
        for (const LignePanier &l : depassees)
            noms << l.med.libelle;
        m_erreur = QStringLiteral("Impossible d'encaisser : quantité supérieure au stock pour %1.")
                       .arg(noms.join(QStringLiteral(", ")));
        return std::nullopt;
    }
    // A credit must be owed by a known client, so this is checked before the deposit is read.
    const bool credit = m_mode == QLatin1String("CREDIT");
    if (credit && !m_client) {
        m_erreur = messageCreditSansClient;
        return std::nullopt;
    }
    DonneesVente corps;
    if (credit) {
        // Un acompte illisible n'est jamais envoyé comme 0 : la vente attend une saisie lisible.
        const std::optional<Montant> acompte = lireAcompte(m_acompte);
        if (!acompte) {
            m_erreur = QStringLiteral("Acompte illisible : saisissez un montant en chiffres.");
            return std::nullopt;
        }
        // Un acompte négatif ferait un reste au-delà du total et baisserait la caisse.
        if (*acompte < Montant()) {
            m_erreur = messageAcompteNegatif;
            return std::nullopt;
        }
        // Hors ligne comme en ligne : un acompte au-delà du total serait refusé au rejeu,
        // après un ticket imprimé avec un reste négatif.
        if (*acompte > total()) {
            m_erreur = messageAcompteTropEleve(total());
            return std::nullopt;
        }
        corps.montantPaye = *acompte;
    }
    // Un reçu saisi qui ne couvre pas le total ferait imprimer une monnaie négative.
    if (m_mode == QLatin1String("ESPECES") && !m_montantRecu.trimmed().isEmpty()) {
        const std::optional<Montant> recu = lireMontant(m_montantRecu);
        if (!recu || *recu < Montant()) {
            m_erreur = messageRecuIllisible;
            return std::nullopt;
        }
        if (*recu < total()) {
            m_erreur = debutRecuInsuffisant + QStringLiteral("il manque %1.").arg(formaterMontant(total() - *recu));
            return std::nullopt;
        }
    }
    for (const LignePanier &l : m_lignes)
        corps.lignes.append(LigneQuantite{l.med.id, l.qte});
    corps.modePaiement = m_mode;
    // The client goes with the sale whatever the payment mode. If the id is not in m_clients, it
    // is sent without a name being filled in.
    if (m_client) {
        corps.clientId = *m_client;
        for (const Client &c : m_clients) {
            if (c.id == *m_client) {
                corps.clientNom = c.nom;
                break;
            }
        }
    }
    m_occupe = true;
    // Distinct from m_occupe, which a client creation also sets: this flag tells reprendreVisite
    // that the cart itself had been handed over for sending.
    m_venteEnRoute = true;
    m_erreur.reset();
    m_info.reset();
    return corps;
}

void LogiquePointDeVente::venteEnregistree(const Vente &reponse)
{
    m_lignes.clear();
    m_client.reset();
    // Le client suivant ne paie pas à crédit sans qu'on le choisisse.
    if (m_mode == QLatin1String("CREDIT"))
        m_mode = QStringLiteral("ESPECES");
    m_acompte.clear();
    m_montantRecu.clear();
    m_venteEnRoute = false;
    const QString numero = reponse.numeroFacture.value_or(QString());
    // This prefix marks a number given offline. The message then starts with debutInfoHorsLigne so
    // that fileVidee can recognise and remove it once the queue is empty.
    if (numero.startsWith(QLatin1String("HL-"))) {
        m_info = debutInfoHorsLigne + numero + QStringLiteral(") — elle sera synchronisée au retour de la connexion.");
    } else {
        m_info = QStringLiteral("Vente enregistrée%1.")
                     .arg(numero.isEmpty() ? QString() : QStringLiteral(" — ") + numero);
    }
    m_occupe = false;
}

QString LogiquePointDeVente::messageEchecVente(const std::exception_ptr &echec)
{
    // Rethrowing is how the type held by an exception_ptr is recovered. Any other exception is
    // swallowed here only to reach the general message after the block.
    try {
        if (echec)
            std::rethrow_exception(echec);
    } catch (const ErreurStockage &) {
        // L'écriture hors ligne est une transaction annulée (et vérifiée) : la vente n'est
        // ni en cache ni en file. Dire « impossible » laisserait croire qu'elle l'est peut-être.
        return QStringLiteral("Vente non enregistrée : la base locale du poste a refusé l’écriture "
                              "(disque plein ou en panne). Rien n’a été compté ni mis en attente ; "
                              "le panier est gardé : libérez de la place sur le disque puis encaissez à nouveau.");
    } catch (...) {
    }
    return messagePourUtilisateur(echec, QStringLiteral("Vente impossible."));
}

void LogiquePointDeVente::venteEchouee(const std::optional<QString> &messageServeur)
{
    // The cart, client and amounts are kept, so the sale can be tried again without retyping.
    m_erreur = messageServeur.value_or(QStringLiteral("Vente impossible."));
    m_occupe = false;
    m_venteEnRoute = false;
}

void LogiquePointDeVente::choisirClient(const std::optional<QString> &id)
{
    m_client = id;
    // Only the error that choosing a client resolves is cleared; a stock or deposit message stays.
    if (m_client && m_erreur == messageCreditSansClient)
        m_erreur.reset();
}

void LogiquePointDeVente::definirMontantRecu(const QString &texte)
{
    m_montantRecu = texte;
    // A new entry makes the earlier complaint about the received amount out of date, while
    // unrelated errors remain.
    if (m_erreur && (m_erreur->startsWith(debutRecuInsuffisant) || *m_erreur == messageRecuIllisible))
        m_erreur.reset();
}

std::optional<Montant> LogiquePointDeVente::especesRecues() const
{
    if (m_mode != QLatin1String("ESPECES") || m_montantRecu.trimmed().isEmpty())
        return std::nullopt;
    const std::optional<Montant> recu = lireMontant(m_montantRecu);
    // An amount below the total counts as nothing received, so a caller computing change from the
    // result cannot get a negative figure.
    if (!recu || *recu < total())
        return std::nullopt;
    return recu;
}

// The flag in the result is true for a problem and false for normal information. With a total of 4
// 500, an entry of 5 000 announces 500 to give back, and 4 000 reports 500 missing.
LogiquePointDeVente::Apercu LogiquePointDeVente::apercuMonnaie() const
{
    if (m_montantRecu.trimmed().isEmpty() || m_lignes.isEmpty())
        return {};
    const std::optional<Montant> recu = lireMontant(m_montantRecu);
    if (!recu || *recu < Montant())
        return {QStringLiteral("Montant reçu illisible."), true};
    const Montant t = total();
    if (*recu < t)
        return {QStringLiteral("Il manque %1.").arg(formaterMontant(t - *recu)), true};
    return {QStringLiteral("Monnaie à rendre : %1").arg(formaterMontant(*recu - t)), false};
}

// Applies the deposit checks in the same order as commencerVente, so the preview warns of what
// sending would refuse. An empty deposit shows the whole total as still due.
LogiquePointDeVente::Apercu LogiquePointDeVente::apercuReste() const
{
    if (m_lignes.isEmpty())
        return {};
    const std::optional<Montant> acompte = lireAcompte(m_acompte);
    if (!acompte)
        return {QStringLiteral("Acompte illisible : saisissez un montant en chiffres."), true};
    if (*acompte < Montant())
        return {messageAcompteNegatif, true};
    const Montant t = total();
    if (*acompte > t)
        return {messageAcompteTropEleve(t), true};
    return {QStringLiteral("Reste à payer : %1").arg(formaterMontant(t - *acompte)), false};
}

void LogiquePointDeVente::fileVidee()
{
    if (m_info && m_info->startsWith(debutInfoHorsLigne))
        m_info.reset();
}

int LogiquePointDeVente::reprendreVisite()
{
    ++m_visite;
    // A sale was handed over but its outcome was not recorded here, so its cart is emptied to
    // avoid selling it twice. A cart that was not being sent survives the new visit.
    if (m_venteEnRoute) {
        m_lignes.clear();
        m_client.reset();
        m_acompte.clear();
        m_montantRecu.clear();
    }
    m_venteEnRoute = false;
    m_occupe = false;
    m_erreur.reset();
    m_info.reset();
    m_dialogueClient = false;
    m_formulaire = FormulaireClient{};
    return m_visite;
}

void LogiquePointDeVente::ouvrirCreationClient(const QString &texteSaisi)
{
    m_formulaire = FormulaireClient{texteSaisi.trimmed(), {}, {}, {}};
    m_dialogueClient = true;
}

std::optional<DonneesClient> LogiquePointDeVente::commencerCreationClient()
{
    if (!peutEnregistrerClient())
        return std::nullopt;
    // While this is set, commencerVente refuses to start a sale.
    m_occupe = true;
    return m_formulaire.donnees();
}

void LogiquePointDeVente::clientCree(const Client &client)
{
    // The client joins the list before being chosen, so commencerVente can find its name. Going
    // through choisirClient also clears the error about a credit without a client.
    m_clients.append(client);
    choisirClient(client.id);
    m_dialogueClient = false;
    m_formulaire = FormulaireClient{};
    m_occupe = false;
}

void LogiquePointDeVente::creationClientEchouee(const std::optional<QString> &messageServeur)
{
    // The dialog and its form stay as they are, so the entry can be corrected and sent again.
    m_erreur = messageServeur.value_or(QStringLiteral("Création impossible."));
    m_occupe = false;
}

} // namespace cerulia
