/*
 * Looks for a newer signed version, then downloads, verifies, writes and starts its installer. A
 * successful check stores the package details under a handle, and the installation starts from
 * that handle. Both operations are coroutines: they work on copies of the configuration and test
 * after each wait that the service still exists. The package stays in memory until its signature,
 * signed version and file type are accepted. Cancelling sets a flag shared with the running
 * installation, which reads it after each wait.
 */
#include "host/service_mise_a_jour.h"

#include "core/agent.h"
#include "core/transport/corps_borne.h"
#include "host/lanceur.h"
#include "host/minisign.h"
#include "identite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QtConcurrent>

#include <QCoroFuture>
#include <QCoroNetworkReply>

#include <memory>

namespace cerulia {

ConfigurationMiseAJour configurationProgramme()
{
    ConfigurationMiseAJour c;
    c.adresse = QUrl(QString::fromUtf8(identite::adresseMiseAJour));
    c.clePublique = QByteArray(identite::clePubliqueMiseAJour);
    c.versionCourante = QString::fromUtf8(identite::version);
    const QByteArray autorite(identite::autoriteMiseAJour);
    // Without an extra authority the list stays empty, and requete then leaves the default TLS
    // configuration alone.
    if (!autorite.isEmpty())
        c.autorites = QSslCertificate::fromData(autorite, QSsl::Pem);
    return c;
}

namespace {

std::runtime_error echec(const QString &texte) { return std::runtime_error(texte.toStdString()); }

bool adresseHttps(const QUrl &u) { return u.isValid() && u.scheme() == QLatin1String("https") && !u.host().isEmpty(); }

QNetworkRequest requete(const ConfigurationMiseAJour &c, const QUrl &url, const char *accept,
                        std::chrono::milliseconds delai)
{
    QNetworkRequest r(url);
    r.setRawHeader("Accept", accept);
    r.setHeader(QNetworkRequest::UserAgentHeader, userAgentCerulia());
    // Qt counts this delay as time without any transfer, not as total duration: a slow download
    // that keeps moving is not cut off. Expiry aborts the reply with OperationCanceledError, which
    // erreurReponse reports as a timeout.
    r.setTransferTimeout(static_cast<int>(delai.count()));
    // Jamais de retour vers http par une redirection.
    r.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    if (!c.autorites.isEmpty()) {
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        // The authorities are added to a copy of the default configuration, so the system's own
        // remain accepted.
        ssl.addCaCertificates(c.autorites);
        r.setSslConfiguration(ssl);
    }
    return r;
}

// La vraie panne : un statut HTTP quand le serveur en a donné un autre que 2xx ; sinon le
// réseau (coupure en cours de réponse, délai dépassé, connexion refusée, TLS), même quand
// un statut 200 était déjà arrivé.
QString erreurReponse(QNetworkReply *reponse)
{
    // The attribute is missing when no HTTP response arrived; toInt() then gives 0, which the
    // tests below treat as "no status".
    const int statut = reponse->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (statut && (statut < 200 || statut > 299))
        return QStringLiteral("statut HTTP %1").arg(statut);
    // A user cancellation or an oversized body can also abort the reply, so callers must rule
    // those out before asking for this text.
    if (reponse->error() == QNetworkReply::OperationCanceledError)
        return QStringLiteral("échec du réseau : délai dépassé");
    const QString raison = statut ? QStringLiteral("connexion coupée avant la fin de la réponse (%1)").arg(reponse->errorString())
                                  : reponse->errorString();
    return QStringLiteral("échec du réseau : %1").arg(raison);
}

// Version signée par le fabricant : le commentaire de confiance la nomme.
void verifierVersionSignee(const minisign::Signature &signature, const QString &versionManifeste,
                           const QString &versionCourante)
{
    // The comment proves something only once its signature has been checked, so callers run
    // verifierCommentaire or verifierContenu first.
    const QString signee = minisign::champCommentaire(signature.commentaireConfiance, QStringLiteral("version"));
    const auto vSignee = VersionSemantique::lire(signee);
    const auto vManifeste = VersionSemantique::lire(versionManifeste);
    const auto vCourante = VersionSemantique::lire(versionCourante);
    // Ties the signature to the announced version: a manifest announcing 0.3.0 with a genuine
    // signature for 0.2.1 is refused here.
    if (!vSignee || !vManifeste || vSignee->comparer(*vManifeste) != 0)
        throw echec(QStringLiteral("version signée « %1 » différente de celle du manifeste (%2)")
                        .arg(signee, versionManifeste));
    // An equal version is refused too: 0.2.1 over 0.2.1 compares as 0.
    if (vCourante && vSignee->comparer(*vCourante) <= 0)
        throw echec(QStringLiteral("version signée %1 pas plus récente que %2").arg(signee, versionCourante));
}

// The result selects both the file extension and the install command; content matching neither
// prefix gives no type, and the installation stops.
std::optional<TypePaquet> typePaquet(const QByteArray &contenu)
{
    static const QByteArray documentCompose = QByteArray::fromHex("D0CF11E0A1B11AE1");
    if (contenu.startsWith("MZ"))
        return TypePaquet::Executable;
    if (contenu.startsWith(documentCompose))
        return TypePaquet::WindowsInstaller;
    return std::nullopt;
}

// Nouveau dossier lisible du seul utilisateur ; le nom du fichier ne vient pas du serveur.
QString ecrirePaquet(const ConfigurationMiseAJour &c, const QString &version, TypePaquet type,
                     const QByteArray &contenu)
{
    const QString base = c.dossierTemporaire.isEmpty() ? QDir::tempPath() : c.dossierTemporaire;
    QTemporaryDir dossier(QDir(base).filePath(QStringLiteral("cerulia-maj-XXXXXX")));
    if (!dossier.isValid())
        throw echec(QStringLiteral("dossier temporaire impossible : %1").arg(dossier.errorString()));
    // The installer reads the file after this function has returned, so the folder must outlive
    // this object. Cleanup is therefore manual: below when writing fails, and in
    // installerMiseAJour when the start fails.
    dossier.setAutoRemove(false);
    QFile::setPermissions(dossier.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString nom = QStringLiteral("cerulia-%1-setup.%2")
                            .arg(version, type == TypePaquet::WindowsInstaller ? QStringLiteral("msi")
                                                                                : QStringLiteral("exe"));
    const QString chemin = QDir(dossier.path()).filePath(nom);
    QFile fichier(chemin);
    // NewOnly refuses a file that already exists. The flush brings out buffered write errors, such
    // as a full disk, while they can still be reported.
    if (!fichier.open(QIODevice::WriteOnly | QIODevice::NewOnly)
        || !fichier.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)
        || fichier.write(contenu) != contenu.size() || !fichier.flush()) {
        // The reason is read before close(), which resets the error, and the file is closed before
        // removal because Windows does not delete an open file.
        const QString raison = fichier.errorString();
        fichier.close();
        QDir(dossier.path()).removeRecursively();
        throw echec(QStringLiteral("écriture du paquet impossible : %1").arg(raison));
    }
    fichier.close();
    return chemin;
}

} // namespace

// The launcher is kept by reference and must outlive the service; the network manager is a child
// and is destroyed with it.
ServiceMiseAJour::ServiceMiseAJour(ConfigurationMiseAJour configuration, Lanceur &lanceur, QObject *parent)
    : QObject(parent)
    , m_configuration(std::move(configuration))
    , m_lanceur(lanceur)
    , m_reseau(new QNetworkAccessManager(this))
{
}

ServiceMiseAJour::~ServiceMiseAJour() = default;

QCoro::Task<std::optional<MiseAJourDisponible>> ServiceMiseAJour::verifierMiseAJour()
{
    const ConfigurationMiseAJour c = m_configuration;
    if (!adresseHttps(c.adresse))
        throw echec(QStringLiteral("adresse de mise à jour non https : %1").arg(c.adresse.toString()));
    // The service may be destroyed while the coroutine is suspended, so members are touched again
    // only after this pointer has been tested.
    QPointer<ServiceMiseAJour> vivant(this);
    QNetworkReply *reponse = m_reseau->get(requete(c, c.adresse, "application/json", c.delaiVerification));
    CorpsBorne corps(reponse, c.tailleMaximaleManifeste);
    co_await reponse;
    reponse->deleteLater();
    if (!vivant)
        throw echec(QStringLiteral("programme en fin"));
    // Size comes before the network error, so that an oversized manifest is reported as such.
    if (corps.depasse())
        throw echec(QStringLiteral("manifeste plus gros que %1 octets").arg(c.tailleMaximaleManifeste));
    const int statut = reponse->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reponse->error() != QNetworkReply::NoError || statut < 200 || statut > 299)
        throw echec(QStringLiteral("manifeste : %1").arg(erreurReponse(reponse)));
    // 204 passes the 2xx test above but carries no body, so it must return before the manifest is
    // parsed.
    if (statut == 204)
        co_return std::nullopt;

    const ManifesteMiseAJour m = lireManifeste(corps.lire());
    const auto courante = VersionSemantique::lire(c.versionCourante);
    if (courante && VersionSemantique::lire(m.version)->comparer(*courante) <= 0)
        co_return std::nullopt; // pas de retour en arrière
    // La signature se contrôle déjà ici (clé, commentaire, version signée) : on ne propose
    // pas à l'utilisateur une version que le fabricant n'a pas signée.
    const minisign::ClePublique cle = minisign::lireClePublique(c.clePublique);
    const minisign::Signature signature = minisign::lireSignature(m.paquet.signature);
    // Only the comment can be checked at this stage; the signature of the content waits for the
    // downloaded package.
    minisign::verifierCommentaire(cle, signature);
    verifierVersionSignee(signature, m.version, c.versionCourante);

    Entree e;
    // Handles count up from 1 and a released one is not handed out again, so an old handle cannot
    // point to a newer entry.
    e.description.poignee = m_prochainePoignee++;
    e.description.version = m.version;
    e.description.currentVersion = c.versionCourante;
    e.description.date = m.date;
    e.description.body = m.notes;
    e.description.rawJson = m.brut;
    e.description.installable = c.installationPossible;
    e.paquet = m.paquet;
    m_entrees.insert(e.description.poignee, e);
    co_return e.description;
}

// The checks up to the flag run before anything is marked as started, so a refused second call
// leaves the running installation untouched. Later failures leave as exceptions through the
// awaited task.
QCoro::Task<void> ServiceMiseAJour::installerMiseAJour(int poignee, std::function<void(qint64, qint64)> progression)
{
    if (!m_entrees.contains(poignee))
        throw echec(QStringLiteral("mise à jour inconnue (%1)").arg(poignee));
    if (m_installationEnCours)
        throw echec(QStringLiteral("une installation est déjà en cours"));
    // Hors Windows rien n'est téléchargé : l'installateur ne pourrait pas démarrer.
    if (!m_entrees.value(poignee).description.installable)
        throw echec(QStringLiteral("installation impossible sur ce système : passer par le gestionnaire de paquets"));
    m_installationEnCours = true;
    // Clears a cancellation requested while nothing was running, which would otherwise stop this
    // installation.
    m_annule = false;
    struct Fin
    {
        // The destructor lowers the flag on every exit, exceptions included; the QPointer covers a
        // service destroyed during a wait.
        QPointer<ServiceMiseAJour> s;
        ~Fin()
        {
            if (s)
                s->m_installationEnCours = false;
        }
    } fin{this};
    // A copy, because libererRessource may remove the entry while the download is suspended.
    const Entree e = m_entrees.value(poignee);
    const ConfigurationMiseAJour c = m_configuration;
    QPointer<ServiceMiseAJour> vivant(this);

    // 1. Téléchargement, en mémoire et plafonné : rien n'est écrit avant la vérification.
    if (!adresseHttps(e.paquet.url))
        throw echec(QStringLiteral("adresse du paquet non https"));
    QNetworkReply *reponse = m_reseau->get(requete(c, e.paquet.url, "application/octet-stream", c.delaiTelechargement));
    m_telechargement = reponse;
    // Shared ownership keeps the buffer and the flag valid for the handlers, which belong to the
    // reply and not to this coroutine.
    auto contenu = std::make_shared<QByteArray>();
    auto tropGros = std::make_shared<bool>(false);
    connect(reponse, &QNetworkReply::metaDataChanged, reponse, [reponse, tropGros, max = c.tailleMaximale] {
        // A missing Content-Length reads as 0 and passes; the count made in readyRead then
        // enforces the limit.
        const qint64 annonce = reponse->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        if (annonce > max) {
            *tropGros = true;
            reponse->abort();
        }
    });
    connect(reponse, &QNetworkReply::readyRead, reponse, [reponse, contenu, tropGros, max = c.tailleMaximale] {
        if (*tropGros)
            return;
        // Tested before appending: with a limit of 268435456, 268435000 bytes held and 1000
        // waiting make 268436000, so the transfer stops and the block is not added.
        if (contenu->size() + reponse->bytesAvailable() > max) {
            *tropGros = true;
            reponse->abort();
            return;
        }
        contenu->append(reponse->readAll());
    });
    if (progression)
        connect(reponse, &QNetworkReply::downloadProgress, this, [progression](qint64 recus, qint64 total) {
            progression(recus, total);
        });
    co_await reponse;
    reponse->deleteLater();
    if (!vivant)
        throw echec(QStringLiteral("programme en fin"));
    // Cancellation and excess size both end as an aborted reply, so their flags are read before
    // the network error, which would call them a timeout.
    if (m_annule)
        throw MiseAJourAnnulee();
    if (*tropGros)
        throw echec(QStringLiteral("paquet plus gros que %1 octets").arg(c.tailleMaximale));
    const int statut = reponse->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reponse->error() != QNetworkReply::NoError || statut < 200 || statut > 299)
        throw echec(QStringLiteral("téléchargement : %1").arg(erreurReponse(reponse)));
    contenu->append(reponse->readAll());

    // 2. Signature minisign, calculée sur un fil de travail.
    const QByteArray donnees = *contenu;
    const QByteArray cleTexte = c.clePublique;
    const QByteArray signatureTexte = e.paquet.signature;
    // Futur nommé : g++ 12 détruit deux fois les temporaires d'une expression co_await.
    QFuture<QString> calcul = QtConcurrent::run([donnees, cleTexte, signatureTexte]() -> QString {
        try {
            const auto cle = minisign::lireClePublique(cleTexte);
            const auto signature = minisign::lireSignature(signatureTexte);
            minisign::verifierContenu(cle, signature, donnees);
            return {};
        } catch (const std::exception &ex) {
            return QString::fromUtf8(ex.what());
        }
    });
    const QString erreurSignature = co_await calcul;
    if (!vivant)
        throw echec(QStringLiteral("programme en fin"));
    // Aborting the reply cannot stop the computation, so a cancellation made meanwhile takes
    // effect here. Nothing below suspends, so this is the last point where it counts.
    if (m_annule)
        throw MiseAJourAnnulee();
    if (!erreurSignature.isEmpty())
        throw echec(QStringLiteral("signature refusée : %1").arg(erreurSignature));
    // The content is now proven; this repeats the version check on the signature that covers it.
    verifierVersionSignee(minisign::lireSignature(signatureTexte), e.description.version, c.versionCourante);

    // 3. Reconnu à ses premiers octets.
    const auto type = typePaquet(donnees);
    if (!type)
        throw echec(QStringLiteral("paquet invalide : ni exécutable ni paquet Windows Installer"));

    // 4 et 5. Écrit dans un dossier neuf, puis démarré en mode passif avec relance.
    const QString chemin = ecrirePaquet(c, e.description.version, *type, donnees);
    const CommandeInstallation commande = commandeInstallation(*type, chemin, c.argumentsRelance);
    try {
        m_lanceur.demarrer(commande.programme, commande.arguments);
    } catch (...) {
        QDir(QFileInfo(chemin).absolutePath()).removeRecursively(); // rien ne reste d'un refus
        throw;
    }
    // 6. Le shell a accepté : le programme se termine, l'installateur le remplace.
    m_finDemandee = true;
    // The flag is raised first, so code reacting to the quit request already sees finDemandee() as
    // true. The package folder stays, since the installer runs from it.
    m_lanceur.quitter();
}

void ServiceMiseAJour::annulerTelechargement()
{
    // Set before abort(), which can finish the reply at once and resume the coroutine that reads
    // this flag.
    m_annule = true;
    if (m_telechargement)
        m_telechargement->abort();
}

void ServiceMiseAJour::redemarrer() { m_lanceur.redemarrer(); }

// An installation already under way continues, since it works on its own copy; an unknown handle
// changes nothing.
void ServiceMiseAJour::libererRessource(int poignee) { m_entrees.remove(poignee); }

} // namespace cerulia
