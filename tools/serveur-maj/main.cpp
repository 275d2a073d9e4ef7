// Serveur de mises à jour d'essai : sert en HTTPS, sur la boucle locale, les fichiers d'un
// dossier (le manifeste « pharmacie/latest.json » et les paquets qu'il nomme).
#include "serveur_maj.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser options;
    options.setApplicationDescription(QStringLiteral("Serveur HTTPS de mises à jour pour les essais"));
    options.addHelpOption();
    options.addOption({QStringLiteral("port"), QStringLiteral("Port d'écoute (0 : libre)"), QStringLiteral("port"),
                       QStringLiteral("0")});
    options.addOption({QStringLiteral("dossier"), QStringLiteral("Dossier servi"), QStringLiteral("dossier")});
    options.addOption({QStringLiteral("certificat"), QStringLiteral("Certificat PEM"), QStringLiteral("fichier")});
    options.addOption({QStringLiteral("cle"), QStringLiteral("Clé privée PEM"), QStringLiteral("fichier")});
    options.process(app);

    // Both options are needed in practice: an omitted one gives an empty file name, open() fails
    // on it, and the program ends with code 2 before any socket exists.
    QFile fc(options.value(QStringLiteral("certificat"))), fk(options.value(QStringLiteral("cle")));
    if (!fc.open(QIODevice::ReadOnly) || !fk.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "certificat ou clé illisible\n");
        return 2;
    }
    const QSslCertificate certificat(fc.readAll(), QSsl::Pem);
    // QSslKey must be told the algorithm and yields a null key when the PEM holds another kind, so
    // EC is tried first and RSA second.
    QSslKey cle(fk.readAll(), QSsl::Ec, QSsl::Pem);
    if (cle.isNull()) {
        // The first readAll() left the file at its end; without this rewind the RSA attempt would
        // parse an empty buffer.
        fk.seek(0);
        cle = QSslKey(fk.readAll(), QSsl::Rsa, QSsl::Pem);
    }
    cerulia::outils::ServeurMiseAJour serveur(certificat, cle);
    serveur.servirDossier(options.value(QStringLiteral("dossier")));
    // toUShort() gives 0 for text that is not a valid port, which then means a free port, as the
    // default does.
    const quint16 port = serveur.ecouter(options.value(QStringLiteral("port")).toUShort());
    if (!port) {
        std::fprintf(stderr, "écoute impossible\n");
        return 1;
    }
    // Printed only after ecouter() succeeded, because the address contains the port really
    // obtained. The flush matters when stdout is a pipe: the line would otherwise sit in the
    // buffer while exec() runs.
    std::printf("%s\n", qPrintable(serveur.adresse(QStringLiteral("/pharmacie/latest.json"))));
    std::fflush(stdout);
    return QCoreApplication::exec();
}
