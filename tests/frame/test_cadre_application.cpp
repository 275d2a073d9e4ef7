// Le cadre : bandeau de l'officine (nom, adresse, logo et ses échecs), navigation et
// entrée active, pages montées par le registre, déconnexion, barre épinglée, démarrage
// avec une session mémorisée.
#include "banc_cadre.h"

#include "core/api/api.h"
#include "core/api/politique_requetes.h"
#include "core/storage/base_locale.h"
#include "core/transport/connectivite.h"
#include "core/transport/jetons.h"
#include "ui/frame/bandeau_marque.h"
#include "ui/frame/barre_connectivite.h"
#include "ui/widgets/etiquette_elidee.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <QBuffer>
#include <QImage>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>

using namespace cerulia;
using namespace cerulia::tests;

namespace {

QByteArray imagePng(QSize taille, QColor couleur)
{
    QImage image(taille, QImage::Format_ARGB32);
    image.fill(couleur);
    QByteArray octets;
    // The buffer writes straight into octets through the pointer, so the bytes are there as soon
    // as save has run.
    QBuffer tampon(&octets);
    tampon.open(QIODevice::WriteOnly);
    image.save(&tampon, "PNG");
    return octets;
}

// Une page de test : son chemin et son paramètre dans un libellé, hauteur au choix.
QWidget *pageDeTest(const RouteResolue &route, int hauteur = 0)
{
    // The separator shows an absent parameter as well: "/ventes" gives "/ventes|", while
    // "/commandes/CMD-42" gives "/commandes/:id|CMD-42".
    auto *page = new QLabel(route.motif + QLatin1Char('|') + route.parametre);
    page->setObjectName(QStringLiteral("pageDeTest"));
    if (hauteur)
        page->setMinimumHeight(hauteur);
    return page;
}

// The bench of a user who is already logged in: the session is stored in the constructor, before
// demarrer reads it. The helpers go through cadre(), which is null before demarrer and on the
// login screen, so they may only be called while the frame is up. texte and montre also need the
// name to exist, as they use the result of findChild directly.
struct BancConnecte : BancCadre
{
    BancConnecte() { monde.sessionMemorisee(QStringLiteral("admin1")); }
    BandeauMarque *bandeau() { return cadre()->bandeau(); }
    QString texte(const char *nom) { return cadre()->findChild<QLabel *>(QString::fromLatin1(nom))->text(); }
    bool montre(const char *nom) { return cadre()->findChild<QWidget *>(QString::fromLatin1(nom))->isVisible(); }
    QPushButton *entree(const QString &libelle)
    {
        // All the entries carry the same object name, so the label tells them apart. No match
        // gives null, which cliquer reports as a test failure.
        for (QPushButton *b : cadre()->findChildren<QPushButton *>(QStringLiteral("entreeNavigation")))
            if (b->text() == libelle)
                return b;
        return nullptr;
    }
    void attendreBandeau()
    {
        // The spy only sees signals emitted after its creation. Call this right after demarrer or
        // a login, before the loading has ended; a second call for the same loading would run out
        // the 5 seconds and fail.
        QSignalSpy fini(bandeau(), &BandeauMarque::chargementTermine);
        QVERIFY(fini.wait(5000));
    }
};

} // namespace

// The tests share no state: those that need the interface build their own BancConnecte, so they
// can run alone or in any order. Pages put in registre and answers scripted through avant are set
// before demarrer, because the frame and its first requests start there. The slots ending in _data
// supply the rows of the test that bears the same name.
class TestCadreApplication : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void demarrageAvecSessionMemorisee()
    {
        BancConnecte b;
        b.demarrer();
        QVERIFY(b.cadre());
        QVERIFY(!b.connexion());
        QCOMPARE(b.routeur().chemin(), QStringLiteral("/"));
        QCOMPARE(b.cadre()->entreesActives(), QStringList{QStringLiteral("Tableau de bord")});
        // The stored session is enough to open the frame: no login request may have reached the
        // server.
        QCOMPARE(b.monde.serveur.nombre("POST", QStringLiteral("/api/auth/login")), 0);
    }

    void bandeauAvantPuisApresLaLecture()
    {
        BancConnecte b;
        b.monde.logo = imagePng(QSize(120, 60), Qt::red);
        // Only the pharmacy request is scripted here. For the others, nullopt leaves the answer to
        // monde, which serves the logo set above.
        b.monde.avant = [](const RequeteRecue &r) -> std::optional<ReponseScriptee> {
            if (r.chemin != QLatin1String("/api/pharmacies/me"))
                return std::nullopt;
            auto reponse = ReponseScriptee::json(
                200, R"({"id":"ph-1","nom":"<b>Pharmacie</b> du Port","adresse":"Boulbinet, Kaloum"})");
            // Holds the answer back so that the default name and the pill can be checked right
            // after demarrer. Without the delay, these checks would race with the reading.
            reponse.delaiMs = 300;
            return reponse;
        };
        b.demarrer();
        QCOMPARE(b.texte("nomOfficine"), QStringLiteral("Ma pharmacie"));
        QCOMPARE(b.texte("logoOfficine"), QStringLiteral("💊"));
        QVERIFY(!b.montre("adresseOfficine"));
        QCOMPARE(b.texte("marqueProduit"), QStringLiteral("Cerulia"));
        QCOMPARE(b.texte("marqueFabricant"), QStringLiteral("by Orvalis"));
        b.attendreBandeau();
        // Texte du serveur montré tel quel, jamais interprété.
        QCOMPARE(b.texte("nomOfficine"), QStringLiteral("<b>Pharmacie</b> du Port"));
        // text() returns the raw string whatever the format, so the comparison above would pass
        // even if the tags were rendered as bold. This check is the one that rules it out.
        QCOMPARE(b.cadre()->findChild<QLabel *>(QStringLiteral("nomOfficine"))->textFormat(), Qt::PlainText);
        QCOMPARE(b.texte("adresseOfficine"), QStringLiteral("Boulbinet, Kaloum"));
        QVERIFY(b.montre("adresseOfficine"));
        QVERIFY(b.bandeau()->logoAffiche());
        // Le logo est une simple image : sans jeton.
        const auto logos = b.monde.serveur.requetes("GET", QStringLiteral("/api/pharmacies/ph-1/logo"));
        // Exactly one request, so the one inspected for its headers is the one that brought the
        // displayed logo.
        QCOMPARE(logos.size(), 1);
        QVERIFY(!logos.first().aEntete("Authorization"));
        b.capture(QStringLiteral("cadre-logo"));
    }

    void logoRecadreSurFondBlanc()
    {
        // Une image large remplit le carré (recadrée au centre) ; une image transparente
        // laisse voir le blanc.
        const QImage large = [] {
            QImage i(200, 100, QImage::Format_ARGB32);
            i.fill(Qt::blue);
            return i;
        }();
        QImage carre = BandeauMarque::carreLogo(large, 1.0).toImage();
        QCOMPARE(carre.size(), QSize(coteLogo, coteLogo));
        QCOMPARE(carre.pixelColor(18, 18), QColor(Qt::blue));
        // This point near the top tells filling from fitting. Fitted whole into a 40 px square,
        // the 200 x 100 image would be 20 px high, with 10 px bands above and below, and this
        // pixel would not be blue.
        QCOMPARE(carre.pixelColor(18, 2), QColor(Qt::blue));
        QImage transparente(50, 50, QImage::Format_ARGB32);
        transparente.fill(Qt::transparent);
        carre = BandeauMarque::carreLogo(transparente, 1.0).toImage();
        // The source pixel has no colour of its own, so white can only come from the background
        // painted under it.
        QCOMPARE(carre.pixelColor(18, 18), QColor(Qt::white));
    }

    void bandeauSansAdresseNiLogo_data()
    {
        QTest::addColumn<QByteArray>("pharmacie"); // vide : la lecture échoue
        QTest::addColumn<QString>("nom");
        QTest::newRow("adresse absente") << QByteArray(R"({"id":"ph-1","nom":"Officine Kipé"})") << "Officine Kipé";
        QTest::newRow("adresse vide") << QByteArray(R"({"id":"ph-1","nom":"Officine Kipé","adresse":""})")
                                      << "Officine Kipé";
        QTest::newRow("lecture refusée") << QByteArray() << "Ma pharmacie";
    }

    void bandeauSansAdresseNiLogo()
    {
        QFETCH(QByteArray, pharmacie);
        BancConnecte b;
        b.monde.avant = [pharmacie](const RequeteRecue &r) -> std::optional<ReponseScriptee> {
            if (r.chemin != QLatin1String("/api/pharmacies/me"))
                return std::nullopt;
            // The empty value of the third row becomes a 403, which exercises the failed reading
            // with the same test body.
            return pharmacie.isEmpty() ? ReponseScriptee::json(403, R"({"message":"Interdit."})")
                                       : ReponseScriptee::json(200, pharmacie);
        };
        b.demarrer();
        // The end of loading is expected after a refusal as well as after an answer, so one wait
        // serves the three rows.
        b.attendreBandeau();
        QTEST(b.texte("nomOfficine"), "nom");
        QVERIFY(!b.montre("adresseOfficine"));
        // No logo was given to monde, so the pill must remain whether or not the pharmacy could be
        // read.
        QCOMPARE(b.texte("logoOfficine"), QStringLiteral("💊"));
        QVERIFY(!b.bandeau()->logoAffiche());
    }

    void logoEchoueResteJusquALaProchaineCreation()
    {
        BancConnecte b;
        b.demarrer();
        b.attendreBandeau();
        // monde has no logo yet, so the request made at start fails and the bandeau remembers it.
        QVERIFY(b.bandeau()->logoEchoue());
        QCOMPARE(b.texte("logoOfficine"), QStringLiteral("💊"));
        // Le logo revient sur le serveur : changer de page ne relit rien.
        b.monde.logo = imagePng(QSize(40, 40), Qt::green);
        b.cliquer(b.entree(QStringLiteral("Stock")));
        b.cliquer(b.entree(QStringLiteral("Tableau de bord")));
        // There is no condition to wait for when nothing should happen: the pause gives an
        // unwanted request time to reach the server before the counting.
        QTest::qWait(100);
        QCOMPARE(b.texte("logoOfficine"), QStringLiteral("💊"));
        // The single request is the failed one from the start; the two page changes added none.
        QCOMPARE(b.monde.serveur.nombre("GET", QStringLiteral("/api/pharmacies/ph-1/logo")), 1);
        QCOMPARE(b.monde.serveur.requetes("GET", QStringLiteral("/api/pharmacies/me")).size(), 2); // cadre + lecture d'avance
        // Nouvelle session : nouveau cadre, le logo est relu.
        b.cliquer(b.cadre()->findChild<QPushButton *>(QStringLiteral("boutonDeconnexion")));
        QTRY_VERIFY(b.connexion());
        attendre(b.session().login(QStringLiteral("admin1"), QStringLiteral("secret")));
        QTRY_VERIFY(b.cadre());
        // bandeau() now returns the one in the new frame, and it is this one's loading that must
        // be awaited before looking at the logo.
        b.attendreBandeau();
        QVERIFY(b.bandeau()->logoAffiche());
    }

    void navigationEtPagesDuRegistre()
    {
        BancConnecte b;
        // Two routes get a page and the tableau de bord gets none, so the same test covers both a
        // mounted page and an empty area.
        b.registre.enregistrer(QString::fromLatin1(motifs::ventes),
                               [](ServicesPages &, const RouteResolue &r, QWidget *) { return pageDeTest(r); });
        b.registre.enregistrer(QString::fromLatin1(motifs::commande),
                               [](ServicesPages &, const RouteResolue &r, QWidget *) { return pageDeTest(r); });
        b.demarrer();
        QVERIFY(!b.cadre()->page()); // route sans page : zone vide

        b.cliquer(b.entree(QStringLiteral("Ventes")));
        QCOMPARE(b.routeur().chemin(), QStringLiteral("/ventes"));
        QCOMPARE(b.cadre()->entreesActives(), QStringList{QStringLiteral("Ventes")});
        // QPointer becomes null when the page is destroyed, which the wait further down uses. A
        // plain pointer would dangle there.
        QPointer<QWidget> ventes = b.cadre()->page();
        QVERIFY(ventes);
        QCOMPARE(qobject_cast<QLabel *>(ventes.data())->text(), QStringLiteral("/ventes|"));
        QVERIFY(ventes->isVisible());
        // La même route garde sa page.
        b.cliquer(b.entree(QStringLiteral("Ventes")));
        // The same address proves that clicking the active entry did not rebuild the page, which
        // would have lost its state.
        QCOMPARE(b.cadre()->page(), ventes.data());

        // Une page en ouvre une autre par le routeur ; l'ancienne est détruite.
        b.routeur().naviguer(QStringLiteral("/commandes/CMD-42"));
        // The entry lights up for a path below its own: "/commandes/CMD-42" has no entry of its
        // own.
        QCOMPARE(b.cadre()->entreesActives(), QStringList{QStringLiteral("Commandes")});
        QCOMPARE(qobject_cast<QLabel *>(b.cadre()->page())->text(), QStringLiteral("/commandes/:id|CMD-42"));
        // Waits instead of checking at once, because a deferred deletion only takes place when the
        // event loop runs.
        QTRY_VERIFY(!ventes);

        // Un chemin inconnu est remplacé par le tableau de bord.
        b.routeur().naviguer(QStringLiteral("/nulle-part"));
        QCOMPARE(b.routeur().chemin(), QStringLiteral("/"));
        // The unknown path was replaced, not followed by a second step: the last place in the
        // history holds "/", so "/nulle-part" is not left on top.
        QCOMPARE(b.routeur().historique().last(), QStringLiteral("/"));
        QCOMPARE(b.cadre()->entreesActives(), QStringList{QStringLiteral("Tableau de bord")});
        QVERIFY(!b.cadre()->page());
    }

    // Une page lue du cache à la place du serveur dit l'âge de ses données, d'après l'heure
    // d'écriture de l'entrée ; une autre page, lue du serveur, ne le dit pas.
    void ageDesDonneesLuesDuCache()
    {
        BancConnecte b;
        // Makes a page builder for a given server path: the page starts its reading when it is
        // mounted, then shows only its route. The age label therefore depends on the reading
        // alone, not on what a real page would display.
        const auto lire = [](const QString &chemin) {
            return [chemin](ServicesPages &s, const RouteResolue &r, QWidget *) {
                // The path is a parameter, not a capture: a coroutine copies its parameters into
                // its own frame, while the captures vanish with this temporary lambda as soon as
                // the reading is suspended. The Api is passed by reference and must outlive the
                // reading.
                [](Api &api, QString c) -> QCoro::Task<void> {
                    // No one awaits this task, so a failed reading ends here; the page is shown
                    // either way.
                    try {
                        co_await api.politique().lireDonnees(c);
                    } catch (const std::exception &) {
                    }
                }(s.api, chemin);
                return pageDeTest(r);
            };
        };
        b.registre.enregistrer(QString::fromLatin1(motifs::ventes), lire(QStringLiteral("/officine/ventes")));
        b.registre.enregistrer(QString::fromLatin1(motifs::fournisseurs), lire(QStringLiteral("/officine/fournisseurs")));
        b.demarrer();
        auto *age = b.cadre()->findChild<QLabel *>(QStringLiteral("ageDonnees"));
        QVERIFY(age);
        QVERIFY(!age->isVisible());

        // Entrée écrite à 10:42 (heure locale) le 19 décembre.
        const QDateTime ecrite(QDate(2026, 12, 19), QTime(10, 42, 30));
        // The entry is placed as if an earlier reading had stored it. Its key joins the user and
        // the path, "admin1|/officine/ventes", and must match the path the page reads. The time is
        // stored in UTC and shown in local time, so 10:42:30 comes back as 10:42 in whatever time
        // zone the test runs.
        b.coeur().base().put(Magasin::Cache, QJsonObject{{"cle", "admin1|/officine/ventes"},
                                                         {"chemin", "/officine/ventes"},
                                                         {"data", QJsonArray()},
                                                         {"at", ecrite.toUTC().toString(Qt::ISODateWithMs)}});
        // Forced offline after the entry is written and before the click, so that the page finds
        // the cache instead of the server.
        b.coeur().connectivite().setForce(true);
        b.cliquer(b.entree(QStringLiteral("Ventes")));
        QTRY_VERIFY(age->isVisible());
        QCOMPARE(age->text(), QStringLiteral("Données du 19/12 à 10:42"));
        QCOMPARE(age->textFormat(), Qt::PlainText);
        b.capture(QStringLiteral("cadre-age-donnees"));

        // En ligne, la page suivante est lue du serveur : plus d'âge affiché.
        b.coeur().connectivite().setForce(false);
        // The return online is awaited before the click; otherwise the next page could still be
        // read as if offline.
        QTRY_VERIFY(!b.coeur().connectivite().horsLigne());
        b.cliquer(b.entree(QStringLiteral("Fournisseurs")));
        // Checked twice: at once, so that the age of the previous page does not linger on the new
        // one, and again when the request has reached the server.
        QVERIFY(!age->isVisible());
        QTRY_COMPARE(b.monde.serveur.nombre("GET", QStringLiteral("/api/officine/fournisseurs")), 1);
        QVERIFY(!age->isVisible());
    }

    void deconnexionSansConfirmation()
    {
        BancConnecte b;
        // Ce qui accompagne le cadre (la veille des commandes) naît avec lui et part avec lui.
        QPointer<QObject> accompagnateur;
        b.registre.accompagner([&accompagnateur](ServicesPages &, QWidget *cadre) {
            accompagnateur = new QObject;
            accompagnateur->setObjectName(QStringLiteral("accompagnateurDeTest"));
            Q_UNUSED(cadre);
            return accompagnateur.data();
        });
        b.demarrer();
        QVERIFY(accompagnateur);
        // The object was created without a parent: it is the frame that adopts it, which ties its
        // life to the frame's.
        QCOMPARE(accompagnateur->parent(), b.cadre());
        // Leaves the tableau de bord first; otherwise the last check could not tell a fresh
        // arrival from a return to the previous page.
        b.routeur().naviguer(QStringLiteral("/clients"));
        QPointer<CadreApplication> cadre = b.cadre();
        auto *bouton = cadre->findChild<QPushButton *>(QStringLiteral("boutonDeconnexion"));
        QCOMPARE(bouton->text(), QStringLiteral("Déconnexion"));
        b.cliquer(bouton);
        // Checked right after the click, without waiting: a confirmation step would leave the
        // session open here.
        QVERIFY(!b.session().isAuthed());
        QVERIFY(b.connexion());
        QCOMPARE(b.routeur().chemin(), QStringLiteral("/login"));
        QVERIFY(!b.coeur().jetons().access());
        // The frame itself may go a little later than the session. Once it is gone, its
        // accompagnateur must be gone too, with no further wait.
        QTRY_VERIFY(!cadre);
        QVERIFY(!accompagnateur); // plus de session : plus de veille
        // Reconnecté, on arrive au tableau de bord, pas sur la page d'avant.
        attendre(b.session().login(QStringLiteral("admin1"), QStringLiteral("secret")));
        QCOMPARE(b.routeur().chemin(), QStringLiteral("/"));
    }

    void seuleLaPageDefile()
    {
        BancConnecte b;
        b.registre.enregistrer(QString::fromLatin1(motifs::rapports),
                               [](ServicesPages &, const RouteResolue &r, QWidget *) { return pageDeTest(r, 3000); });
        b.demarrer();
        b.routeur().naviguer(QStringLiteral("/rapports"));
        QScrollArea *defilement = b.cadre()->defilement();
        QWidget *navigation = b.cadre()->barreNavigation();
        // In a window 820 px high, a 3000 px page leaves more than 2000 px to scroll. Waiting for
        // over 1000 shows that the layout is done, and that the 600 used below is within range.
        QTRY_VERIFY(defilement->verticalScrollBar()->maximum() > 1000);
        QCOMPARE(navigation->height(), 48);
        // These widgets have different parents, so their own pos() values cannot be compared; all
        // are brought to window coordinates.
        const auto position = [&](QWidget *w) { return w->mapTo(&b.fenetre, QPoint()); };
        const QPoint barre = position(b.cadre()->barre());
        const QPoint bandeau = position(b.bandeau());
        const QPoint nav = position(navigation);
        QVERIFY(nav.y() > bandeau.y() && bandeau.y() > barre.y());
        // La page commence sous la navigation et défile seule.
        QCOMPARE(position(defilement).y(), nav.y() + 48);
        defilement->verticalScrollBar()->setValue(600);
        QCOMPARE(position(b.cadre()->barre()), barre);
        QCOMPARE(position(b.bandeau()), bandeau);
        QCOMPARE(position(navigation), nav);
        QVERIFY(navigation->isVisible() && b.bandeau()->isVisible());
        // The page starts 24 px below the top of the scroll area, then moves up by the 600 px
        // scrolled. With the area at y = 200, it would be at 200 + 24 - 600 = -376.
        QCOMPARE(position(b.cadre()->page()).y(), position(defilement).y() + 24 - 600);
        b.capture(QStringLiteral("cadre-defile"));
    }

    // Une adresse de 267 caractères (ce que le serveur accepte) ne fait pas sortir le cadre de
    // la fenêtre : bandeau coupé par « … », texte entier lisible, barre entière en vue.
    void longueAdresseNeDepassePasLaFenetre_data()
    {
        QTest::addColumn<bool>("horsLigne");
        QTest::newRow("en ligne") << false;
        QTest::newRow("hors ligne, en attente et refus") << true;
    }

    void longueAdresseNeDepassePasLaFenetre()
    {
        QFETCH(bool, horsLigne);
        BancConnecte b;
        QString adresse = QStringLiteral("Immeuble Kaloum Center, 4e étage, avenue de la République, ");
        while (adresse.size() < 267)
            adresse += QStringLiteral("quartier Boulbinet, ");
        // The loop adds whole phrases and may go past the target; the cut brings the address to
        // exactly 267 characters.
        adresse.truncate(267);
        const QString nom = QStringLiteral("Pharmacie centrale de la presqu’île de Kaloum et des îles de Loos");
        b.monde.avant = [adresse, nom](const RequeteRecue &r) -> std::optional<ReponseScriptee> {
            if (r.chemin != QLatin1String("/api/pharmacies/me"))
                return std::nullopt;
            return ReponseScriptee::json(200, QJsonDocument(QJsonObject{{"id", "ph-1"}, {"nom", nom}, {"adresse", adresse}})
                                                  .toJson(QJsonDocument::Compact));
        };
        // Set before demarrer, so the frame is laid out at this width from the start.
        b.fenetre.resize(1024, 768);
        b.demarrer();
        b.attendreBandeau();
        if (horsLigne) {
            // One refusal, one pending operation and the offline state together give the bar more
            // to show than it has online.
            b.refusee(QStringLiteral("Awa"), QStringLiteral("Refusé."));
            b.enFile(QStringLiteral("Binta"));
            b.synchro().forcerHorsLigne(true);
        }
        QTest::qWait(50);
        // A content whose minimum width is too large can push a window wider than asked, so an
        // unchanged 1024 shows that the long address did not.
        QCOMPARE(b.fenetre.width(), 1024);
        QCOMPARE(b.cadre()->width(), b.fenetre.width());
        auto *etiquette = b.cadre()->findChild<EtiquetteElidee *>(QStringLiteral("adresseOfficine"));
        // The label keeps the whole address in text() and only shortens what it draws, which
        // texteAffiche returns with its final ellipsis.
        QCOMPARE(etiquette->text(), adresse);
        QVERIFY(etiquette->estElidee());
        QVERIFY(etiquette->texteAffiche().endsWith(QChar(0x2026)));
        // Tout ce qui se clique dans la barre, et la marque, reste dans la fenêtre.
        const QRect fenetre = b.fenetre.rect();
        // The names are kept so that the check after the loop can prove that it met the button
        // expected in this state. Without it, a bar with every button hidden would pass.
        QStringList vus;
        for (QWidget *w : b.cadre()->barre()->findChildren<QPushButton *>()) {
            if (!w->isVisible())
                continue;
            vus << w->objectName();
            // The whole rectangle must fit, so a button cut by the edge fails too, and the message
            // gives its name.
            QVERIFY2(fenetre.contains(QRect(w->mapTo(&b.fenetre, QPoint()), w->size())), qPrintable(w->objectName()));
        }
        QVERIFY(vus.contains(horsLigne ? QStringLiteral("badgeRefus") : QStringLiteral("boutonPasserHorsLigne")));
        for (const char *marque : {"marqueProduit", "marqueFabricant"}) {
            QWidget *w = b.cadre()->findChild<QWidget *>(QString::fromLatin1(marque));
            QVERIFY(fenetre.contains(QRect(w->mapTo(&b.fenetre, QPoint()), w->size())));
        }
        QWidget *deconnexion = b.cadre()->findChild<QWidget *>(QStringLiteral("boutonDeconnexion"));
        QVERIFY(fenetre.contains(QRect(deconnexion->mapTo(&b.fenetre, QPoint()), deconnexion->size())));
        b.capture(horsLigne ? QStringLiteral("cadre-longue-adresse-hors-ligne-1024")
                            : QStringLiteral("cadre-longue-adresse-1024"));
    }

    // À 1024 px, la rangée qui déborde le montre par ses flèches ; la droite mène à
    // « Paramètres » ; Entrée ouvre l'entrée qui a le focus.
    void rangeeQuiDebordeSeMontre()
    {
        BancConnecte b;
        b.fenetre.resize(1024, 768);
        b.demarrer();
        auto *gauche = b.cadre()->findChild<QPushButton *>(QStringLiteral("flecheEntreesGauche"));
        auto *droite = b.cadre()->findChild<QPushButton *>(QStringLiteral("flecheEntreesDroite"));
        QScrollArea *rangee = b.cadre()->defilementEntrees();
        QTRY_VERIFY(droite->isVisible());
        // The row starts at its left end: both arrows are shown, but the left one has nowhere to
        // go and is disabled.
        QVERIFY(gauche->isVisible() && !gauche->isEnabled() && droite->isEnabled());
        QPushButton *parametres = b.entree(QStringLiteral("Paramètres"));
        const auto enVue = [&] {
            // Position and size are taken in viewport coordinates, so an entry only partly
            // scrolled into view does not count as visible.
            const QRect r(parametres->mapTo(rangee->viewport(), QPoint()), parametres->size());
            return rangee->viewport()->rect().contains(r);
        };
        QVERIFY(!enVue());
        // The number of clicks needed depends on the scrolling step. The limit of 5 makes an arrow
        // that never reaches the end fail on the next check instead of looping forever.
        for (int i = 0; i < 5 && droite->isEnabled(); ++i)
            b.cliquer(droite);
        QVERIFY(!droite->isEnabled() && gauche->isEnabled());
        QVERIFY(enVue());
        b.capture(QStringLiteral("cadre-fleches-1024"));

        parametres->setFocus();
        // Return and the keypad's Enter are two distinct keys in Qt, so each one is tried, on a
        // different entry so that the path changes both times.
        QTest::keyClick(parametres, Qt::Key_Return);
        QCOMPARE(b.routeur().chemin(), QStringLiteral("/parametres"));
        QPushButton *stock = b.entree(QStringLiteral("Stock"));
        stock->setFocus();
        QTest::keyClick(stock, Qt::Key_Enter, Qt::KeypadModifier); // Entrée du pavé numérique
        QCOMPARE(b.routeur().chemin(), QStringLiteral("/stock"));

        // Assez large : ni débordement ni flèches.
        b.fenetre.resize(1366, 768);
        // The arrows go away once the new width has been laid out, hence the wait.
        QTRY_VERIFY(!droite->isVisible() && !gauche->isVisible());
    }

    void entreesDefilentQuandLaFenetreEstEtroite()
    {
        BancConnecte b;
        b.fenetre.resize(900, 600);
        b.demarrer();
        auto *entrees = b.cadre()->findChild<QScrollArea *>(QStringLiteral("defilementEntrees"));
        // The lack of room must turn into scrolling and not into squeezed buttons: a range above 0
        // shows the first, and the loop below checks the second by comparing each width with the
        // one the button asks for.
        QTRY_VERIFY(entrees->horizontalScrollBar()->maximum() > 0);
        // Chaque libellé sur une ligne, à sa taille.
        for (QPushButton *e : b.cadre()->findChildren<QPushButton *>(QStringLiteral("entreeNavigation")))
            QCOMPARE(e->width(), e->sizeHint().width());
        // Goes to the far end so that the capture shows the last entries.
        entrees->horizontalScrollBar()->setValue(entrees->horizontalScrollBar()->maximum());
        b.capture(QStringLiteral("cadre-etroit"));
    }
};

// Supplies main with a QApplication, which widgets need. The class has Q_OBJECT inside a .cpp, so
// the .moc must be included after it for its slots to be found.
QTEST_MAIN(TestCadreApplication)
#include "test_cadre_application.moc"
