// Écran de connexion et d'inscription : connexion qui mène au tableau de bord, échecs et
// leurs messages, contrôles et corps de l'inscription, mot de passe partagé, état neuf.
#include "banc_cadre.h"

#include "core/transport/adresse_serveur.h"
#include "core/transport/jetons.h"
#include "ui/map/carte_tuiles.h"
#include "ui/map/selecteur_position.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace cerulia;
using namespace cerulia::tests;

namespace {

// Looks up widgets afresh through the current page on each call, so the helpers keep working after
// a logout or a restart has rebuilt the page. A widget pointer obtained earlier should not be kept
// across such a rebuild.
struct BancConnexion : BancCadre
{
    void demarrerDeconnecte() { demarrer(); }
    PageConnexion *page() { return connexion(); }
    // Champ reconnu par son texte indicatif, dans le mode affiché.
    QLineEdit *champ(const QString &indication)
    {
        // findChildren also returns hidden widgets, so the visibility test is what limits the
        // search to the mode on screen. It is false as well when a parent is hidden, hence the
        // page must be shown before a lookup can succeed.
        for (QLineEdit *c : page()->findChildren<QLineEdit *>())
            if (c->placeholderText() == indication && c->isVisible())
                return c;
        // Null means "not on screen", which tests use directly as an assertion of absence. Code
        // that dereferences the result must have the right mode displayed first.
        return nullptr;
    }
    QPushButton *bouton(const QString &texte)
    {
        // The match is on the exact caption, and captions change: a submit button reads "…" while
        // busy and the address toggle swaps its arrow. Tests that need a button in those moments
        // find it by object name instead.
        for (QPushButton *b : page()->findChildren<QPushButton *>())
            if (b->text() == texte && b->isVisible())
                return b;
        return nullptr;
    }
    // Unlike the two lookups above, this one ignores visibility, so a test can hold a hidden label
    // and assert that it is hidden.
    QLabel *libelle(const char *nom) { return page()->findChild<QLabel *>(QString::fromLatin1(nom)); }
    void saisir(const QString &indication, const QString &texte)
    {
        QLineEdit *c = champ(indication);
        // On failure the macro returns from this helper only: the test is marked failed, but the
        // calling slot goes on with its next statement.
        QVERIFY2(c, qPrintable(indication));
        // Typing inserts at the cursor, so the old content has to go first. Tests that want to
        // extend a value, such as the prefilled phone prefix, call keyClicks themselves.
        c->clear();
        QTest::keyClicks(c, texte);
    }
    QJsonObject corpsInscription()
    {
        // Takes the latest registration received. With no request yet the result is an empty
        // object, which lets a caller poll on isEmpty() until the body arrives.
        const auto recues = monde.serveur.requetes("POST", QStringLiteral("/api/auth/register"));
        return recues.isEmpty() ? QJsonObject() : QJsonDocument::fromJson(recues.last().corps).object();
    }
    void remplirInscription()
    {
        // The mode switch comes first because the registration fields cannot be found by champ()
        // while the login form is displayed.
        cliquer(bouton(QStringLiteral("Créer une pharmacie")));
        // The outer blanks are deliberate: the request must carry "Mariama Bah", while the field
        // itself keeps what was typed.
        saisir(QStringLiteral("Nom du responsable"), QStringLiteral("  Mariama Bah  "));
        saisir(QStringLiteral("Nom de la pharmacie"), QStringLiteral(" Pharmacie de Taouyah "));
        // Eight characters with an inner space: long enough for the minimum of six, and able to
        // show that the password travels unchanged.
        saisir(QStringLiteral("Mot de passe (min. 6)"), QStringLiteral("secret 1"));
    }
};

// Works on its own copy of the reply and returns it delayed, which leaves the test time to observe
// the busy page before the answer lands.
ReponseScriptee lente(ReponseScriptee r, int delaiMs)
{
    r.delaiMs = delaiMs;
    return r;
}

} // namespace

// Each slot builds its own BancConnexion, so no page, token or scripted answer passes from one
// case to the next. Slots ending in _data supply the rows for the slot of the same name.
class TestConnexionPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void ecranDeDepart()
    {
        BancConnexion b;
        b.demarrerDeconnecte();
        QVERIFY(b.page());
        QVERIFY(!b.cadre());
        QCOMPARE(b.routeur().chemin(), QStringLiteral("/login"));
        QCOMPARE(b.page()->mode(), PageConnexion::Mode::Connexion);
        QVERIFY(b.champ(QStringLiteral("Téléphone ou email")));
        QCOMPARE(b.champ(QStringLiteral("Mot de passe"))->echoMode(), QLineEdit::Password);
        // Absence from the screen is what gets checked here, since champ() skips hidden fields.
        QVERIFY(!b.champ(QStringLiteral("Nom du responsable")));
        QVERIFY(b.bouton(QStringLiteral("▸ Adresse du serveur")));
        QVERIFY(!b.page()->panneauAdresse());
        QCOMPARE(b.libelle("titreConnexion")->text(), QStringLiteral("Cerulia"));
        QCOMPARE(b.libelle("sousTitreConnexion")->text(), QStringLiteral("Gestion de pharmacie · by Orvalis"));
        b.capture(QStringLiteral("connexion"));
    }

    void connexionMeneAuTableauDeBord()
    {
        BancConnexion b;
        // The hook sees each request first: a returned reply is the scripted answer, and
        // std::nullopt scripts nothing for that request. It is installed before the start so that
        // no request can precede it.
        b.monde.avant = [](const RequeteRecue &r) -> std::optional<ReponseScriptee> {
            // The 300 ms delay keeps the login pending while the busy-state checks below run; with
            // an immediate answer they would race against the change of screen.
            if (r.chemin == QLatin1String("/api/auth/login"))
                return lente(MondeTest::connexion(QStringLiteral("admin1")), 300);
            return std::nullopt;
        };
        b.demarrerDeconnecte();
        // Both values are typed with outer blanks to show the difference in treatment: the
        // identifier is sent trimmed as "+224620000000", the password is sent as " mot passe "
        // with its blanks.
        b.saisir(QStringLiteral("Téléphone ou email"), QStringLiteral("  +224620000000 "));
        b.saisir(QStringLiteral("Mot de passe"), QStringLiteral(" mot passe "));
        // Return in the password field submits the form, so no button is clicked in this case.
        QTest::keyClick(b.champ(QStringLiteral("Mot de passe")), Qt::Key_Return);
        // Occupé : un clic, une requête.
        QPushButton *seConnecter = b.page()->findChild<QPushButton *>(QStringLiteral("boutonSeConnecter"));
        // Checked without waiting: the page has to become busy during the key press itself, before
        // control returns to the event loop.
        QCOMPARE(seConnecter->text(), QStringLiteral("…"));
        QVERIFY(!seConnecter->isEnabled());
        QVERIFY(!b.page()->findChild<QPushButton *>(QStringLiteral("boutonCreerPharmacie"))->isEnabled());
        // A second Return during the pending request must do nothing. The proof comes later, when
        // the server is found to have received a single login.
        QTest::keyClick(b.champ(QStringLiteral("Mot de passe")), Qt::Key_Return);

        // Spins the event loop until the frame exists. The checks after it need no wait of their
        // own, because route, history and token must be settled by then.
        QTRY_VERIFY(b.cadre());
        QCOMPARE(b.routeur().chemin(), QStringLiteral("/"));
        // The login route must have left the history, otherwise a step back from the dashboard
        // could return to it.
        QVERIFY(!b.routeur().historique().contains(QStringLiteral("/login")));
        QCOMPARE(b.cadre()->entreesActives(), QStringList{QStringLiteral("Tableau de bord")});
        const auto envois = b.monde.serveur.requetes("POST", QStringLiteral("/api/auth/login"));
        QCOMPARE(envois.size(), 1);
        const QJsonObject corps = QJsonDocument::fromJson(envois.first().corps).object();
        QCOMPARE(corps.value(QStringLiteral("identifiant")).toString(), QStringLiteral("+224620000000"));
        QCOMPARE(corps.value(QStringLiteral("password")).toString(), QStringLiteral(" mot passe "));
        QCOMPARE(b.coeur().jetons().access(), QStringLiteral("a-admin1"));
    }

    void echecsDeConnexion_data()
    {
        QTest::addColumn<QString>("identifiant");
        // The status also steers the setup: 200 installs no scripted reply, 0 stops the server,
        // and other values are sent back with the row's body.
        QTest::addColumn<int>("status"); // 0 : serveur arrêté
        QTest::addColumn<QByteArray>("corps");
        QTest::addColumn<QString>("message");
        QTest::newRow("refus du serveur") << "admin1" << 401 << QByteArray(R"({"message":"Identifiants invalides."})")
                                          << "Identifiants invalides.";
        // A message given as an array is shown as one text, its entries joined by a line break.
        QTest::newRow("message sur deux lignes") << "admin1" << 400
                                                 << QByteArray(R"({"message":["Téléphone requis","Mot de passe requis"]})")
                                                 << "Téléphone requis\nMot de passe requis";
        // With an empty body there is no message to extract, so the page falls back on its own
        // generic text.
        QTest::newRow("refus sans message") << "admin1" << 500 << QByteArray() << "Erreur serveur.";
        // The login itself is answered normally here; it is the account's role that makes the page
        // refuse it. The body column is not used for this row.
        QTest::newRow("autre rôle") << "patient7" << 200 << QByteArray() << "Ce compte n’est pas un administrateur de pharmacie.";
        QTest::newRow("serveur injoignable") << "admin1" << 0 << QByteArray()
                                             << "Connexion impossible : le serveur est injoignable.";
    }

    void echecsDeConnexion()
    {
        QFETCH(QString, identifiant);
        QFETCH(int, status);
        QFETCH(QByteArray, corps);
        QFETCH(QString, message);
        BancConnexion b;
        // Status 0 installs the hook too, without effect, because the stopped server receives no
        // request.
        if (status != 200) {
            // Captured by value, so the reply does not depend on the lifetime of the fetched
            // locals.
            b.monde.avant = [status, corps](const RequeteRecue &r) -> std::optional<ReponseScriptee> {
                if (r.chemin == QLatin1String("/api/auth/login"))
                    return corps.isEmpty() ? ReponseScriptee::vide(status) : ReponseScriptee::json(status, corps);
                return std::nullopt;
            };
        }
        b.demarrerDeconnecte();
        // Stopped after the start and before the click, so the page comes up normally and only the
        // login attempt meets a closed port.
        if (status == 0)
            b.monde.serveur.arreter();
        b.saisir(QStringLiteral("Téléphone ou email"), identifiant);
        b.saisir(QStringLiteral("Mot de passe"), QStringLiteral("secret"));
        b.cliquer(b.bouton(QStringLiteral("Se connecter")));
        // This wait is meaningful because the click marks the page busy at once; if that happened
        // later, the condition would already hold before the request was made.
        QTRY_VERIFY(!b.page()->occupee());
        QCOMPARE(b.libelle("messageErreur")->text(), message);
        QVERIFY(b.libelle("messageErreur")->isVisible());
        // Rien n'a changé : pas de jeton, pas de cadre, les champs intacts.
        QVERIFY(!b.coeur().jetons().access());
        QVERIFY(!b.cadre());
        QCOMPARE(b.champ(QStringLiteral("Téléphone ou email"))->text(), identifiant);
        // Only the stopped-server row continues, to show that the address panel remains reachable
        // after the failure.
        if (status != 0)
            return;
        // Serveur injoignable : on peut aller changer d'adresse.
        b.cliquer(b.bouton(QStringLiteral("▸ Adresse du serveur")));
        QVERIFY(b.page()->panneauAdresse());
        QVERIFY(b.page()->panneauAdresse()->isVisible());
        // The arrow is part of the caption, so the same toggle must be looked up under its new
        // text once the panel is open.
        QVERIFY(b.bouton(QStringLiteral("▾ Adresse du serveur")));
        b.capture(QStringLiteral("connexion-injoignable"));
    }

    void controlesDeLInscription_data()
    {
        QTest::addColumn<QString>("responsable");
        QTest::addColumn<QString>("pharmacie");
        QTest::addColumn<QString>("motDePasse");
        QTest::addColumn<QString>("message"); // vide : la demande part
        const QString noms = QStringLiteral("Renseignez le nom du responsable et de la pharmacie.");
        // Two letters are too few for the manager, whereas "Alpha" passes in the rows below. Both
        // name checks share one message.
        QTest::newRow("responsable de deux lettres") << "Al" << "Pharmacie" << "secret1" << noms;
        // Six characters as typed but two once trimmed: counting the raw text would let this row
        // through.
        QTest::newRow("blancs retirés avant de compter") << "  Al  " << "Pharmacie" << "secret1" << noms;
        // " P " is three characters raw and one trimmed. The next row shows that two, "Ph", are
        // enough for a pharmacy name.
        QTest::newRow("pharmacie d'une lettre") << "Alpha" << " P " << "secret1" << noms;
        // One character below the limit. Getting the password message also proves that both names
        // were accepted.
        QTest::newRow("cinq caractères") << "Alpha" << "Ph" << "12345" << "Mot de passe : au moins 6 caractères.";
        // The password is counted as typed: trimming would leave 0 characters and refuse it, while
        // 6 raw characters meet the minimum.
        QTest::newRow("six espaces passent") << "Alpha" << "Ph" << "      " << "";
    }

    void controlesDeLInscription()
    {
        QFETCH(QString, responsable);
        QFETCH(QString, pharmacie);
        QFETCH(QString, motDePasse);
        QFETCH(QString, message);
        BancConnexion b;
        b.demarrerDeconnecte();
        b.cliquer(b.bouton(QStringLiteral("Créer une pharmacie")));
        b.saisir(QStringLiteral("Nom du responsable"), responsable);
        b.saisir(QStringLiteral("Nom de la pharmacie"), pharmacie);
        b.saisir(QStringLiteral("Mot de passe (min. 6)"), motDePasse);
        b.cliquer(b.bouton(QStringLiteral("Créer la pharmacie")));
        if (!message.isEmpty()) {
            // Read straight after the click, since these refusals are decided locally with no
            // exchange to wait for.
            QCOMPARE(b.libelle("messageErreur")->text(), message);
            QVERIFY(coeurAuRepos(b.coeur())); // une inscription partie serait arrivée
            // The zero count only means something after the idle check above; taken right after
            // the click, it could miss a request still on its way.
            QCOMPARE(b.monde.serveur.nombre("POST", QStringLiteral("/api/auth/register")), 0);
            QCOMPARE(b.page()->mode(), PageConnexion::Mode::Inscription);
            return;
        }
        QTRY_COMPARE(b.monde.serveur.nombre("POST", QStringLiteral("/api/auth/register")), 1);
        // For the row of six spaces this confirms that the blanks reach the server and are not
        // merely accepted by the local check.
        QCOMPARE(b.corpsInscription().value(QStringLiteral("password")).toString(), motDePasse);
    }

    void inscriptionSansFacultatifsPuisConnexion()
    {
        BancConnexion b;
        b.monde.avant = [](const RequeteRecue &r) -> std::optional<ReponseScriptee> {
            if (r.chemin == QLatin1String("/api/auth/register"))
                return lente(ReponseScriptee::json(201, R"({"id":"ph-9"})"), 300);
            return std::nullopt;
        };
        b.demarrerDeconnecte();
        b.remplirInscription();
        QCOMPARE(b.champ(QStringLiteral("Téléphone (+224…)"))->text(), QStringLiteral("+224"));
        // Typed after the prefilled prefix instead of through saisir(), which would clear it:
        // "+224" followed by " 620 11 22 33 " gives "+224 620 11 22 33 ", trailing blank included.
        QTest::keyClicks(b.champ(QStringLiteral("Téléphone (+224…)")), QStringLiteral(" 620 11 22 33 "));
        // Blanks alone must count as no email, so the key is expected to be absent from the body
        // rather than present and empty.
        b.saisir(QStringLiteral("Email (facultatif)"), QStringLiteral("   "));
        QVERIFY(b.page()->selecteur()->isVisible());
        QCOMPARE(b.page()->selecteur()->carte()->height(), 240);
        QCOMPARE(b.libelle("noteVerification")->text(),
                 QStringLiteral("Votre pharmacie sera vérifiée par l’équipe Orvalis avant activation."));
        b.capture(QStringLiteral("inscription"));
        b.cliquer(b.bouton(QStringLiteral("Créer la pharmacie")));
        QCOMPARE(b.page()->findChild<QPushButton *>(QStringLiteral("boutonCreerPharmacie"))->text(), QStringLiteral("…"));
        // The login button is hidden in this mode, so it is found by object name; it must be
        // disabled all the same while the registration is pending.
        QVERIFY(!b.page()->findChild<QPushButton *>(QStringLiteral("boutonSeConnecter"))->isEnabled());
        QTRY_VERIFY(!b.page()->occupee());

        const QJsonObject corps = b.corpsInscription();
        // QJsonObject returns its keys sorted, hence the alphabetical list. An exact comparison
        // also proves that email, adresse, latitude and longitude are left out when not filled in.
        // The outer parentheses keep the macro from splitting the list at its commas.
        QCOMPARE(QStringList(corps.keys()),
                 (QStringList{"nomComplet", "password", "pharmacieNom", "role", "telephone"}));
        // The phone is sent exactly as the field holds it, trailing blank included, whereas the
        // two names below are trimmed.
        QCOMPARE(corps.value(QStringLiteral("telephone")).toString(), QStringLiteral("+224 620 11 22 33 "));
        QCOMPARE(corps.value(QStringLiteral("nomComplet")).toString(), QStringLiteral("Mariama Bah"));
        QCOMPARE(corps.value(QStringLiteral("pharmacieNom")).toString(), QStringLiteral("Pharmacie de Taouyah"));
        QCOMPARE(corps.value(QStringLiteral("role")).toString(), QStringLiteral("ADMIN_PHARMACIE"));

        // Retour à « Connexion » : téléphone en identifiant, même mot de passe, message vert.
        QCOMPARE(b.page()->mode(), PageConnexion::Mode::Connexion);
        // The identifier is copied from the phone field with that same trailing blank, not rebuilt
        // from a normalised number.
        QCOMPARE(b.champ(QStringLiteral("Téléphone ou email"))->text(), QStringLiteral("+224 620 11 22 33 "));
        QCOMPARE(b.champ(QStringLiteral("Mot de passe"))->text(), QStringLiteral("secret 1"));
        QCOMPARE(b.libelle("messageSucces")->text(),
                 QStringLiteral("Pharmacie créée ! Connectez-vous avec votre téléphone et mot de passe."));
        QVERIFY(b.libelle("messageSucces")->isVisible());
        QVERIFY(!b.cadre());
        b.capture(QStringLiteral("inscription-reussie"));

        // Une connexion qui échoue garde le message vert et ajoute le rouge.
        b.monde.avant = [](const RequeteRecue &r) -> std::optional<ReponseScriptee> {
            if (r.chemin == QLatin1String("/api/auth/login"))
                return ReponseScriptee::json(403, R"({"message":"Compte en attente de vérification."})");
            return std::nullopt;
        };
        b.cliquer(b.bouton(QStringLiteral("Se connecter")));
        QTRY_COMPARE(b.libelle("messageErreur")->text(), QStringLiteral("Compte en attente de vérification."));
        QVERIFY(b.libelle("messageSucces")->isVisible());
    }

    void inscriptionAvecFacultatifs()
    {
        BancConnexion b;
        b.demarrerDeconnecte();
        b.remplirInscription();
        b.saisir(QStringLiteral("Email (facultatif)"), QStringLiteral("  contact@taouyah.gn "));
        b.saisir(QStringLiteral("Adresse (quartier, ville)"), QStringLiteral(" Taouyah, Ratoma "));
        // Le sélecteur rapporte une position ; elle remplace la précédente.
        b.page()->selecteur()->onChange(9.6, -13.6);
        b.page()->selecteur()->onChange(9.5, -13.7);
        QCOMPARE(b.page()->selecteur()->latitude(), 9.5);
        b.cliquer(b.bouton(QStringLiteral("Créer la pharmacie")));
        // Polls the server side: corpsInscription() stays empty until the registration has been
        // received.
        QTRY_VERIFY(!b.corpsInscription().isEmpty());
        const QJsonObject corps = b.corpsInscription();
        QCOMPARE(corps.value(QStringLiteral("email")).toString(), QStringLiteral("contact@taouyah.gn"));
        QCOMPARE(corps.value(QStringLiteral("adresse")).toString(), QStringLiteral("Taouyah, Ratoma"));
        QCOMPARE(corps.value(QStringLiteral("latitude")).toDouble(), 9.5);
        QCOMPARE(corps.value(QStringLiteral("longitude")).toDouble(), -13.7);
        // An untouched phone field is still sent, with just its prefix as value.
        QCOMPARE(corps.value(QStringLiteral("telephone")).toString(), QStringLiteral("+224"));
    }

    void inscriptionRefusee()
    {
        BancConnexion b;
        b.monde.avant = [](const RequeteRecue &r) -> std::optional<ReponseScriptee> {
            if (r.chemin == QLatin1String("/api/auth/register"))
                return ReponseScriptee::json(409, R"({"message":"Ce téléphone est déjà utilisé."})");
            return std::nullopt;
        };
        b.demarrerDeconnecte();
        b.remplirInscription();
        b.cliquer(b.bouton(QStringLiteral("Créer la pharmacie")));
        QTRY_COMPARE(b.libelle("messageErreur")->text(), QStringLiteral("Ce téléphone est déjà utilisé."));
        QCOMPARE(b.page()->mode(), PageConnexion::Mode::Inscription);
        // Trimming applies to the request and not to the field, so after a refusal the user finds
        // the text as typed, blanks included.
        QCOMPARE(b.champ(QStringLiteral("Nom du responsable"))->text(), QStringLiteral("  Mariama Bah  "));
        QVERIFY(!b.libelle("messageSucces")->isVisible());
    }

    // Le panneau d'adresse vu depuis l'écran de connexion : la carte reste en place quand
    // les messages arrivent, un serveur trouvé efface le « injoignable » rouge, et
    // l'enregistrement (qui recrée l'interface) garde l'identifiant et vide le mot de passe.
    void adresseDepuisLEcranDeConnexion()
    {
        BancConnexion b;
        b.monde.avant = [](const RequeteRecue &r) -> std::optional<ReponseScriptee> {
            // Only the login path is cut. The server itself stays up, which is what allows the
            // panel's connection test to succeed further down.
            if (r.chemin == QLatin1String("/api/auth/login"))
                return ReponseScriptee::fermeture();
            return std::nullopt;
        };
        b.demarrerDeconnecte();
        // Found by name and kept, because its caption changes while busy. The pointer serves until
        // the interface restarts; after that the button is looked up again.
        QPushButton *seConnecter = b.page()->findChild<QPushButton *>(QStringLiteral("boutonSeConnecter"));
        // La position une fois la disposition finie : les demandes de disposition en attente
        // sont traitées jusqu'à ce que rien ne bouge plus (sans attente fixe, sûre sous charge).
        const auto position = [&] {
            // Coordinates are relative to the page, so a move of the window itself does not count
            // as a shift.
            QPoint p = seConnecter->mapTo(b.page(), QPoint());
            // The bound keeps a layout that never settles from hanging the test; after 20 rounds
            // the last point is returned.
            for (int tour = 0; tour < 20; ++tour) {
                // Layout requests are delivered first, then the remaining events, which may post
                // new requests in turn. Two equal readings in a row end the loop.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                QCoreApplication::processEvents();
                const QPoint q = seConnecter->mapTo(b.page(), QPoint());
                if (q == p)
                    break;
                p = q;
            }
            return p;
        };
        // Reference taken before any message or panel appears; both later readings must equal it.
        const QPoint avant = position();
        b.saisir(QStringLiteral("Téléphone ou email"), QStringLiteral("+224620000001"));
        b.saisir(QStringLiteral("Mot de passe"), QStringLiteral("demo 1234"));
        b.cliquer(seConnecter);
        QTRY_VERIFY(!b.page()->occupee());
        QCOMPARE(b.libelle("messageErreur")->text(), QStringLiteral("Connexion impossible : le serveur est injoignable."));
        b.cliquer(b.bouton(QStringLiteral("▸ Adresse du serveur")));
        PanneauAdresseServeur *panneau = b.page()->panneauAdresse();
        QCOMPARE(position(), avant);

        b.cliquer(panneau->findChild<QPushButton *>(QStringLiteral("boutonTester")));
        QTRY_COMPARE(panneau->statut(), PanneauAdresseServeur::Statut::Ok);
        QCOMPARE(panneau->message(), QStringLiteral("Serveur joignable."));
        // A successful test from the panel must hide the page's earlier error, which no longer
        // holds.
        QVERIFY(!b.libelle("messageErreur")->isVisible());
        QCOMPARE(position(), avant);

        // Même serveur sous un autre nom : l'adresse change, l'interface redémarre.
        auto *champAdresse = panneau->findChild<QLineEdit *>(QStringLiteral("champAdresse"));
        // With the whole text selected, the first typed key replaces the old address.
        champAdresse->selectAll();
        QTest::keyClicks(champAdresse, QStringLiteral("http://localhost:%1/api").arg(b.monde.serveur.port()));
        // Read before the click, so that exactly one additional start can be recognised.
        const int demarrages = b.interface->demarrages();
        b.cliquer(panneau->findChild<QPushButton *>(QStringLiteral("boutonEnregistrerAdresse")));
        QTRY_COMPARE(b.interface->demarrages(), demarrages + 1);
        // The restart destroys the old page, so the panel and button pointers taken above are not
        // used from here on.
        QTRY_VERIFY(b.page());
        QCOMPARE(b.champ(QStringLiteral("Téléphone ou email"))->text(), QStringLiteral("+224620000001"));
        QCOMPARE(b.champ(QStringLiteral("Mot de passe"))->text(), QString());
        QVERIFY(!b.page()->panneauAdresse());
        QCOMPARE(b.coeur().adresse().adresseServeur(), QStringLiteral("http://localhost:%1/api").arg(b.monde.serveur.port()));
        QVERIFY(!b.libelle("messageErreur")->isVisible());

        // Gardé une seule fois : après une connexion puis une déconnexion, l'écran repart de zéro.
        b.monde.avant = nullptr;
        // Only the password is typed again: the identifier must have survived the restart for this
        // login to go through.
        b.saisir(QStringLiteral("Mot de passe"), QStringLiteral("demo 1234"));
        b.cliquer(b.bouton(QStringLiteral("Se connecter")));
        QTRY_VERIFY(b.cadre());
        b.session().logout();
        QTRY_VERIFY(b.page());
        QCOMPARE(b.champ(QStringLiteral("Téléphone ou email"))->text(), QString());
        QVERIFY(!b.page()->panneauAdresse());
    }

    // Les opérations qui attendent sur ce poste se voient avant la connexion.
    void attenteSurLEcranDeConnexion()
    {
        BancConnexion b;
        b.demarrerDeconnecte();
        QLabel *attente = b.libelle("attenteConnexion");
        // With nothing queued the notice is hidden, not shown with a count of zero.
        QVERIFY(!attente->isVisible());
        // Queued while the page is already open, so the label must follow the queue live, without
        // the page being rebuilt.
        b.enFile(QStringLiteral("Awa"));
        b.enFile(QStringLiteral("Moussa"));
        QVERIFY(attente->isVisible());
        QCOMPARE(attente->text(), QStringLiteral("2 opération(s) faite(s) hors ligne attendent sur ce poste : elles "
                                                 "partiront vers le serveur après la connexion."));
        b.capture(QStringLiteral("connexion-operations-en-attente"));
    }

    void changerDeModeGardeLesValeurs()
    {
        BancConnexion b;
        b.demarrerDeconnecte();
        b.saisir(QStringLiteral("Téléphone ou email"), QStringLiteral("awa@exemple.gn"));
        b.saisir(QStringLiteral("Mot de passe"), QStringLiteral("abc"));
        b.cliquer(b.bouton(QStringLiteral("Créer une pharmacie")));
        // The password is shared by the two modes even though each shows it under a different
        // placeholder.
        QCOMPARE(b.champ(QStringLiteral("Mot de passe (min. 6)"))->text(), QStringLiteral("abc"));
        // Both names are empty and "abc" is under six characters, so the form is refused locally
        // and the error shows at once.
        b.cliquer(b.bouton(QStringLiteral("Créer la pharmacie")));
        QVERIFY(b.libelle("messageErreur")->isVisible());
        // Appended without clearing: "abc" becomes "abcdef", and login mode must then show that
        // edit, proving that the sharing works in both directions.
        QTest::keyClicks(b.champ(QStringLiteral("Mot de passe (min. 6)")), QStringLiteral("def"));
        // "Connexion" is the mode switch, distinct from "Se connecter", which submits. Switching
        // must also clear the error left by the other form.
        b.cliquer(b.bouton(QStringLiteral("Connexion")));
        QVERIFY(!b.libelle("messageErreur")->isVisible());
        QCOMPARE(b.champ(QStringLiteral("Mot de passe"))->text(), QStringLiteral("abcdef"));
        QCOMPARE(b.champ(QStringLiteral("Téléphone ou email"))->text(), QStringLiteral("awa@exemple.gn"));
    }

    void etatNeufApresDeconnexion()
    {
        BancConnexion b;
        b.demarrerDeconnecte();
        b.saisir(QStringLiteral("Téléphone ou email"), QStringLiteral("admin1"));
        b.saisir(QStringLiteral("Mot de passe"), QStringLiteral("secret"));
        // Opened on purpose before the login, so that the page built after the logout has a panel
        // state to forget.
        b.cliquer(b.bouton(QStringLiteral("▸ Adresse du serveur")));
        b.cliquer(b.bouton(QStringLiteral("Se connecter")));
        QTRY_VERIFY(b.cadre());
        // Goes through the frame's own button, as a user would, rather than calling logout() on
        // the session.
        b.cliquer(b.cadre()->findChild<QPushButton *>(QStringLiteral("boutonDeconnexion")));
        QTRY_VERIFY(b.page());
        QCOMPARE(b.routeur().chemin(), QStringLiteral("/login"));
        QCOMPARE(b.page()->mode(), PageConnexion::Mode::Connexion);
        QCOMPARE(b.champ(QStringLiteral("Téléphone ou email"))->text(), QString());
        QCOMPARE(b.champ(QStringLiteral("Mot de passe"))->text(), QString());
        QVERIFY(!b.page()->panneauAdresse());
        b.cliquer(b.bouton(QStringLiteral("Créer une pharmacie")));
        // The reset covers the registration form too: its phone field is back to the bare prefix,
        // not empty.
        QCOMPARE(b.champ(QStringLiteral("Téléphone (+224…)"))->text(), QStringLiteral("+224"));
    }
};

// Creates a full QApplication, which the widgets require. The .moc include that follows is needed
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestConnexionPage)
#include "test_connexion_page.moc"
