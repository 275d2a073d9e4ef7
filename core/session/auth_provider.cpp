#include "core/session/auth_provider.h"

#include "core/api/api.h"
#include "core/journal.h"
#include "core/storage/proprietaire.h"
#include "core/transport/erreurs.h"
#include "core/transport/jetons.h"

#include <QPointer>

#include <stdexcept>

namespace cerulia {

namespace {

// Utilisateur provisoire d'une session reprise au démarrage : son id vide ne sert à
// rien, le propriétaire des données reste celui de la dernière connexion.
Utilisateur utilisateurProvisoire()
{
    Utilisateur u;
    u.role = QString::fromLatin1(roleAdminPharmacie);
    return u;
}

} // namespace

AuthProvider::AuthProvider(Api &api, Jetons &jetons, Proprietaire &proprietaire, QObject *parent)
    : QObject(parent), m_api(api), m_jetons(jetons), m_proprietaire(proprietaire)
{
    // Aucune requête pour vérifier le jeton : la session s'ouvre aussi sans réseau.
    if (m_jetons.access())
        m_user = utilisateurProvisoire();
    connect(&m_jetons, &Jetons::jetonsChanges, this, &AuthProvider::suivreJetons);
}

AuthProvider::~AuthProvider() = default;

void AuthProvider::suivreJetons()
{
    // Jetons arrivés du coffre après la construction : la session reprend comme au
    // démarrage. Les jetons posés par une connexion ou retirés par logout ne comptent pas.
    if (m_ouvertureEnCours || isAuthed() || !m_jetons.access())
        return;
    m_user = utilisateurProvisoire();
    Q_EMIT sessionChangee();
}

QCoro::Task<void> AuthProvider::login(QString identifiant, QString password)
{
    QPointer<AuthProvider> soi(this);
    const ReponseConnexion reponse = co_await m_api.login(std::move(identifiant), std::move(password));
    if (!soi)
        co_return;
    ouvrirSession(reponse);
}

QCoro::Task<void> AuthProvider::requestOtp(QString telephone)
{
    co_await m_api.requestOtp(std::move(telephone));
}

QCoro::Task<void> AuthProvider::verifyOtp(QString telephone, QString code)
{
    QPointer<AuthProvider> soi(this);
    const ReponseConnexion reponse = co_await m_api.verifyOtp(std::move(telephone), std::move(code));
    if (!soi)
        co_return;
    ouvrirSession(reponse);
}

void AuthProvider::ouvrirSession(const ReponseConnexion &reponse)
{
    // Un autre rôle n'entre pas : ni jeton, ni changement de propriétaire.
    if (reponse.user.role != QLatin1String(roleAdminPharmacie))
        throw ErreurMessage(messageRoleRefuse);
    // Propriétaire d'abord : les jetons, puis l'utilisateur, trouvent déjà les données
    // du bon compte (le contrôleur relit la file dès que la session change). S'il ne
    // peut être écrit, le compte travaillerait sous celui d'avant : la connexion échoue,
    // et rien de ce compte n'est gardé.
    if (!m_proprietaire.definirProprietaire(reponse.user.id)) {
        qCWarning(journalSession) << "connexion refusée : propriétaire impossible à écrire";
        throw ErreurMessage(messageProprietaireImpossible);
    }
    m_ouvertureEnCours = true;
    m_jetons.set(reponse.accessToken, reponse.refreshToken);
    qCInfo(journalSession) << "connexion";
    m_ouvertureEnCours = false;
    m_user = reponse.user;
    Q_EMIT sessionChangee();
}

void AuthProvider::logout()
{
    // Rien d'autre ne quitte le poste : cache, file, refus et propriétaire restent.
    m_jetons.clear();
    qCInfo(journalSession) << "déconnexion";
    if (!m_user)
        return;
    m_user.reset();
    Q_EMIT sessionChangee();
}

} // namespace cerulia
