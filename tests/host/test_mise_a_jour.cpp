// Le flux de mise à jour de bout en bout, contre un serveur HTTPS d'essai : ce qui est montré,
// ce qui est écrit (rien sur un refus) et ce que le lanceur doit démarrer (rien sur un refus).
#include "core/storage/parametres.h"
#include "host/flux_mise_a_jour.h"
#include "monde_maj.h"
#include "support/attente.h"
#include "support/capture.h"
#include "support/reponses_boites.h"

#include <QApplication>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

using namespace cerulia;
using namespace cerulia::test;

namespace {

// Drives the update flow from start to finish against a local HTTPS test server and a fake
// launcher. A scenario value tells preparer how to bend a valid signed manifest or package; Banc
// then holds that world together with the settings, a window, the collected diagnostics and the
// flow under test. The test methods start a check, answer the boxes the flow opens, wait until it
// is idle and only then look at requests, written files and launcher calls. The flow is built on
// the world's current service, so it has to be rebuilt after preparer, which may create another
// service. A few tests call the service directly, where its exception text and its update
// description can be seen.
enum class Cas {
    Aucune204,
    VersionEgale,
    AvecNotes,
    SansNotes,
    LinuxSeulement,
    DateInvalide,
    Base64Invalide,
    AutreCle,
    PaquetAltere,
    AncienneForme,
    MauvaisPremiersOctets,
    PaquetWindowsInstaller,
    EntreeHttp,
    PaquetHttp,
    VersionSigneeAncienne,
    VersionSigneeDifferente,
    ShellRefuse,
    ServeurErreur,
    PaquetTropGros,
    PaquetIntrouvable,
    ManifesteTropGros,
    PaquetCoupe,
    ServeurInjoignable,
};

// Résultat attendu du flux depuis « Vérifier ».
enum class Issue { AJour, Installe, Echec };

// Publishes a valid package and builds a valid signed manifest for it, then lets the scenario
// spoil one thing, so that a refusal can be traced to that single change. The cases work on the
// local manifest, which is published at the very end; those that return early have already put
// their own reply at the manifest address, and the final publication would compete with it.
void preparer(MondeMaj &m, Cas cas)
{
    const QByteArray exe = paquetExe();
    QJsonObject manifeste = m.manifesteSigne(exe);
    m.publierPaquet(exe);
    switch (cas) {
    case Cas::Aucune204: {
        // A 204 reply carries no body: it is how the server says there is nothing to offer.
        outils::ReponseMaj r;
        r.statut = 204;
        m.serveur.definir(cheminManifeste, r);
        return;
    }
    case Cas::VersionEgale:
        // The second argument is the version announced by the manifest and the third the one bound
        // into the signature. Both equal the installed 0.2.0 here, so the outcome is "up to date"
        // and not a failure.
        manifeste = m.manifesteSigne(exe, QStringLiteral("0.2.0"), QStringLiteral("0.2.0"));
        break;
    case Cas::AvecNotes:
        // The unmodified manifest is the reference case; other tests reuse it whenever they need
        // an ordinary proposal.
        break;
    case Cas::SansNotes:
        // Notes are optional: the update must still install, with an empty text where the notes
        // would stand.
        manifeste.remove(QStringLiteral("notes"));
        break;
    case Cas::LinuxSeulement: {
        QJsonObject p = manifeste.value(QStringLiteral("platforms")).toObject();
        // The entry itself is kept and only filed under another platform key, so what fails is the
        // lookup for Windows and not the content of the entry.
        manifeste[QStringLiteral("platforms")] = QJsonObject{{QStringLiteral("linux-x86_64"), p.begin().value()}};
        break;
    }
    case Cas::DateInvalide:
        // A date written for people, which cannot be parsed as a timestamp. The whole manifest is
        // expected to be refused, although the date plays no part in the installation.
        manifeste[QStringLiteral("pub_date")] = QStringLiteral("1er décembre");
        break;
    case Cas::Base64Invalide:
    case Cas::PaquetHttp: {
        // Qt hands out JSON objects by value. The inner entry is therefore changed in a copy and
        // written back level by level, entry into platforms and platforms into manifest; without
        // both assignments the published manifest would stay valid.
        QJsonObject p = manifeste.value(QStringLiteral("platforms")).toObject();
        QJsonObject e = p.value(QStringLiteral("windows-x86_64")).toObject();
        // The two cases share the unpacking and differ in one field: a signature that is not
        // Base64, or a package address whose scheme alone is changed. Both are refused before
        // anything is proposed.
        if (cas == Cas::Base64Invalide)
            e[QStringLiteral("signature")] = QStringLiteral("**pas du Base64**");
        else
            e[QStringLiteral("url")] = e.value(QStringLiteral("url")).toString().replace(QStringLiteral("https:"),
                                                                                           QStringLiteral("http:"));
        p[QStringLiteral("windows-x86_64")] = e;
        manifeste[QStringLiteral("platforms")] = p;
        break;
    }
    case Cas::AutreCle: {
        // A fresh key pair signs the same bytes with the same version comment, so the signature is
        // well formed and only the key is wrong. The refusal is expected during the check, before
        // any proposal.
        PaireMinisign autre;
        QJsonObject p = manifeste.value(QStringLiteral("platforms")).toObject();
        QJsonObject e = p.value(QStringLiteral("windows-x86_64")).toObject();
        e[QStringLiteral("signature")] = QString::fromLatin1(autre.signer(exe, QStringLiteral("version:0.2.1")));
        p[QStringLiteral("windows-x86_64")] = e;
        manifeste[QStringLiteral("platforms")] = p;
        break;
    }
    case Cas::PaquetAltere: {
        QByteArray altere = exe;
        // One byte changes and the length stays the same, while the manifest keeps the signature
        // of the original. The fault can only show once the package has been downloaded, which is
        // why this case still gets a proposal. Index 5000 must lie inside the package, and the
        // byte there must not already be 'y'.
        altere[5000] = 'y';
        m.publierPaquet(altere);
        break;
    }
    case Cas::AncienneForme:
        // The last argument asks for the older minisign form, "Ed", which signs the file itself,
        // whereas "ED" signs its hash. Both forms must lead to an installation.
        manifeste = m.manifesteSigne(exe, QStringLiteral("0.2.1"), QStringLiteral("0.2.1"), true);
        break;
    case Cas::MauvaisPremiersOctets: {
        // These bytes are signed correctly, so the signature passes and the leading bytes alone
        // can cause the refusal.
        const QByteArray zip = QByteArray("PK\x03\x04") + QByteArray(1000, 'z');
        m.publierPaquet(zip);
        manifeste = m.manifesteSigne(zip);
        break;
    }
    case Cas::PaquetWindowsInstaller: {
        // The eight leading bytes are what marks this package as a Windows Installer one; 1000
        // zero bytes pad it to 1008. The manifest has to be signed again because the signature
        // covers the package content.
        const QByteArray msi = QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(1000, '\0');
        m.publierPaquet(msi);
        manifeste = m.manifesteSigne(msi);
        break;
    }
    case Cas::EntreeHttp: {
        // The manifest is still published over HTTPS below. Only the address configured in the
        // service changes, so an empty request list shows that the service refused by itself.
        ConfigurationMiseAJour c = m.configuration();
        c.adresse.setScheme(QStringLiteral("http"));
        m.creerService(c);
        break;
    }
    case Cas::VersionSigneeAncienne:
        // Un manifeste non signé annonce 0.2.1 pour un paquet signé 0.1.9 : retour en arrière refusé.
        manifeste = m.manifesteSigne(exe, QStringLiteral("0.2.1"), QStringLiteral("0.1.9"));
        break;
    case Cas::VersionSigneeDifferente:
        // The signed 0.2.1 is newer than the installed 0.2.0, so a comparison with the installed
        // version alone would accept it. The refusal has to come from the announced 0.3.0 not
        // matching the signed version.
        manifeste = m.manifesteSigne(exe, QStringLiteral("0.3.0"), QStringLiteral("0.2.1"));
        break;
    case Cas::ShellRefuse:
        // Everything up to the start of the installer succeeds here. The refusal comes last, when
        // the package has already been accepted, and the test still demands that no written file
        // remains.
        m.lanceur.refus = QStringLiteral("Accès refusé (5)");
        break;
    case Cas::ServeurErreur: {
        // An error status must end as a failure, unlike the 204 above, which also brings no
        // manifest.
        outils::ReponseMaj r;
        r.statut = 500;
        r.corps = "panne";
        m.serveur.definir(cheminManifeste, r);
        return;
    }
    case Cas::PaquetTropGros: {
        ConfigurationMiseAJour c = m.configuration();
        // The limit only bites if the package from paquetExe is larger than 100000 bytes. The
        // manifest remains valid, so the update is proposed before the size stops it.
        c.tailleMaximale = 100000;
        m.creerService(c);
        break;
    }
    case Cas::PaquetIntrouvable:
        // Replaces the package reply published at the top; the manifest still points to this path,
        // so the error appears only after the user has accepted.
        m.serveur.definir(cheminPaquet, outils::ReponseMaj{404, "text/plain", "non", 0, 20});
        break;
    case Cas::ManifesteTropGros: {
        ConfigurationMiseAJour c = m.configuration();
        c.tailleMaximaleManifeste = 64; // le manifeste en fait bien plus
        m.creerService(c);
        break;
    }
    case Cas::PaquetCoupe: { // le serveur meurt au milieu du paquet, après un statut 200
        outils::ReponseMaj r;
        r.corps = exe;
        // The cut falls after a third of the body: a package of 90000 bytes would stop after
        // 30000. The status line has already arrived by then, so success cannot be judged from the
        // status alone.
        r.couperApres = exe.size() / 3;
        m.serveur.definir(cheminPaquet, r);
        break;
    }
    case Cas::ServeurInjoignable: {
        ConfigurationMiseAJour c = m.configuration();
        // Relies on nothing listening on port 1 of the local machine, so the connection itself
        // fails. The manifest published below is never asked for.
        c.adresse = QUrl(QStringLiteral("https://127.0.0.1:1/pharmacie/latest.json"));
        m.creerService(c);
        break;
    }
    }
    // Publication comes last because the cases above edit the local object; publishing earlier
    // would serve the version without their changes.
    m.publierManifeste(manifeste);
}

} // namespace

// QtTest runs the private slots as tests; a slot ending in _data only fills the rows for the slot
// of the same name. Each test builds its own Banc or MondeMaj, so requests, files and launcher
// calls are counted from zero every time.
class TestMiseAJour : public QObject
{
    Q_OBJECT

    struct Banc
    {
        MondeMaj monde;
        // Lives outside the flow, so what one flow records here is still there for the next one.
        // That is how a restart with the same settings is imitated.
        ParametresMemoire parametres;
        QWidget fenetre;
        // Filled by the callback given to the flow. Rebuilding the flow does not clear it, so the
        // counts cover the whole test.
        QStringList diagnostics;
        // Declared last so that it is destroyed first: the flow refers to the service and the
        // settings, and its callback writes to the diagnostics. Moving it above them would leave
        // it with dangling references during destruction.
        std::unique_ptr<FluxMiseAJour> flux;

        // The window is shown because it serves as parent for the boxes. The flow is built at the
        // end, when everything it refers to exists.
        Banc()
        {
            fenetre.setWindowTitle(QStringLiteral("Cerulia — Gestion de pharmacie"));
            fenetre.resize(900, 600);
            fenetre.show();
            refaireFlux();
        }
        // Builds a flow on whatever service the world holds now. It must be called again after a
        // service has been created, and before attaching a signal spy, since the previous flow is
        // destroyed by the assignment.
        void refaireFlux()
        {
            flux = std::make_unique<FluxMiseAJour>(
                *monde.service, [this](const QString &l) { diagnostics << l; }, &parametres);
        }
        // Fini, le flux a ouvert ses boîtes (elles s'ouvrent sans délai) : l'absence d'une
        // boîte se constate alors aussitôt, sans attente fixe.
        bool finir() { return QTest::qWaitFor([this] { return !flux->enCours(); }, 15000); }
    };

private Q_SLOTS:
    // The enums travel as int, a type QtTest columns already know. The second column is the
    // expected outcome, which the test uses to decide both whether a proposal must appear and what
    // is checked afterwards. The unreachable server is not in this table; diagnosticNommeLaPanne
    // covers it.
    void depuisVerifier_data()
    {
        QTest::addColumn<int>("cas");
        QTest::addColumn<int>("issue");
        QTest::newRow("204") << int(Cas::Aucune204) << int(Issue::AJour);
        QTest::newRow("version égale") << int(Cas::VersionEgale) << int(Issue::AJour);
        QTest::newRow("0.2.1 avec notes, ED") << int(Cas::AvecNotes) << int(Issue::Installe);
        QTest::newRow("0.2.1 sans notes") << int(Cas::SansNotes) << int(Issue::Installe);
        QTest::newRow("ancienne forme Ed") << int(Cas::AncienneForme) << int(Issue::Installe);
        QTest::newRow("paquet Windows Installer") << int(Cas::PaquetWindowsInstaller) << int(Issue::Installe);
        QTest::newRow("Linux seulement") << int(Cas::LinuxSeulement) << int(Issue::Echec);
        QTest::newRow("pub_date invalide") << int(Cas::DateInvalide) << int(Issue::Echec);
        QTest::newRow("Base64 invalide") << int(Cas::Base64Invalide) << int(Issue::Echec);
        QTest::newRow("autre clé") << int(Cas::AutreCle) << int(Issue::Echec);
        QTest::newRow("paquet altéré") << int(Cas::PaquetAltere) << int(Issue::Echec);
        QTest::newRow("premiers octets inconnus") << int(Cas::MauvaisPremiersOctets) << int(Issue::Echec);
        QTest::newRow("manifeste en http") << int(Cas::EntreeHttp) << int(Issue::Echec);
        QTest::newRow("paquet en http") << int(Cas::PaquetHttp) << int(Issue::Echec);
        QTest::newRow("version signée plus ancienne") << int(Cas::VersionSigneeAncienne) << int(Issue::Echec);
        QTest::newRow("version signée différente") << int(Cas::VersionSigneeDifferente) << int(Issue::Echec);
        QTest::newRow("le shell refuse") << int(Cas::ShellRefuse) << int(Issue::Echec);
        QTest::newRow("statut 500") << int(Cas::ServeurErreur) << int(Issue::Echec);
        QTest::newRow("paquet trop gros") << int(Cas::PaquetTropGros) << int(Issue::Echec);
        QTest::newRow("paquet introuvable") << int(Cas::PaquetIntrouvable) << int(Issue::Echec);
        QTest::newRow("manifeste trop gros") << int(Cas::ManifesteTropGros) << int(Issue::Echec);
        QTest::newRow("téléchargement coupé") << int(Cas::PaquetCoupe) << int(Issue::Echec);
    }
    // Plays a check requested by the user: start, proposal if one is due, acceptance, end of the
    // flow. It then splits into the installed outcome, which returns early, and the common checks
    // for "up to date" and failure.
    void depuisVerifier()
    {
        QFETCH(int, cas);
        QFETCH(int, issue);
        Banc b;
        preparer(b.monde, Cas(cas));
        b.refaireFlux();
        // The second argument is the silent mode, off here, so results are shown in a box. A true
        // return means that the flow accepted the request.
        QVERIFY(b.flux->controlerMiseAJour(&b.fenetre, false));
        if (Cas(cas) != Cas::EntreeHttp) // refusée avant tout échange, la vérification finit aussitôt
            QVERIFY(b.flux->enCours());

        // A proposal depends on the manifest alone. It is therefore expected for successes and
        // also for failures that only the package or the launcher can reveal: the altered package
        // is proposed although its outcome is a failure, while a wrong key is not.
        const bool proposee = issue == int(Issue::Installe) || Cas(cas) == Cas::PaquetAltere
                              || Cas(cas) == Cas::MauvaisPremiersOctets || Cas(cas) == Cas::ShellRefuse
                              || Cas(cas) == Cas::PaquetTropGros || Cas(cas) == Cas::PaquetIntrouvable
                              || Cas(cas) == Cas::PaquetCoupe;
        if (proposee) {
            QDialog *boite = boiteOuverte(QStringLiteral("boiteConfirmation"), 10000);
            QVERIFY(boite);
            const QString texte = texteBoite(boite);
            // Without notes the blank lines around them remain, so the expected text has four line
            // breaks in a row between the version sentence and the question.
            const QString notes = Cas(cas) == Cas::SansNotes ? QString() : QStringLiteral("Corrections <b>diverses</b>.");
            QCOMPARE(texte, QStringLiteral("Une mise à jour de Cerulia est disponible (version 0.2.1).\n\n") + notes
                                + QStringLiteral("\n\nInstaller maintenant ? L'application redémarrera."));
            // Les notes restent du texte ; « Annuler » est le bouton par défaut.
            auto *mb = qobject_cast<QMessageBox *>(boite);
            QCOMPARE(mb->textFormat(), Qt::PlainText);
            QCOMPARE(mb->defaultButton(), mb->button(QMessageBox::Cancel));
            QVERIFY(repondreBoite(QStringLiteral("boiteConfirmation"), true));
        }
        // The checks below read what the flow leaves behind, so it has to be idle first. A
        // proposal left unanswered, or one that was not expected, would keep it busy and make this
        // fail after 15 seconds.
        QVERIFY(b.finir());

        const QList<outils::RequeteMaj> &req = b.monde.serveur.requetes();
        if (Cas(cas) == Cas::EntreeHttp) {
            QVERIFY(req.isEmpty()); // rien ne part vers une adresse non https
        } else {
            QCOMPARE(req.first().chemin, cheminManifeste.toUtf8());
            QCOMPARE(req.first().entetes.value("accept"), QByteArray("application/json"));
            QVERIFY(req.first().entetes.value("user-agent").startsWith("Cerulia/"));
        }

        if (issue == int(Issue::Installe)) {
            // One request for the manifest and one for the package, in that order; a repeated
            // download would show up here.
            QCOMPARE(req.size(), 2);
            QCOMPARE(req[1].entetes.value("accept"), QByteArray("application/octet-stream"));
            const QStringList ecrits = b.monde.ecrits();
            QCOMPARE(ecrits.size(), 1);
            const QString chemin = QDir(b.monde.dossierPaquets()).filePath(ecrits.first());
            const bool msi = Cas(cas) == Cas::PaquetWindowsInstaller;
            // The extension follows the content of the package and decides how it is started.
            QVERIFY(chemin.endsWith(msi ? QStringLiteral(".msi") : QStringLiteral(".exe")));
            // Un dossier neuf que seul l'utilisateur peut lire.
            const QFileInfo dossier(QFileInfo(chemin).absolutePath());
            // The mask keeps the read and execute bits of group and others. A folder with mode
            // 0700 gives nothing, whereas 0755 would leave all four bits and fail.
            QCOMPARE(dossier.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther | QFile::ExeGroup),
                     QFileDevice::Permissions());
            QCOMPARE(b.monde.lanceur.demarrages.size(), 1);
            const auto &d = b.monde.lanceur.demarrages.first();
            if (msi) {
                QCOMPARE(d.programme, QStringLiteral("msiexec.exe"));
                // An msi cannot be run by itself, so its path goes to msiexec as the second
                // argument. value(1) yields an empty string if the list is too short, which makes
                // the comparison fail cleanly instead of reading out of range.
                QCOMPARE(d.arguments.value(1), QDir::toNativeSeparators(chemin));
            } else {
                QCOMPARE(d.programme, QDir::toNativeSeparators(chemin));
                // The extra parentheses keep the comma inside the braces from being taken as a
                // separator between macro arguments.
                QCOMPARE(d.arguments, (QStringList{QStringLiteral("/P"), QStringLiteral("/R")}));
            }
            QCOMPARE(b.monde.lanceur.quitte, 1);
            QCOMPARE(b.monde.lanceur.redemarre, 0); // l'installateur relance, pas nous
            QVERIFY(b.diagnostics.isEmpty());
            // No waiting time is needed: once the flow is idle, a box it wanted to show is already
            // open.
            QVERIFY(!boiteOuverte(QStringLiteral("boiteMessage"), 0));
            return;
        }
        // Refus ou rien à faire : rien d'écrit, rien de démarré, pas de fin demandée.
        QVERIFY(b.monde.ecrits().isEmpty());
        QVERIFY(b.monde.lanceur.demarrages.isEmpty());
        QCOMPARE(b.monde.lanceur.quitte, 0);
        QDialog *message = boiteOuverte(QStringLiteral("boiteMessage"));
        QVERIFY(message);
        if (issue == int(Issue::AJour)) {
            QCOMPARE(texteBoite(message), QStringLiteral("Cerulia est à jour."));
            QVERIFY(b.diagnostics.isEmpty());
        } else {
            QCOMPARE(texteBoite(message),
                     QStringLiteral("Impossible de vérifier les mises à jour pour le moment. Réessayez plus tard."));
            // The user reads one general sentence whatever the cause; the precise reason goes to
            // the diagnostics, exactly once.
            QCOMPARE(b.diagnostics.size(), 1);
            // Only the prefix is fixed, since the rest depends on the scenario. The whole text is
            // printed if the comparison fails.
            QVERIFY2(b.diagnostics.first().startsWith(QStringLiteral("Mise à jour : vérification impossible. ")),
                     qPrintable(b.diagnostics.first()));
        }
        QVERIFY(repondreBoite(QStringLiteral("boiteMessage"), true));
    }

    // Au démarrage : rien n'est montré sinon la proposition ; l'échec ne laisse qu'un diagnostic.
    void silencieux_data()
    {
        // These rows all end before a proposal, either because there is nothing newer or because
        // the check fails. That is why the test can demand that no box of either kind is open.
        QTest::addColumn<int>("cas");
        QTest::newRow("204") << int(Cas::Aucune204);
        QTest::newRow("version égale") << int(Cas::VersionEgale);
        QTest::newRow("Linux seulement") << int(Cas::LinuxSeulement);
        QTest::newRow("autre clé") << int(Cas::AutreCle);
        QTest::newRow("statut 500") << int(Cas::ServeurErreur);
    }
    // Runs the same scenarios as a check at startup. The result has to be read from the
    // diagnostics alone, as nothing appears on screen.
    void silencieux()
    {
        QFETCH(int, cas);
        Banc b;
        preparer(b.monde, Cas(cas));
        b.refaireFlux();
        b.flux->controlerMiseAJour(&b.fenetre, true);
        QVERIFY(b.finir());
        QVERIFY(!boiteOuverte(QStringLiteral("boiteMessage"), 0));
        QVERIFY(!boiteOuverte(QStringLiteral("boiteConfirmation"), 0));
        // Having no update is a normal answer and leaves no trace; the remaining rows are failures
        // and leave one diagnostic each.
        const bool echec = Cas(cas) != Cas::Aucune204 && Cas(cas) != Cas::VersionEgale;
        QCOMPARE(b.diagnostics.size(), echec ? 1 : 0);
    }

    // Startup must not wait for the network. The call returns while the flow is still busy, and
    // the failed connection is reported later as a single diagnostic, without a box.
    void silencieuxSansServeurNeRetardeRien()
    {
        Banc b;
        ConfigurationMiseAJour c = b.monde.configuration();
        c.adresse = QUrl(QStringLiteral("https://127.0.0.1:1/pharmacie/latest.json")); // injoignable
        b.monde.creerService(c);
        b.refaireFlux();
        // L'appel rend la main aussitôt, avant toute réponse.
        QVERIFY(b.flux->controlerMiseAJour(&b.fenetre, true));
        // Nothing runs the event loop between the call and this line, so no reply can have been
        // handled yet.
        QVERIFY(b.flux->enCours());
        QVERIFY(b.finir());
        QVERIFY(!boiteOuverte(QStringLiteral("boiteMessage"), 0));
        QCOMPARE(b.diagnostics.size(), 1);
    }

    // Silent mode still shows the proposal, since it needs a decision. Cancelling ends the flow
    // without a download or a message, and the next check has to ask again.
    void propositionAuDemarrageEtAnnulation()
    {
        Banc b;
        preparer(b.monde, Cas::AvecNotes);
        b.refaireFlux();
        b.flux->controlerMiseAJour(&b.fenetre, true);
        QDialog *boite = boiteOuverte(QStringLiteral("boiteConfirmation"), 10000);
        QVERIFY(boite);
        tests::enregistrerCapture(boite, QStringLiteral("maj-confirmation"));
        // Entrée (une douchette) ne lance rien : le bouton par défaut est « Annuler ».
        QTest::keyClick(boite, Qt::Key_Return);
        QVERIFY(b.finir());
        // The manifest was the only request: the package is not fetched in advance while the
        // question is open.
        QCOMPARE(b.monde.serveur.requetes().size(), 1);
        QVERIFY(b.monde.ecrits().isEmpty());
        QVERIFY(b.monde.lanceur.demarrages.isEmpty());
        QVERIFY(!boiteOuverte(QStringLiteral("boiteMessage"), 0));
        // Rien n'est retenu : le contrôle suivant propose de nouveau.
        b.flux->controlerMiseAJour(&b.fenetre, true);
        QVERIFY(repondreBoite(QStringLiteral("boiteConfirmation"), false));
        QVERIFY(b.finir());
    }

    // Tries to start a second check at two moments, during verification and during download. Each
    // attempt must return false without disturbing the running flow, which then finishes with one
    // file and one start.
    void unSeulFluxALaFois()
    {
        Banc b;
        preparer(b.monde, Cas::AvecNotes);
        // Publishes the same bytes again, so the signature in the manifest still matches; only the
        // pace of the reply changes.
        b.monde.publierPaquet(paquetExe(), 20000, 30); // téléchargement lent
        b.refaireFlux();
        // Attached after the flow has been rebuilt, because a spy on the previous object would see
        // nothing.
        QSignalSpy etats(b.flux.get(), &FluxMiseAJour::enCoursChange);
        QVERIFY(b.flux->controlerMiseAJour(&b.fenetre, true));
        QVERIFY(!b.flux->controlerMiseAJour(&b.fenetre, false)); // pendant la vérification
        QVERIFY(repondreBoite(QStringLiteral("boiteConfirmation"), true));
        // The second request is the package, so its arrival proves that the download has begun.
        QVERIFY(QTest::qWaitFor([&] { return b.monde.serveur.requetes().size() == 2; }, 10000));
        QVERIFY(!b.flux->controlerMiseAJour(&b.fenetre, false)); // pendant le téléchargement
        QVERIFY(b.finir());
        QCOMPARE(b.monde.serveur.requetes().size(), 2);
        QCOMPARE(b.monde.lanceur.demarrages.size(), 1);
        QCOMPARE(b.monde.ecrits().size(), 1);
        QCOMPARE(etats.size(), 2); // vrai puis faux, une seule fois
    }

    // Accepts the update, waits for real progress and then presses the cancel button. The partial
    // download must disappear, and cancelling must not be treated as a failure.
    void annulerLeTelechargement()
    {
        Banc b;
        preparer(b.monde, Cas::AvecNotes);
        b.monde.publierPaquet(paquetExe(), 5000, 40);
        b.refaireFlux();
        b.flux->controlerMiseAJour(&b.fenetre, false);
        QVERIFY(repondreBoite(QStringLiteral("boiteConfirmation"), true));
        QProgressDialog *progression = nullptr;
        // The dialog is looked up on every attempt because it does not exist until the download
        // starts. Waiting for a value above 0 makes sure that some data has arrived, so the
        // cancellation hits a transfer in progress.
        QVERIFY(QTest::qWaitFor([&] {
            progression = b.fenetre.findChild<QProgressDialog *>(QStringLiteral("progressionMiseAJour"));
            return progression && progression->isVisible() && progression->value() > 0;
        }, 10000));
        QCOMPARE(progression->labelText(), QStringLiteral("Téléchargement de la mise à jour…"));
        tests::enregistrerCapture(progression, QStringLiteral("maj-progression"));
        auto *annuler = progression->findChild<QPushButton *>();
        QVERIFY(annuler);
        QCOMPARE(annuler->text(), QStringLiteral("Annuler"));
        annuler->click();
        QVERIFY(b.finir());
        QVERIFY(b.monde.ecrits().isEmpty());
        QVERIFY(b.monde.lanceur.demarrages.isEmpty());
        QCOMPARE(b.monde.lanceur.quitte, 0);
        QVERIFY(!boiteOuverte(QStringLiteral("boiteMessage"), 0)); // l'utilisateur a choisi
        // A cancellation is the user's own choice, so no diagnostic is recorded either.
        QVERIFY(b.diagnostics.isEmpty());
    }

    // Le diagnostic nomme la vraie panne : un paquet coupé en route est une panne du réseau,
    // même après un statut 200 ; un statut d'erreur est nommé comme tel.
    void diagnosticNommeLaPanne_data()
    {
        // The expected texts are prefixes: the first word names the stage, manifest or download,
        // and what follows names the kind of failure.
        QTest::addColumn<int>("cas");
        QTest::addColumn<QString>("attendu");
        QTest::newRow("téléchargement coupé") << int(Cas::PaquetCoupe) << QStringLiteral("téléchargement : échec du réseau");
        QTest::newRow("serveur injoignable") << int(Cas::ServeurInjoignable) << QStringLiteral("manifeste : échec du réseau");
        QTest::newRow("manifeste 500") << int(Cas::ServeurErreur) << QStringLiteral("manifeste : statut HTTP 500");
        QTest::newRow("paquet 404") << int(Cas::PaquetIntrouvable) << QStringLiteral("téléchargement : statut HTTP 404");
    }
    // Calls the service without the flow, because the flow hides the cause behind its general
    // message. Both stages run in one try block, and the prefix of the exception text shows which
    // of them failed. If nothing throws, the text stays empty and the prefix check fails.
    void diagnosticNommeLaPanne()
    {
        QFETCH(int, cas);
        QFETCH(QString, attendu);
        MondeMaj m;
        preparer(m, Cas(cas));
        QString erreur;
        try {
            const auto d = tests::attendre(m.service->verifierMiseAJour());
            QVERIFY(d);
            tests::attendre(m.service->installerMiseAJour(d->poignee));
        } catch (const std::exception &e) {
            erreur = QString::fromUtf8(e.what());
        }
        QVERIFY2(erreur.startsWith(attendu), qPrintable(erreur));
        // In the truncated case a status 200 was received before the connection broke. Naming that
        // status would point the reader to the wrong cause.
        if (attendu.contains(QStringLiteral("réseau")))
            QVERIFY2(!erreur.contains(QStringLiteral("statut HTTP")), qPrintable(erreur));
        QVERIFY(m.ecrits().isEmpty());
        QVERIFY(m.lanceur.demarrages.isEmpty());
    }

    // Hors Windows, une version plus récente est annoncée, jamais proposée à l'installation :
    // au démarrage une fois par version, à chaque « Vérifier » ; rien n'est téléchargé.
    void horsWindowsAvisUneFoisParVersion()
    {
        Banc b;
        ConfigurationMiseAJour c = b.monde.configuration();
        // Turns off installation by configuration, so this behaviour can be tested on whichever
        // system runs the tests.
        c.installationPossible = false;
        b.monde.creerService(c);
        b.refaireFlux();
        const QByteArray exe = paquetExe();
        b.monde.publierPaquet(exe);
        b.monde.publierManifeste(b.monde.manifesteSigne(exe));
        // Performs one start and returns the text of the notice, or a distinct text for each way
        // it can go wrong. QVERIFY cannot be used here because it returns without a value; the
        // comparison made by the caller reports the problem instead.
        const auto avis = [&](bool silencieux) -> QString {
            b.refaireFlux(); // un nouveau démarrage, mêmes réglages
            if (!b.flux->controlerMiseAJour(&b.fenetre, silencieux))
                return QStringLiteral("flux refusé");
            QDialog *boite = boiteOuverte(QStringLiteral("boiteMessage"), 10000);
            if (!boite)
                return {};
            const QString texte = texteBoite(boite);
            tests::enregistrerCapture(boite, QStringLiteral("maj-avis-hors-windows"));
            if (b.flux->enCours() != true) // le flux dure tant que l'avis est ouvert
                return QStringLiteral("flux fini avant l’avis");
            repondreBoite(QStringLiteral("boiteMessage"), true);
            return texte;
        };

        const QString premier = avis(true);
        QCOMPARE(premier, QStringLiteral("La version 0.2.1 de Cerulia est disponible (version installée : 0.2.0).\n\n"
                                         "Corrections <b>diverses</b>.\n\n"
                                         "Pour l’installer, passez par le gestionnaire de paquets de votre système "
                                         "(paquet « cerulia »)."));
        QVERIFY(b.finir());
        // The announced version is stored in the settings, which outlive the flow; the next silent
        // start compares against it.
        QCOMPARE(b.parametres.lire(QString::fromLatin1(cleVersionAnnoncee)), std::optional<QString>(QStringLiteral("0.2.1")));

        // Démarrage suivant : vérifié, rien montré.
        b.refaireFlux();
        QVERIFY(b.flux->controlerMiseAJour(&b.fenetre, true));
        QVERIFY(b.finir());
        QVERIFY(!boiteOuverte(QStringLiteral("boiteMessage"), 0));
        // The server was asked again, so the silence comes from the stored version and not from a
        // skipped check.
        QCOMPARE(b.monde.serveur.requetes().size(), 2);

        // « Vérifier » répond toujours ; une version nouvelle est annoncée au démarrage.
        QCOMPARE(avis(false), premier);
        QVERIFY(b.finir());
        // 0.2.2 differs from the stored 0.2.1, so even a silent start has to speak again.
        b.monde.publierManifeste(b.monde.manifesteSigne(exe, QStringLiteral("0.2.2"), QStringLiteral("0.2.2")));
        QVERIFY(avis(true).startsWith(QStringLiteral("La version 0.2.2 de Cerulia est disponible")));
        QVERIFY(b.finir());
        QVERIFY(!boiteOuverte(QStringLiteral("boiteConfirmation"), 0));

        // Rien téléchargé, écrit ni démarré ; même un appel direct ne télécharge pas.
        const auto d = tests::attendre(b.monde.service->verifierMiseAJour());
        QVERIFY(d && !d->installable);
        // The handle is genuine, yet the service itself refuses it. The rule therefore holds even
        // if a caller overlooks the installable flag.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, tests::attendre(b.monde.service->installerMiseAJour(d->poignee)));
        for (const outils::RequeteMaj &r : b.monde.serveur.requetes())
            QCOMPARE(r.chemin, cheminManifeste.toUtf8());
        // First notice, silent start, requested check, notice for 0.2.2 and the direct call make 5
        // manifest requests.
        QCOMPARE(b.monde.serveur.requetes().size(), 5);
        QVERIFY(b.monde.ecrits().isEmpty());
        QVERIFY(b.monde.lanceur.demarrages.isEmpty());
        QCOMPARE(b.monde.lanceur.quitte, 0);
        QVERIFY(b.diagnostics.isEmpty());
    }

    // La description tenue par l'hôte : version, version courante, date, notes, manifeste brut.
    void description()
    {
        MondeMaj m;
        preparer(m, Cas::AvecNotes);
        const std::optional<MiseAJourDisponible> d = tests::attendre(m.service->verifierMiseAJour());
        QVERIFY(d);
        QCOMPARE(d->version, QStringLiteral("0.2.1"));
        QCOMPARE(d->currentVersion, QStringLiteral("0.2.0"));
        QCOMPARE(d->date, std::optional<QString>(QStringLiteral("2026-12-01T10:00:00Z")));
        QCOMPARE(d->body, std::optional<QString>(QStringLiteral("Corrections <b>diverses</b>.")));
        QVERIFY(d->rawJson.contains("\"platforms\""));
        // The handle is what installerMiseAJour takes to designate this update, so a found update
        // must have a positive one.
        QVERIFY(d->poignee > 0);
    }

    // L'installateur NSIS construit par makensis depuis un dossier préparé (le programme
    // d'essai fait par MinGW) commence par « MZ », et le flux l'accepte une fois signé.
    void installateurNsis()
    {
        const QString makensis = QStringLiteral(CERULIA_MAKENSIS);
        // CMake stores a value ending in NOTFOUND when it cannot find a program. The test then
        // fails with a clear text instead of trying to run that value.
        QVERIFY2(!makensis.isEmpty() && !makensis.endsWith(QStringLiteral("NOTFOUND")),
                 "makensis absent (paquet nsis)");
        QTemporaryDir d;
        const QString prepare = d.filePath(QStringLiteral("prepare"));
        QVERIFY(QDir().mkpath(prepare));
        // The copies take the names written in the list below; a different name would leave the
        // script looking for a file that does not exist.
        QVERIFY(QFile::copy(QStringLiteral(CERULIA_EXE_ESSAI), prepare + QStringLiteral("/cerulia.exe")));
        QVERIFY(QFile::copy(QStringLiteral(CERULIA_ICO), prepare + QStringLiteral("/cerulia.ico")));
        // Les fichiers de l'installateur viennent du manifeste de l'arbre préparé.
        QFile manifeste(d.filePath(QStringLiteral("manifeste.txt")));
        QVERIFY(manifeste.open(QIODevice::WriteOnly));
        manifeste.write("cerulia.exe\ncerulia.ico\n");
        // Closing flushes the buffer; the CMake script runs as another process and could otherwise
        // read an empty list.
        manifeste.close();
        // The definitions must come before -P, since CMake only passes to a script those that
        // precede it. The generated files land in the temporary folder, which makensis then
        // receives as FICHIERS.
        executer(QStringLiteral(CERULIA_CMAKE), {QStringLiteral("-DMANIFESTE=") + manifeste.fileName(),
                                                 QStringLiteral("-DSORTIE=") + d.path(), QStringLiteral("-P"),
                                                 QStringLiteral(CERULIA_FICHIERS_NSIS)});
        const QString sortie = d.filePath(QStringLiteral("cerulia-0.2.1-setup.exe"));
        executer(makensis, {QStringLiteral("-V2"), QStringLiteral("-DVERSION=0.2.1"), QStringLiteral("-DSOURCE=") + prepare,
                            QStringLiteral("-DFICHIERS=") + d.path(), QStringLiteral("-DSORTIE=") + sortie,
                            QStringLiteral(CERULIA_NSI)});
        QFile f(sortie);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray installateur = f.readAll();
        QVERIFY(installateur.startsWith("MZ"));
        // Guards against an installer that has a valid start but practically no content.
        QVERIFY(installateur.size() > 10000);

        MondeMaj m;
        m.publierPaquet(installateur);
        m.publierManifeste(m.manifesteSigne(installateur));
        const auto description = tests::attendre(m.service->verifierMiseAJour());
        QVERIFY(description);
        tests::attendre(m.service->installerMiseAJour(description->poignee));
        QCOMPARE(m.lanceur.demarrages.size(), 1);
        // The file must still exist after the flow has finished, because the installer runs from
        // it. Reading it back shows that the downloaded bytes were written unchanged.
        QFile ecrit(m.lanceur.demarrages.first().programme);
        QVERIFY(ecrit.open(QIODevice::ReadOnly));
        QCOMPARE(ecrit.readAll(), installateur);
        QCOMPARE(m.lanceur.quitte, 1);
    }
};

// Creates the QApplication that the widgets need. The moc output is included below because the
// class with Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(TestMiseAJour)
#include "test_mise_a_jour.moc"
