/*
 * Turns each server operation into a path, an optional JSON body and a typed result. Ordinary
 * reads pass through lire and ordinary writes through ecrire, which both obey m_lectures; sign-in
 * calls and file uploads go to m_politique directly. Long lists are converted by
 * enregistrementsAuTravail, smaller records on the spot by their depuisJson. Failures, including
 * an id refused by segment, are exceptions that surface when the caller awaits the task.
 */
#include "core/api/api.h"

#include "core/api/lecture_json.h"
#include "core/api/politique_requetes.h"
#include "core/travail.h"

#include <QJsonArray>
#include <QStringList>
#include <QUrl>

#include <stdexcept>

namespace cerulia {

using namespace Qt::StringLiterals;

// The text becomes UTF-8, then percent codes, so the result is pure ASCII and fromLatin1 loses
// nothing. « a/b c » gives « a%2Fb%20c ». Encode a component once, before joining it to the path:
// a whole path would lose its slashes.
QString encoderComposant(const QString &texte)
{
    // Comme encodeURIComponent : les non-réservés de Qt (- . _ ~) plus ! * ' ( ).
    return QString::fromLatin1(QUrl::toPercentEncoding(texte, QByteArrayLiteral("!*'()")));
}

// Un identifiant reçu du serveur ou d'une page, posé dans un chemin : encodé comme
// un composant (« / », « ? », « # » ne changent plus la ressource visée). « . » et
// « .. » seraient résolus par Qt même encodés : ils sont refusés, rien ne part.
bool segmentValide(const QString &id)
{
    // Shared by segment, which throws on a refusal, and by the URL builders, which answer with an
    // empty string instead.
    return !id.isEmpty() && id != u"."_s && id != u".."_s;
}

QString segment(const QString &id)
{
    // Thrown while the path is still being built, before the call to lire, ecrire or the
    // transport. Inside a coroutine the exception is kept in the task and reaches whoever awaits
    // it.
    if (!segmentValide(id))
        throw std::runtime_error("Identifiant invalide : l’opération n’a pas été envoyée.");
    return encoderComposant(id);
}

namespace {

// Les enregistrements d'une liste (50 000 produits d'une grande officine) se bâtissent
// sur un fil de travail : la valeur lui est confiée, les enregistrements reviennent.
template <class R>
QCoro::Task<R> enregistrementsAuTravail(QJsonValue valeur, R (*convertir)(const QJsonValue &))
{
    // The lambda owns the value, so nothing is shared with the caller during the conversion. It
    // must be mutable, since it empties its own capture below. R must own its data: the JSON it
    // was read from is gone when it comes back.
    auto conversion = [valeur = std::move(valeur), convertir]() mutable {
        R enregistrements = convertir(valeur);
        // La valeur lue (des dizaines de Mo à 50 000 produits) meurt ici, souvent la
        // dernière de ses copies : le tas la rend au système ensuite.
        const bool grande = valeur.isArray() && valeur.toArray().size() > 1000;
        // Order matters: the size is read while the value still exists, the value is released, and
        // only then is the memory return planned. Planned earlier, it could run while the JSON was
        // still held. A list of exactly 1000 entries does not trigger it, nor does an object of
        // any size.
        valeur = QJsonValue();
        if (grande)
            planifierRenduMemoire();
        return enregistrements;
    };
    R enregistrements = co_await auTravail(std::move(conversion));
    co_return enregistrements;
}

} // namespace

Api::Api(PolitiqueRequetes &politique, Lectures lectures) : m_politique(politique), m_lectures(lectures) {}

QCoro::Task<QJsonValue> Api::lire(QString chemin)
{
    // A view limited to copies asks only for what is stored. Otherwise the policy decides how to
    // answer; the final true is the opposite of the false passed by the calls made without
    // authentication.
    if (m_lectures == Lectures::CopieSeule)
        co_return co_await m_politique.copieSeule(std::move(chemin));
    co_return co_await m_politique.lireDonnees(std::move(chemin), true);
}

QCoro::Task<QJsonValue> Api::ecrire(QString methode, QString chemin, std::optional<QJsonValue> corps)
{
    // A logic_error, unlike the runtime_error of segment: calling a write on a copy-only view is a
    // programming mistake, not bad input. The check comes first, so nothing is handed to the
    // policy.
    if (m_lectures == Lectures::CopieSeule)
        throw std::logic_error("écriture sur une vue des copies en cache");
    co_return co_await m_politique.ecrireDonnees(std::move(methode), std::move(chemin),
                                                 std::move(corps), true);
}

QString Api::apiUrl() const
{
    return m_politique.transport().adresse().adresseServeur();
}

QCoro::Task<bool> Api::ping()
{
    // Asks the transport itself, so the answer does not depend on m_lectures or on a stored copy.
    co_return co_await m_politique.transport().pingServeur();
}

// --- Sans authentification ---------------------------------------------------------

QCoro::Task<void> Api::register_(QJsonObject donnees)
{
    // Le rôle est posé en dernier : celui de l'appelant ne passe jamais.
    donnees.insert(u"role", u"ADMIN_PHARMACIE"_s);
    // The reply is dropped: registering gives the caller no connection record, unlike login and
    // verifyOtp.
    co_await m_politique.ecrireDonnees(u"POST"_s, u"/auth/register"_s, QJsonValue(donnees), false);
}

QCoro::Task<ReponseConnexion> Api::login(QString identifiant, QString password)
{
    // Bodies are named before the co_await, here and in the other calls that use an initializer
    // list, for the compiler reason given in definirLignes.
    const QJsonObject corps{{u"identifiant"_s, identifiant}, {u"password"_s, password}};
    co_return ReponseConnexion::depuisJson(
        co_await m_politique.ecrireDonnees(u"POST"_s, u"/auth/login"_s, QJsonValue(corps), false));
}

QCoro::Task<void> Api::requestOtp(QString telephone)
{
    const QJsonObject corps{{u"telephone"_s, telephone}};
    co_await m_politique.ecrireDonnees(u"POST"_s, u"/auth/otp/request"_s, QJsonValue(corps), false);
}

QCoro::Task<ReponseConnexion> Api::verifyOtp(QString telephone, QString code)
{
    const QJsonObject corps{{u"telephone"_s, telephone}, {u"code"_s, code}};
    co_return ReponseConnexion::depuisJson(
        co_await m_politique.ecrireDonnees(u"POST"_s, u"/auth/otp/verify"_s, QJsonValue(corps), false));
}

// --- Officine et catalogue ---------------------------------------------------------

QCoro::Task<Pharmacie> Api::maPharmacie()
{
    co_return Pharmacie::depuisJson(co_await lire(u"/pharmacies/me"_s));
}

QCoro::Task<Pharmacie> Api::majProfil(QJsonObject donnees)
{
    // The profile returned is read from the reply, not rebuilt from donnees, so callers should
    // keep the returned one.
    co_return Pharmacie::depuisJson(co_await ecrire(u"PATCH"_s, u"/pharmacies/me"_s, QJsonValue(donnees)));
}

QCoro::Task<void> Api::uploadLogo(FichierEnvoye fichier)
{
    // The file goes straight to the transport, without ecrire or ecrireDonnees, and its content is
    // moved rather than copied.
    co_await m_politique.transport().envoyerFichier(u"/pharmacies/me/logo"_s, std::move(fichier));
}

QString Api::logoUrl(const QString &idPharmacie) const
{
    // Only builds an address, without any request. An unusable id gives an empty string because
    // callers need a plain value here, not an exception to catch. The id is already checked, so
    // encoderComposant is enough afterwards.
    if (!segmentValide(idPharmacie))
        return QString(); // rien à charger
    return apiUrl() + u"/pharmacies/"_s + encoderComposant(idPharmacie) + u"/logo"_s;
}

QCoro::Task<QList<Medicament>> Api::catalogue()
{
    QJsonValue lu = co_await lire(u"/pharmacies/me/catalogue"_s);
    // lu is moved, not copied: a copy left here would keep the JSON alive until the end of this
    // coroutine and defeat the release made on the work thread.
    QList<Medicament> resultat = co_await enregistrementsAuTravail<QList<Medicament>>(std::move(lu), &json::liste<Medicament>);
    co_return resultat;
}

QCoro::Task<ProduitsStock> Api::produitsStock()
{
    // Same path as catalogue, converted to another type: both calls read the same resource, so a
    // change of path must be made in both.
    QJsonValue lu = co_await lire(u"/pharmacies/me/catalogue"_s);
    ProduitsStock resultat = co_await enregistrementsAuTravail<ProduitsStock>(std::move(lu), &ProduitsStock::depuisJson);
    co_return resultat;
}

QCoro::Task<Medicament> Api::createMedicament(QJsonObject donnees)
{
    co_return Medicament::depuisJson(
        co_await ecrire(u"POST"_s, u"/pharmacies/me/catalogue"_s, QJsonValue(donnees)));
}

QCoro::Task<Medicament> Api::updateMedicament(QString id, QJsonObject donnees)
{
    // segment runs before ecrire is called, so an invalid id stops the update with nothing sent.
    co_return Medicament::depuisJson(
        co_await ecrire(u"PATCH"_s, u"/pharmacies/me/catalogue/"_s + segment(id), QJsonValue(donnees)));
}

QCoro::Task<void> Api::uploadPhotoMedicament(QString id, FichierEnvoye fichier)
{
    co_await m_politique.transport().envoyerFichier(u"/pharmacies/me/catalogue/"_s + segment(id) + u"/photo"_s,
                                                    std::move(fichier));
}

QString Api::photoUrl(const QString &idMedicament) const
{
    if (!segmentValide(idMedicament))
        return QString(); // rien à charger
    return apiUrl() + u"/medicaments/"_s + encoderComposant(idMedicament) + u"/photo"_s;
}

QCoro::Task<Medicament> Api::parCodeBarre(QString code)
{
    // Un code saisi peut contenir « / » ou une espace : il reste un seul segment.
    co_return Medicament::depuisJson(
        co_await lire(u"/pharmacies/me/catalogue/code-barre/"_s + encoderComposant(code)));
}

// --- Clients -----------------------------------------------------------------------

QCoro::Task<QList<Client>> Api::clients(QString recherche)
{
    QString chemin = u"/pharmacies/me/clients"_s;
    // An empty search leaves the bare path, which is the full list. Encoding keeps the text inside
    // one parameter: « a&b » gives « ?q=a%26b », where a raw & would start a second one.
    if (!recherche.isEmpty())
        chemin += u"?q="_s + encoderComposant(recherche);
    QJsonValue lu = co_await lire(chemin);
    QList<Client> resultat = co_await enregistrementsAuTravail<QList<Client>>(std::move(lu), &json::liste<Client>);
    co_return resultat;
}

QCoro::Task<Client> Api::creerClient(QJsonObject donnees)
{
    co_return Client::depuisJson(
        co_await ecrire(u"POST"_s, u"/pharmacies/me/clients"_s, QJsonValue(donnees)));
}

QCoro::Task<Client> Api::majClient(QString id, QJsonObject donnees)
{
    co_return Client::depuisJson(
        co_await ecrire(u"PATCH"_s, u"/pharmacies/me/clients/"_s + segment(id), QJsonValue(donnees)));
}

QCoro::Task<ClientDetail> Api::clientDetail(QString id)
{
    // The detail has its own type, ClientDetail, and its own path; it is not taken from the list
    // returned by clients.
    co_return ClientDetail::depuisJson(co_await lire(u"/pharmacies/me/clients/"_s + segment(id)));
}

// --- Commandes en ligne ------------------------------------------------------------

QCoro::Task<QList<Commande>> Api::commandes()
{
    QJsonValue lu = co_await lire(u"/commandes"_s);
    QList<Commande> resultat = co_await enregistrementsAuTravail<QList<Commande>>(std::move(lu), &json::liste<Commande>);
    co_return resultat;
}

QCoro::Task<Commande> Api::commande(QString id)
{
    co_return Commande::depuisJson(co_await lire(u"/commandes/"_s + segment(id)));
}

QCoro::Task<void> Api::transition(QString id, QString status, QString commentaire)
{
    QJsonObject corps{{u"status"_s, status}};
    ajouterSiRenseigne(corps, u"commentaire", commentaire);
    // The id sits in the middle of the path, so « c1 » gives /commandes/c1/statut. The reply is
    // ignored: reread the order to see its new state.
    co_await ecrire(u"PATCH"_s, u"/commandes/"_s + segment(id) + u"/statut"_s, QJsonValue(corps));
}

QCoro::Task<void> Api::definirLignes(QString id, QList<LigneQuantite> lignes)
{
    // The list is sent whole under « lignes ». With no line, the body still holds an empty array
    // rather than leaving the field out.
    QJsonArray tableau;
    for (const LigneQuantite &l : lignes)
        tableau.append(l.versJson());
    // Corps bâti hors de l'expression co_await : g++ 12 rejette les listes d'initialisation
    // temporaires dans un co_await.
    const QJsonObject corps{{u"lignes"_s, tableau}};
    co_await ecrire(u"PATCH"_s, u"/commandes/"_s + segment(id) + u"/lignes"_s, QJsonValue(corps));
}

QCoro::Task<void> Api::confirmerCommande(QString id)
{
    // No body is passed: the order and the action are both in the path. It starts with /routage,
    // unlike the other order calls.
    co_await ecrire(u"POST"_s, u"/routage/commandes/"_s + segment(id) + u"/confirmer"_s);
}

QCoro::Task<void> Api::refuserCommande(QString id)
{
    co_await ecrire(u"POST"_s, u"/routage/commandes/"_s + segment(id) + u"/refuser"_s);
}

QString Api::ordonnanceUrl(const QString &idOrdonnance) const
{
    if (!segmentValide(idOrdonnance))
        return QString(); // rien à charger
    return apiUrl() + u"/ordonnances/"_s + encoderComposant(idOrdonnance) + u"/fichier"_s;
}

// --- Rapports, tableau de bord, stock ------------------------------------------------

QCoro::Task<Rapport> Api::rapports(QDate du, QDate au)
{
    // « du » puis « au », chacun seulement s'il est donné ; pas de « ? » sans aucun.
    QStringList parametres;
    // An invalid QDate means no bound on that side. With only du set to 1 March 2024 the path ends
    // with « ?du=2024-03-01 ». ISO dates hold digits and hyphens, so they need no encoding.
    if (du.isValid())
        parametres << u"du="_s + du.toString(Qt::ISODate);
    if (au.isValid())
        parametres << u"au="_s + au.toString(Qt::ISODate);
    QString chemin = u"/officine/rapports"_s;
    if (!parametres.isEmpty())
        chemin += u"?"_s + parametres.join(u'&');
    co_return Rapport::depuisJson(co_await lire(chemin));
}

QCoro::Task<TableauDeBord> Api::dashboard()
{
    co_return TableauDeBord::depuisJson(co_await lire(u"/officine/dashboard"_s));
}

QCoro::Task<QList<Lot>> Api::lots(QString medicamentId)
{
    QString chemin = u"/officine/stock/lots"_s;
    // Without a product, the path is the one lotsStock reads, and the lots of every product are
    // requested.
    if (!medicamentId.isEmpty())
        chemin += u"?medicamentId="_s + encoderComposant(medicamentId);
    QJsonValue lu = co_await lire(chemin);
    QList<Lot> resultat = co_await enregistrementsAuTravail<QList<Lot>>(std::move(lu), &json::liste<Lot>);
    co_return resultat;
}

QCoro::Task<LotsStock> Api::lotsStock()
{
    QJsonValue lu = co_await lire(u"/officine/stock/lots"_s);
    LotsStock resultat = co_await enregistrementsAuTravail<LotsStock>(std::move(lu), &LotsStock::depuisJson);
    co_return resultat;
}

QCoro::Task<void> Api::reception(QJsonObject donnees)
{
    co_await ecrire(u"POST"_s, u"/officine/stock/reception"_s, QJsonValue(donnees));
}

QCoro::Task<void> Api::ajusterStock(QJsonObject donnees)
{
    co_await ecrire(u"POST"_s, u"/officine/stock/ajustement"_s, QJsonValue(donnees));
}

QCoro::Task<QJsonValue> Api::mouvements()
{
    // Handed over as raw JSON, with no record type: the caller must check its shape before use.
    co_return co_await lire(u"/officine/stock/mouvements"_s);
}

QCoro::Task<AlertesStock> Api::alertes()
{
    QJsonValue lu = co_await lire(u"/officine/stock/alertes"_s);
    AlertesStock resultat = co_await enregistrementsAuTravail<AlertesStock>(std::move(lu), &AlertesStock::depuisJson);
    co_return resultat;
}

// --- Ventes, crédits, caisse -------------------------------------------------------

QCoro::Task<Vente> Api::creerVente(QJsonObject donnees)
{
    // The body is sent as given, with no check here; the Vente returned comes from the reply.
    co_return Vente::depuisJson(co_await ecrire(u"POST"_s, u"/officine/ventes"_s, QJsonValue(donnees)));
}

QCoro::Task<QList<Vente>> Api::ventes()
{
    QJsonValue lu = co_await lire(u"/officine/ventes"_s);
    QList<Vente> resultat = co_await enregistrementsAuTravail<QList<Vente>>(std::move(lu), &json::liste<Vente>);
    co_return resultat;
}

QCoro::Task<Vente> Api::vente(QString id)
{
    co_return Vente::depuisJson(co_await lire(u"/officine/ventes/"_s + segment(id)));
}

QCoro::Task<QList<Credit>> Api::credits(QString clientId)
{
    QString chemin = u"/officine/credits"_s;
    // Same rule as clients: an empty clientId asks for the credits without a filter, not for a
    // client with an empty id.
    if (!clientId.isEmpty())
        chemin += u"?clientId="_s + encoderComposant(clientId);
    QJsonValue lu = co_await lire(chemin);
    QList<Credit> resultat = co_await enregistrementsAuTravail<QList<Credit>>(std::move(lu), &json::liste<Credit>);
    co_return resultat;
}

QCoro::Task<void> Api::reglerCredit(QString venteId, Montant montant)
{
    // A credit is settled through its sale, so the id expected is that of the vente. Montant
    // chooses its own JSON form, which keeps the amount format in one place.
    const QJsonObject corps{{u"montant"_s, montant.versJson()}};
    co_await ecrire(u"POST"_s, u"/officine/ventes/"_s + segment(venteId) + u"/reglement"_s, QJsonValue(corps));
}

QCoro::Task<std::optional<Caisse>> Api::caisseCourante()
{
    // Uses courante rather than a depuisJson because having no current caisse is a normal answer:
    // test the optional before reading it.
    co_return Caisse::courante(co_await lire(u"/officine/caisse/courante"_s));
}

QCoro::Task<void> Api::ouvrirCaisse(Montant fondInitial)
{
    const QJsonObject corps{{u"fondInitial"_s, fondInitial.versJson()}};
    co_await ecrire(u"POST"_s, u"/officine/caisse/ouvrir"_s, QJsonValue(corps));
}

QCoro::Task<void> Api::fermerCaisse(Montant montantReel)
{
    // No caisse id is sent, here or when opening: the server is told only the amount, montantReel
    // on closing and fondInitial on opening.
    const QJsonObject corps{{u"montantReel"_s, montantReel.versJson()}};
    co_await ecrire(u"POST"_s, u"/officine/caisse/fermer"_s, QJsonValue(corps));
}

// --- Fournisseurs et livreurs ------------------------------------------------------

QCoro::Task<QList<Fournisseur>> Api::fournisseurs()
{
    QJsonValue lu = co_await lire(u"/officine/fournisseurs"_s);
    QList<Fournisseur> resultat = co_await enregistrementsAuTravail<QList<Fournisseur>>(std::move(lu), &json::liste<Fournisseur>);
    co_return resultat;
}

QCoro::Task<Fournisseur> Api::creerFournisseur(QJsonObject donnees)
{
    // The record returned comes from the reply, so it can be added to a list already loaded by
    // fournisseurs.
    co_return Fournisseur::depuisJson(
        co_await ecrire(u"POST"_s, u"/officine/fournisseurs"_s, QJsonValue(donnees)));
}

QCoro::Task<QList<Livreur>> Api::livreurs()
{
    QJsonValue lu = co_await lire(u"/livreurs"_s);
    QList<Livreur> resultat = co_await enregistrementsAuTravail<QList<Livreur>>(std::move(lu), &json::liste<Livreur>);
    co_return resultat;
}

QCoro::Task<void> Api::assignerLivreur(QString commandeId, QString livreurId)
{
    // Both ids travel in the body, where JSON quoting keeps them from altering the path, so they
    // do not go through segment.
    const QJsonObject corps{{u"commandeId"_s, commandeId}, {u"livreurId"_s, livreurId}};
    co_await ecrire(u"POST"_s, u"/livraisons/assigner"_s, QJsonValue(corps));
}

} // namespace cerulia
