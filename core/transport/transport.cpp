#include "core/transport/transport.h"

#include "core/agent.h"
#include "core/journal.h"
#include "core/memoire.h"
#include "core/texte_json.h"
#include "core/travail.h"
#include "core/transport/connectivite.h"
#include "core/transport/echange.h"
#include "core/transport/erreurs.h"
#include "core/transport/jetons.h"

#include <QHttpMultiPart>
#include <QJsonArray>
#include <QDateTime>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QStringList>
#include <QUrl>

#include <algorithm>

namespace cerulia {

namespace {

bool estSucces(int status)
{
    return status >= 200 && status <= 299;
}

// Données d'une réponse : null si le corps est vide, { message: raison } s'il n'est
// pas du JSON (la réponse est alors marquée illisible).
// Appelée hors du fil de l'interface : elle ne touche que ses arguments.
ReponseBrute reponseDe(const ResultatEchange &r)
{
    ReponseBrute reponse{r.status, QJsonValue(QJsonValue::Null)};
    if (r.corps.isEmpty())
        return reponse;
    if (std::optional<QJsonValue> lu = lireJson(r.corps)) {
        reponse.data = std::move(*lu);
        return reponse;
    }
    reponse.data = QJsonObject{{QStringLiteral("message"), QString::fromUtf8(r.raison)}};
    reponse.illisible = true;
    return reponse;
}

// Nom de fichier sûr dans l'en-tête Content-Disposition : les guillemets et les fins
// de ligne y couperaient l'en-tête.
QByteArray nomDansEntete(const QString &nom)
{
    QByteArray utf8 = nom.toUtf8();
    utf8.replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
    return utf8;
}

QByteArray sansFinDeLigne(QByteArray texte)
{
    texte.replace('\r', "").replace('\n', "");
    return texte;
}

// « Retry-After » : un nombre de secondes ou une date HTTP ; rien s'il est illisible.
// Borné à une heure : une valeur extravagante ne doit pas bloquer la file indéfiniment.
std::optional<qint64> lireReessayerApres(const QByteArray &brut)
{
    const QByteArray texte = brut.trimmed();
    if (texte.isEmpty())
        return std::nullopt;
    constexpr qint64 maximum = 3600 * 1000;
    bool nombre = false;
    const qint64 secondes = texte.toLongLong(&nombre);
    if (nombre)
        return secondes < 0 ? std::nullopt : std::optional<qint64>(std::min(secondes * 1000, maximum));
    const QDateTime date = QDateTime::fromString(QString::fromLatin1(texte), Qt::RFC2822Date);
    if (!date.isValid())
        return std::nullopt;
    return std::clamp<qint64>(QDateTime::currentDateTimeUtc().msecsTo(date), 0, maximum);
}

// Compte un échange du départ au retour, quelle qu'en soit l'issue.
struct EchangeCompte
{
    int &compteur;
    explicit EchangeCompte(int &c) : compteur(c) { ++compteur; }
    ~EchangeCompte() { --compteur; }
    EchangeCompte(const EchangeCompte &) = delete;
    EchangeCompte &operator=(const EchangeCompte &) = delete;
};

} // namespace

QString messageErreur(const QJsonValue &data, const QString &repli)
{
    const QJsonValue message = data.toObject().value(QStringLiteral("message"));
    if (message.isArray()) {
        QStringList lignes;
        for (const QJsonValue &element : message.toArray())
            lignes << (element.isString() ? element.toString() : QString::fromUtf8(texteJson(element)));
        return lignes.join(QLatin1Char('\n'));
    }
    if (message.isString() && !message.toString().isEmpty())
        return message.toString();
    return repli;
}

bool estPasserelleIndisponible(int status)
{
    return status == 502 || status == 503 || status == 504;
}

Transport::Transport(const AdresseServeur &adresse, Jetons &jetons, Connectivite &connectivite, QObject *parent)
    : QObject(parent), m_adresse(adresse), m_jetons(jetons), m_connectivite(connectivite),
      m_reseau(new QNetworkAccessManager(this))
{
}

Transport::~Transport()
{
    *m_vivant = false;
}

QCoro::Task<ReponseBrute> Transport::requeteBrute(QString methode, QString chemin, std::optional<QJsonValue> corps,
                                                  OptionsRequete options)
{
    // L'adresse est relue à chaque requête : un changement vaut pour la suivante.
    QNetworkRequest requete(QUrl(m_adresse.adresseServeur() + chemin));
    requete.setHeader(QNetworkRequest::UserAgentHeader, userAgentCerulia());
    requete.setRawHeader("Content-Type", "application/json");
    for (const auto &[nom, valeur] : options.entetes)
        requete.setRawHeader(nom, valeur);
    // Le jeton est lu maintenant : un renouvellement récent est pris en compte.
    if (options.auth) {
        if (const std::optional<QString> acces = m_jetons.access())
            requete.setRawHeader("Authorization", "Bearer " + acces->toUtf8());
    }
    std::optional<QByteArray> texte;
    if (corps)
        texte = texteJson(*corps);

    const EchangeCompte compte(m_enCours);
    ResultatEchange r = co_await echangerHttp(*m_reseau, requete, methode.toUtf8(), texte,
                                                    options.delai > 0 ? options.delai : delaiStandard);
    if (!r.repondu) {
        qCInfo(journalTransport) << methode << journal::cheminJournal(chemin) << ": pas de réponse";
        throw ErreurReseau();
    }
    // L'analyse du corps croît avec la page (des Mio au catalogue d'une grande officine) :
    // elle se fait sur un fil de travail, le fil de l'interface continue de tourner.
    const bool grande = r.corps.size() >= seuilRenduMemoire;
    const std::optional<qint64> reessayer = lireReessayerApres(r.reessayerApres);
    auto analyse = [r = std::move(r)] { return reponseDe(r); };
    const std::shared_ptr<bool> vivant = m_vivant;
    ReponseBrute reponse = co_await auTravail(std::move(analyse));
    if (!*vivant)
        co_await JamaisRepris{};
    // Une grande page laisse derrière elle ses copies passagères (corps, analyse).
    if (grande)
        planifierRenduMemoire();
    reponse.reessayerApresMs = reessayer;
    co_return reponse;
}

QCoro::Task<ReponseBrute> Transport::requeteAuthentifiee(QString methode, QString chemin,
                                                         std::optional<QJsonValue> corps, OptionsRequete options)
{
    // La reprise n'a lieu que dans la session qui a fait la requête : après une
    // déconnexion ou un changement de compte, elle partirait avec le jeton d'un autre.
    // (Pas de co_await dans une condition composée : g++ 12 la compile mal.)
    const quint64 epoque = m_jetons.epoque();
    ReponseBrute reponse = co_await requeteBrute(methode, chemin, corps, options);
    if (reponse.status != 401 || !options.auth || m_jetons.epoque() != epoque)
        co_return reponse;
    const bool renouvelee = co_await renouvelerSession();
    if (renouvelee && m_jetons.epoque() == epoque)
        reponse = co_await requeteBrute(methode, chemin, corps, options);
    co_return reponse;
}

QCoro::Task<bool> Transport::renouvelerSession()
{
    if (!m_jetons.refresh())
        co_return false;
    co_return co_await m_renouvellement.executer([this] { return renouveler(); });
}

QCoro::Task<bool> Transport::renouveler()
{
    const std::optional<QString> refresh = m_jetons.refresh();
    if (!refresh)
        co_return false;
    const quint64 epoque = m_jetons.epoque();
    OptionsRequete options;
    options.auth = false;
    // g++ 12 refuse QStringLiteral dans l'expression d'un co_await : des variables.
    const QString methode = QString::fromLatin1("POST");
    const QString chemin = QString::fromLatin1("/auth/refresh");
    QJsonObject corps;
    corps.insert(QString::fromLatin1("refreshToken"), *refresh);
    const ReponseBrute r = co_await requeteBrute(methode, chemin, QJsonValue(corps), options);
    if (!estSucces(r.status)) {
        qCWarning(journalSession) << "renouvellement refusé :" << r.status;
        co_return false;
    }
    const QJsonObject paire = r.data.toObject();
    const QString acces = paire.value(QStringLiteral("accessToken")).toString();
    const QString nouveau = paire.value(QStringLiteral("refreshToken")).toString();
    // Une réponse sans la paire ne doit pas effacer une session qui marche encore.
    if (acces.isEmpty() || nouveau.isEmpty())
        co_return false;
    // Rien n'est gardé si la session a pris fin pendant l'échange.
    const bool garde = m_jetons.renouveler(epoque, acces, nouveau);
    if (!garde)
        qCInfo(journalSession) << "renouvellement ignoré : la session a pris fin entre-temps";
    co_return garde;
}

QCoro::Task<QJsonValue> Transport::envoyerFichier(QString chemin, FichierEnvoye fichier)
{
    if (m_connectivite.horsLigne())
        throw ErreurApi(QStringLiteral("L'envoi d'une photo nécessite une connexion à Internet."), 0);

    auto *formulaire = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart partie;
    partie.setRawHeader("Content-Disposition",
                        "form-data; name=\"fichier\"; filename=\"" + nomDansEntete(fichier.nom) + "\"");
    partie.setRawHeader("Content-Type", sansFinDeLigne(fichier.typeMedia.toUtf8()));
    partie.setBody(fichier.donnees);
    formulaire->append(partie);

    QNetworkRequest requete(QUrl(m_adresse.adresseServeur() + chemin));
    if (const std::optional<QString> acces = m_jetons.access())
        requete.setRawHeader("Authorization", "Bearer " + acces->toUtf8());

    const EchangeCompte compte(m_enCours);
    // Un envoi a son délai comme toute requête : dépassé, il vaut une absence de réponse.
    const ResultatEchange r = co_await echangerHttp(*m_reseau, requete, "POST", std::nullopt, m_delaiEnvoi,
                                                    formulaire);
    if (!r.repondu) {
        qCInfo(journalTransport) << "POST" << journal::cheminJournal(chemin) << ": envoi de fichier sans réponse";
        m_connectivite.setReseau(false);
        throw ErreurApi(QStringLiteral("Envoi impossible : le serveur est injoignable."), 0);
    }
    QJsonValue donnees(QJsonValue::Null);
    if (!r.corps.isEmpty()) {
        const std::optional<QJsonValue> lu = lireJson(r.corps);
        if (!lu)
            throw std::runtime_error("Réponse du serveur illisible.");
        donnees = *lu;
    }
    if (!estSucces(r.status))
        throw ErreurApi(messageErreur(donnees, QString::fromUtf8(r.raison)), r.status);
    co_return donnees;
}

QCoro::Task<bool> Transport::pingServeur(int delai)
{
    co_return co_await cerulia::pingServeur(*m_reseau, m_adresse.adresseServeur(), delai);
}

} // namespace cerulia
