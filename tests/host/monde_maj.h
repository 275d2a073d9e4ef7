/*
 * Builds the small world the update service runs in during tests. Keys and certificate come from
 * the minisign and openssl command-line tools, which must be reachable by name; a loopback HTTPS
 * server then offers a manifest and a package, and a recording launcher stands in for Windows.
 * Constructing MondeMaj starts the server and creates the service; a test then signs a package,
 * publishes it with its manifest, drives the service, and looks at what the launcher recorded and
 * what was written to disk. A setup step that throws, such as a failed tool, stops the test with
 * std::runtime_error.
 */
#pragma once

// Monde des essais de mise à jour : paires de clés minisign jetables, certificat d'essai,
// serveur HTTPS sur la boucle locale, lanceur qui enregistre au lieu de démarrer.

#include "host/lanceur.h"
#include "host/service_mise_a_jour.h"
#include "serveur_maj.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSslKey>
#include <QTemporaryDir>

#include <memory>
#include <stdexcept>

namespace cerulia::test {

// Blocks until the tool ends and returns its standard output. A program that cannot start, one
// still running after 60 seconds, a crash and a non-zero exit code all end in the same exception,
// which carries the program name and whatever it wrote to standard error.
inline QByteArray executer(const QString &programme, const QStringList &arguments, const QString &dossier = {})
{
    QProcess p;
    if (!dossier.isEmpty())
        p.setWorkingDirectory(dossier);
    // With the null device as input, a tool that asks a question reads end of file at once instead
    // of waiting for an answer until the timeout.
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(programme, arguments);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error(QStringLiteral("%1 a échoué : %2")
                                     .arg(programme, QString::fromUtf8(p.readAllStandardError()))
                                     .toStdString());
    return p.readAllStandardOutput();
}

// Une paire minisign faite pour l'essai ; la clé secrète meurt avec le dossier temporaire.
class PaireMinisign
{
public:
    PaireMinisign()
    {
        // -W creates the secret key without a password, so signer() can later run with nobody to
        // type one.
        executer(QStringLiteral("minisign"), {QStringLiteral("-G"), QStringLiteral("-W"), QStringLiteral("-p"),
                                              chemin(QStringLiteral("cle.pub")), QStringLiteral("-s"),
                                              chemin(QStringLiteral("cle.key"))});
    }
    // Base64 du fichier de clé publique, comme dans l'identité de l'exécutable.
    QByteArray publiqueBase64() const
    {
        // The whole file is encoded, comment line included, and not just the key on its second
        // line.
        QFile f(chemin(QStringLiteral("cle.pub")));
        f.open(QIODevice::ReadOnly);
        return f.readAll().toBase64();
    }
    // Base64 du fichier de signature, comme dans le manifeste.
    QByteArray signer(const QByteArray &contenu, const QString &commentaireConfiance, bool ancienneForme = false) const
    {
        // The counter gives every signed content its own file, paquet-1 then paquet-2, so one
        // signature does not overwrite the previous one. It is mutable because signing is const
        // for callers.
        const QString fichier = chemin(QStringLiteral("paquet-%1").arg(++m_numero));
        QFile f(fichier);
        f.open(QIODevice::WriteOnly);
        f.write(contenu);
        // Closing flushes the buffered bytes; without it minisign could read an empty or shortened
        // file and sign that.
        f.close();
        QStringList args{QStringLiteral("-S"), QStringLiteral("-s"), chemin(QStringLiteral("cle.key")),
                         QStringLiteral("-m"), fichier, QStringLiteral("-t"), commentaireConfiance};
        // -l asks for the legacy form, which signs the content itself; without it the signature
        // covers a BLAKE2b hash of the content.
        if (ancienneForme)
            args.prepend(QStringLiteral("-l"));
        executer(QStringLiteral("minisign"), args);
        // minisign writes its result beside the input, under the same name with .minisig added.
        QFile s(fichier + QStringLiteral(".minisig"));
        s.open(QIODevice::ReadOnly);
        return s.readAll().toBase64();
    }

private:
    QString chemin(const QString &nom) const { return m_dossier.filePath(nom); }
    QTemporaryDir m_dossier;
    mutable int m_numero = 0;
};

// Certificat auto-signé pour 127.0.0.1, fait par openssl au moment de l'essai.
struct CertificatEssai
{
    QSslCertificate certificat;
    QSslKey cle;

    CertificatEssai()
    {
        // This folder lasts no longer than the constructor. Both PEM files are read into memory
        // below, so nothing needs them afterwards.
        QTemporaryDir d;
        // -nodes leaves the key unencrypted, so it loads without a passphrase. The subjectAltName
        // entry carries the loopback IP address, which lets the client's host check succeed with
        // verification left on.
        executer(QStringLiteral("openssl"),
                 {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                  QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                  QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                  QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1,DNS:localhost"),
                  QStringLiteral("-keyout"), d.filePath(QStringLiteral("cle.pem")), QStringLiteral("-out"),
                  d.filePath(QStringLiteral("cert.pem"))});
        QFile c(d.filePath(QStringLiteral("cert.pem"))), k(d.filePath(QStringLiteral("cle.pem")));
        c.open(QIODevice::ReadOnly);
        k.open(QIODevice::ReadOnly);
        certificat = QSslCertificate(c.readAll(), QSsl::Pem);
        // The algorithm given here has to match the one requested from openssl: reading another
        // kind of key as Ec yields a null QSslKey.
        cle = QSslKey(k.readAll(), QSsl::Ec, QSsl::Pem);
    }
};

// Lanceur qui retient ce qu'on lui demande.
class LanceurEnregistreur final : public Lanceur
{
public:
    struct Demarrage
    {
        QString programme;
        QStringList arguments;
    };
    QList<Demarrage> demarrages;
    int quitte = 0;
    int redemarre = 0;
    QString refus; // non vide : le shell refuse

    void demarrer(const QString &programme, const QStringList &arguments) override
    {
        // Refusing comes before recording, so a refused start leaves demarrages unchanged.
        if (!refus.isEmpty())
            throw std::runtime_error(refus.toStdString());
        demarrages.append({programme, arguments});
    }
    void quitter() override { ++quitte; }
    void redemarrer() override { ++redemarre; }
};

inline const QString cheminManifeste = QStringLiteral("/pharmacie/latest.json");
// Used both for the URL in the manifest and for the published response, so the two cannot drift
// apart.
inline const QString cheminPaquet = QStringLiteral("/paquets/cerulia-0.2.1-setup.exe");

// Un installateur d'essai : commence par « MZ » comme tout exécutable Windows.
inline QByteArray paquetExe() { return QByteArray("MZ") + QByteArray(300000, 'x'); }

// Member order matters: the certificate must exist before the server built from it, and the
// service, declared last, is destroyed before the launcher it was given.
struct MondeMaj
{
    PaireMinisign cles;
    CertificatEssai certificat;
    outils::ServeurMiseAJour serveur{certificat.certificat, certificat.cle};
    LanceurEnregistreur lanceur;
    QTemporaryDir temporaire;
    std::unique_ptr<ServiceMiseAJour> service;

    MondeMaj()
    {
        // Listening comes first because configuration() asks the server for its address.
        if (!serveur.ecouter())
            throw std::runtime_error("écoute du serveur de mises à jour impossible");
        QDir(temporaire.path()).mkpath(QStringLiteral("maj"));
        creerService(configuration());
    }

    // Returned by value, so a test can change one field, such as the key or the current version,
    // and pass the result to creerService(). The version 0.2.0 sits one patch below the 0.2.1 that
    // manifesteSigne() announces by default.
    ConfigurationMiseAJour configuration() const
    {
        ConfigurationMiseAJour c;
        c.adresse = QUrl(serveur.adresse(cheminManifeste));
        c.clePublique = cles.publiqueBase64();
        c.versionCourante = QStringLiteral("0.2.0");
        c.autorites = {certificat.certificat}; // confiance par configuration, vérification intacte
        c.dossierTemporaire = dossierPaquets();
        c.installationPossible = true; // le lanceur enregistreur tient lieu du shell de Windows
        return c;
    }
    // The new service is built before the old one is destroyed, so both exist for a moment;
    // pointers to the old one are dangling afterwards.
    void creerService(const ConfigurationMiseAJour &c) { service = std::make_unique<ServiceMiseAJour>(c, lanceur); }
    QString dossierPaquets() const { return QDir(temporaire.path()).filePath(QStringLiteral("maj")); }
    // Ce que la mise à jour a écrit (rien après un refus).
    QStringList ecrits() const
    {
        // Looks exactly one level down and gives entries such as "folder/file". A file lying
        // directly in the packages folder, or an empty subfolder, does not show up.
        QStringList l;
        for (const QFileInfo &d : QDir(dossierPaquets()).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
            for (const QString &f : QDir(d.filePath()).entryList(QDir::Files))
                l << d.fileName() + QLatin1Char('/') + f;
        return l;
    }

    void publierManifeste(const QJsonObject &manifeste)
    {
        outils::ReponseMaj r;
        r.type = "application/json";
        r.corps = QJsonDocument(manifeste).toJson(QJsonDocument::Compact);
        serveur.definir(cheminManifeste, r);
    }
    void publierPaquet(const QByteArray &contenu, int morceau = 0, int intervalleMs = 20)
    {
        outils::ReponseMaj r;
        r.corps = contenu;
        r.morceau = morceau;
        r.intervalleMs = intervalleMs;
        serveur.definir(cheminPaquet, r);
    }
    // Manifeste 0.2.1 à plateformes, paquet signé par la paire du poste.
    QJsonObject manifesteSigne(const QByteArray &paquet, const QString &version = QStringLiteral("0.2.1"),
                               const QString &versionSignee = QStringLiteral("0.2.1"), bool ancienne = false) const
    {
        // The signed version goes into the trusted comment and the announced one into the JSON.
        // Passing "0.2.2" and "0.2.1" therefore gives a valid signature that contradicts its
        // manifest. The signature covers the bytes passed here, so publishing other bytes through
        // publierPaquet() creates a mismatch.
        const QByteArray signature =
            cles.signer(paquet, QStringLiteral("version:%1 fichier:cerulia-setup.exe").arg(versionSignee), ancienne);
        return QJsonObject{
            {QStringLiteral("version"), version},
            {QStringLiteral("notes"), QStringLiteral("Corrections <b>diverses</b>.")},
            {QStringLiteral("pub_date"), QStringLiteral("2026-12-01T10:00:00Z")},
            {QStringLiteral("platforms"),
             QJsonObject{{QStringLiteral("windows-x86_64"),
                          QJsonObject{{QStringLiteral("url"), serveur.adresse(cheminPaquet)},
                                      {QStringLiteral("signature"), QString::fromLatin1(signature)}}}}}};
    }
};

} // namespace cerulia::test
