// Le cadre sur un vrai poste : petits écrans (taille d'ouverture, menu qui défile à la
// molette, barre de connexion de hauteur fixe), la liste des opérations en attente, et
// l'avertissement avant de quitter quand la session n'est pas mémorisée.
#include "banc_cadre.h"

#include "core/outbox/outbox.h"
#include "core/transport/jetons.h"
#include "host/application_hote.h"
#include "host/fenetre_principale.h"
#include "support/reponses_boites.h"
#include "ui/frame/bandeau_marque.h"
#include "ui/frame/barre_connectivite.h"
#include "ui/frame/dialogue_attente.h"
#include "ui/widgets/formats.h"
#include "ui/widgets/modale.h"

#include <QMessageBox>
#include <QPainter>
#include <QScrollBar>
#include <QStackedWidget>
#include <QWheelEvent>

using namespace cerulia;
using namespace cerulia::tests;

namespace {

using Forme = BarreConnectivite::Forme;

// Une page haute : la molette sur la page la ferait défiler.
QWidget *pageHaute(ServicesPages &, const RouteResolue &, QWidget *)
{
    auto *page = new QLabel(QStringLiteral("page"));
    page->setMinimumHeight(3000);
    return page;
}

// Rend vrai quand l'évènement a été pris ; refusé, il remonte aux parents (la page).
bool tournerMolette(QWidget *cible, int angle)
{
    const QPointF point = cible->rect().center();
    QWheelEvent molette(point, cible->mapToGlobal(point), {}, QPoint(0, angle), Qt::NoButton, {}, Qt::NoScrollPhase,
                        false);
    QApplication::sendEvent(cible, &molette);
    return molette.isAccepted();
}

// L'entrée est-elle entièrement dans la partie visible de la rangée ?
bool enVue(QScrollArea *rangee, QWidget *entree)
{
    const QRect r(entree->mapTo(rangee->viewport(), QPoint(0, 0)), entree->size());
    return rangee->viewport()->rect().contains(r);
}

QPushButton *entreeActive(CadreApplication *cadre)
{
    for (QPushButton *b : cadre->findChildren<QPushButton *>(QStringLiteral("entreeNavigation")))
        if (b->property("actif").toBool())
            return b;
    return nullptr;
}

// Une capture de la fenêtre avec, par-dessus, la boîte du système qui y est ouverte
// (hors écran, les fenêtres ne se composent pas d'elles-mêmes).
QString captureAvecBoite(QWidget *fenetre, QWidget *boite, const QString &nom)
{
    QPixmap image = fenetre->grab();
    {
        QPainter p(&image);
        p.fillRect(image.rect(), QColor(0, 0, 0, 60));
        const QPixmap dessus = boite->grab();
        p.drawPixmap((image.width() - dessus.width()) / 2, (image.height() - dessus.height()) / 3, dessus);
    }
    QLabel porteur;
    porteur.setPixmap(image);
    porteur.resize(image.size());
    return enregistrerCapture(&porteur, nom);
}

} // namespace

class TestCadrePoste : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Fermer la fenêtre d'un cas ne doit pas arrêter l'application des tests.
    void initTestCase()
    {
        configurerApplication(*qApp); // textes de Qt en français (« Annuler »), thème
        QGuiApplication::setQuitOnLastWindowClosed(false);
    }

    void tailleOuverture_data()
    {
        QTest::addColumn<QSize>("disponible");
        QTest::addColumn<QSize>("taille");
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<bool>("agrandie");
        QTest::newRow("grand écran") << QSize(1920, 1040) << QSize(1280, 820) << QSize(900, 600) << false;
        QTest::newRow("1366 × 768 moins la barre des tâches")
            << QSize(1366, 728) << QSize(1280, 728) << QSize(900, 600) << true;
        QTest::newRow("1024 × 768 moins la barre des tâches")
            << QSize(1024, 728) << QSize(1024, 728) << QSize(900, 600) << true;
        QTest::newRow("tout juste la taille voulue") << QSize(1280, 820) << QSize(1280, 820) << QSize(900, 600) << false;
        QTest::newRow("plus petit que le minimum") << QSize(800, 560) << QSize(800, 560) << QSize(800, 560) << true;
    }

    // Jamais plus grande que la zone disponible de l'écran ; agrandie en deçà de 1280 × 820.
    void tailleOuverture()
    {
        QFETCH(QSize, disponible);
        const OuvertureFenetre o = ouvertureFenetre(disponible);
        QTEST(o.taille, "taille");
        QTEST(o.minimum, "minimum");
        QTEST(o.agrandie, "agrandie");
    }

    // L'écran hors écran des tests fait 800 × 600 : la fenêtre s'y ouvre agrandie, sans déborder.
    void fenetreOuverteDansLEcran()
    {
        FenetrePrincipale f;
        f.montrer();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        const QSize disponible = f.screen()->availableGeometry().size();
        QVERIFY2(f.frameGeometry().width() <= disponible.width() && f.height() <= disponible.height(),
                 qPrintable(QStringLiteral("%1×%2").arg(f.width()).arg(f.height())));
        QCOMPARE(bool(f.windowState() & Qt::WindowMaximized), ouvertureFenetre(disponible).agrandie);
    }

    void menuALaMolette_data()
    {
        QTest::addColumn<int>("largeur");
        QTest::addColumn<QString>("chemin");
        QTest::addColumn<int>("molette"); // cran de molette au-dessus du menu (0 : aucun)
        QTest::addColumn<bool>("deborde");
        QTest::newRow("1280 : tout tient, la molette reste à la page") << 1280 << "/" << -120 << false;
        QTest::newRow("1024 : dernière entrée active, en vue") << 1024 << "/parametres" << 0 << true;
        QTest::newRow("1024 : la molette fait défiler le menu") << 1024 << "/" << -120 << true;
        QTest::newRow("1024 : et le ramène") << 1024 << "/parametres" << 240 << true;
        QTest::newRow("900 : entrée du milieu active, en vue") << 900 << "/commandes" << 0 << true;
        QTest::newRow("900 : la molette fait défiler le menu") << 900 << "/" << -360 << true;
    }

    // Le menu défile de côté sous la molette (sans faire défiler la page) quand il déborde,
    // et l'entrée active est amenée en vue à chaque navigation.
    void menuALaMolette()
    {
        QFETCH(int, largeur);
        QFETCH(QString, chemin);
        QFETCH(int, molette);
        QFETCH(bool, deborde);
        BancCadre b;
        b.monde.sessionMemorisee(QStringLiteral("admin1"));
        for (const char *motif : {motifs::tableauDeBord, motifs::parametres, motifs::commandes, motifs::profil})
            b.registre.enregistrer(QString::fromLatin1(motif), pageHaute);
        b.fenetre.resize(largeur, 768);
        b.demarrer();
        b.routeur().naviguer(chemin);
        QScrollArea *rangee = b.cadre()->defilementEntrees();
        QScrollBar *cote = rangee->horizontalScrollBar();
        QScrollBar *page = b.cadre()->defilement()->verticalScrollBar();
        QTRY_VERIFY(page->maximum() > 1000);
        QTRY_COMPARE(cote->maximum() > 0, deborde);
        QPushButton *active = entreeActive(b.cadre());
        QVERIFY(active);
        QTRY_VERIFY(enVue(rangee, active));

        const int avant = cote->value();
        const bool prise = molette != 0 && tournerMolette(rangee->viewport(), molette);
        QCOMPARE(page->value(), 0);
        if (!deborde) {
            QCOMPARE(cote->value(), 0);
            QVERIFY(!prise); // laissée à la page
            return;
        }
        QCOMPARE(prise, molette != 0);
        if (molette < 0)
            QVERIFY(cote->value() > avant);
        if (molette > 0)
            QVERIFY(cote->value() < avant);
        if (molette == 0)
            QCOMPARE(cote->value(), avant);

        // Navigation vers une autre entrée : elle est ramenée en vue.
        b.routeur().naviguer(chemin == QLatin1String("/") ? QStringLiteral("/parametres") : QStringLiteral("/"));
        QTRY_VERIFY(enVue(rangee, entreeActive(b.cadre())));
        if (largeur == 1024 && molette == -120) {
            b.routeur().naviguer(QStringLiteral("/profil"));
            QTRY_VERIFY(enVue(rangee, entreeActive(b.cadre())));
            tournerMolette(rangee->viewport(), -120);
            b.fenetre.resize(1024, 768);
            b.capture(QStringLiteral("poste-menu-defile-1024"));
        }
    }

    // Hors ligne, en attente, en ligne : une seule hauteur, le bandeau ne bouge pas.
    void barreDeHauteurFixe()
    {
        BancCadre b;
        b.monde.sessionMemorisee(QStringLiteral("admin1"));
        b.monde.avant = [](const RequeteRecue &r) -> std::optional<ReponseScriptee> {
            if (r.methode == "POST")
                return ReponseScriptee::json(503, R"({"message":"Maintenance"})");
            return std::nullopt;
        };
        b.demarrer();
        b.attendreLectureDAvance();
        BarreConnectivite *barre = b.cadre()->barre();
        QWidget *bandeau = b.cadre()->bandeau();
        // Les dispositions passent au fil de la boucle (libellés repliés à leur largeur) : on
        // attend la hauteur voulue, pas une durée ; une barre qui grandit pour de bon échoue.
        auto mesure = [&] { return std::pair{barre->height(), bandeau->mapTo(b.cadre(), QPoint()).y()}; };
        QCOMPARE(barre->forme(), Forme::EnLigne);
        QTRY_COMPARE(barre->height(), hauteurBarreConnectivite);
        const auto enLigne = mesure();
        b.enFile(QStringLiteral("Awa"));
        QTRY_VERIFY(!b.synchro().syncing());
        QCOMPARE(barre->forme(), Forme::Attente);
        QTRY_COMPARE(mesure(), enLigne);
        b.synchro().forcerHorsLigne(true);
        QCOMPARE(barre->forme(), Forme::HorsLigne);
        QTRY_COMPARE(mesure(), enLigne);
    }

    // Trois opérations en file, de deux sortes, la première déjà essayée en vain : la barre
    // ambre ouvre leur liste, la plus ancienne d'abord, qui suit ensuite la file.
    void listeDesOperationsEnAttente()
    {
        BancCadre b;
        b.monde.sessionMemorisee(QStringLiteral("admin1"));
        b.fenetre.resize(1024, 768);
        b.monde.avant = [](const RequeteRecue &r) -> std::optional<ReponseScriptee> {
            if (r.methode == "POST" && r.chemin == QLatin1String("/api/officine/ventes"))
                return ReponseScriptee::json(503, R"({"message":"Service en maintenance."})");
            return std::nullopt;
        };
        b.demarrer();
        b.attendreLectureDAvance();
        b.synchro().forcerHorsLigne(true);
        Outbox &outbox = b.coeur().outbox();
        auto vente = [&](const char *le) {
            Operation op;
            op.cle = QStringLiteral("cle-vente-") + QString::fromLatin1(le);
            op.methode = QStringLiteral("POST");
            op.chemin = QStringLiteral("/officine/ventes");
            op.corps = QJsonObject{{QStringLiteral("modePaiement"), QStringLiteral("ESPECES")},
                                   {QStringLiteral("clientNom"), QStringLiteral("Fatou")}};
            op.creeLe = QString::fromLatin1(le);
            return outbox.mettreEnFile(op);
        };
        vente("2025-12-17T16:20:00.000Z");
        Operation client = b.enFile(QStringLiteral("Awa <b>"));
        vente("2025-12-18T09:00:00.000Z");
        QCOMPARE(b.synchro().pending(), 3);
        // Un essai : la première vente bute sur une panne passagère, la file attend.
        b.synchro().forcerHorsLigne(false);
        QTRY_COMPARE(b.monde.serveur.nombre("POST", QStringLiteral("/api/officine/ventes")), 1);
        QTRY_VERIFY(!b.synchro().syncing());
        QCOMPARE(b.synchro().pending(), 3);
        QCOMPARE(b.cadre()->barre()->forme(), Forme::Attente);

        b.cliquer(b.visible<QPushButton>(QStringLiteral("boutonVoirAttente")));
        DialogueAttente *dialogue = b.cadre()->barre()->dialogueAttente();
        QVERIFY(dialogue->estOuvert());
        Modale *modale = dialogue->modale();
        QCOMPARE(modale->titre(), QStringLiteral("Opérations en attente d’envoi"));
        bool texteBrut = true;
        auto textes = [&](const char *nom) {
            QStringList liste;
            for (QLabel *l : modale->contenu()->findChildren<QLabel *>(QString::fromLatin1(nom))) {
                texteBrut = texteBrut && l->textFormat() == Qt::PlainText;
                liste << l->text();
            }
            return liste;
        };
        const QString d1 = formaterDateHeure(QStringLiteral("2025-12-17T16:20:00.000Z"));
        const QString d2 = formaterDateHeure(client.creeLe);
        const QString d3 = formaterDateHeure(QStringLiteral("2025-12-18T09:00:00.000Z"));
        // Chaque opération par son objet ; le moment est sur la ligne de détail, une seule fois.
        QCOMPARE(textes("descriptionAttente"),
                 (QStringList{QStringLiteral("Vente — Fatou"), QStringLiteral("Nouveau client « Awa <b> »"),
                              QStringLiteral("Vente — Fatou")}));
        QCOMPARE(textes("detailAttente"),
                 (QStringList{QStringLiteral("Faite le %1 · 1 essai(s) · dernière raison : Service en maintenance.").arg(d1),
                              QStringLiteral("Faite le %1 · pas encore envoyée").arg(d2),
                              QStringLiteral("Faite le %1 · pas encore envoyée").arg(d3)}));
        QVERIFY(texteBrut);
        b.capture(QStringLiteral("poste-liste-attente-1024"));

        // Le serveur revient : la liste se vide sous les yeux, la boîte reste ouverte.
        b.monde.avant = nullptr;
        attendre(b.synchro().synchroniser());
        QTRY_VERIFY(modale->contenu()->findChild<QLabel *>(QStringLiteral("aucuneAttente")));
        QVERIFY(dialogue->estOuvert());
        QCOMPARE(b.synchro().pending(), 0);
    }

    void raisonNoteeParLeRejeu_data()
    {
        QTest::addColumn<int>("status"); // 0 : connexion fermée sans réponse
        QTest::addColumn<QString>("raison");
        QTest::newRow("sans réponse") << 0 << "Pas de réponse du serveur.";
        QTest::newRow("panne passagère sans message") << 503 << "Erreur serveur 503.";
    }

    // Chaque envoi manqué compte un essai et laisse sa raison, que la liste montre.
    void raisonNoteeParLeRejeu()
    {
        QFETCH(int, status);
        QFETCH(QString, raison);
        BancCadre b;
        b.monde.sessionMemorisee(QStringLiteral("admin1"));
        b.demarrer();
        b.attendreLectureDAvance();
        b.monde.avant = [status](const RequeteRecue &r) -> std::optional<ReponseScriptee> {
            if (r.methode != "POST")
                return std::nullopt;
            return status ? ReponseScriptee::vide(status) : ReponseScriptee::fermeture();
        };
        const Operation op = b.enFile(QStringLiteral("Awa"));
        QCOMPARE(detailAttente(op), QStringLiteral("Faite le %1 · pas encore envoyée").arg(formaterDateHeure(op.creeLe)));
        b.coeur().connectivite().setReseau(true);
        (void)attendre(b.synchro().synchroniser());
        const QList<Operation> file = b.coeur().outbox().operationsEnAttente();
        QCOMPARE(file.size(), 1);
        QCOMPARE(file.at(0).essais, 1);
        QCOMPARE(detailAttente(file.at(0)), QStringLiteral("Faite le %1 · 1 essai(s) · dernière raison : %2")
                                                .arg(formaterDateHeure(op.creeLe), raison));
    }

    void avertissementAvantDeQuitter_data()
    {
        QTest::addColumn<bool>("quitter");
        QTest::newRow("l'utilisateur reste") << false;
        QTest::newRow("l'utilisateur quitte") << true;
    }

    // Sans trousseau, la session ne survit pas à la fermeture : quitter avec des
    // opérations en file le dit d'abord, avec leur nombre et le choix de rester.
    void avertissementAvantDeQuitter()
    {
        QFETCH(bool, quitter);
        MondeTest monde;
        RegistreRoutes registre;
        monde.coffre.definirIndisponible(true);
        FenetrePrincipale fenetre;
        fenetre.resize(1024, 768);
        InterfaceApplication interface(monde.configuration(), registre, fenetre.zonePages());
        fenetre.operationsBloqueesALaFermeture = [&] { return interface.operationsBloqueesALaFermeture(); };
        fenetre.show();
        attendre(interface.demarrer());
        Coeur &coeur = *interface.coeur();
        QCOMPARE(interface.operationsBloqueesALaFermeture(), 0);
        attendre(coeur.session().login(QStringLiteral("admin1"), QStringLiteral("secret")));
        attendre(coeur.jetons().attendreEnregistrement());
        QVERIFY(!coeur.jetons().sessionMemorisee());
        coeur.synchro().forcerHorsLigne(true);
        for (const char *nom : {"Awa", "Moussa", "Fanta"}) {
            Operation op;
            op.cle = QString::fromLatin1(nom);
            op.methode = QStringLiteral("POST");
            op.chemin = QStringLiteral("/pharmacies/me/clients");
            op.corps = QJsonObject{{QStringLiteral("nom"), QString::fromLatin1(nom)}};
            coeur.outbox().mettreEnFile(op);
        }
        QCOMPARE(interface.operationsBloqueesALaFermeture(), 3);

        QVERIFY(!fenetre.close()); // retenue : la boîte s'ouvre sans boucle imbriquée
        QDialog *boite = test::boiteOuverte(QStringLiteral("boiteConfirmation"));
        QVERIFY(boite);
        QVERIFY(test::texteBoite(boite).startsWith(
            QStringLiteral("3 opération(s) faite(s) hors ligne n’ont pas encore été envoyées au serveur.")));
        QVERIFY(test::texteBoite(boite).contains(QStringLiteral("Annuler")));
        QVERIFY(fenetre.isVisible());
        // Une seconde demande pendant que la boîte est ouverte n'en ouvre pas une autre.
        QVERIFY(!fenetre.close());
        int ouvertes = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            ouvertes += w->isVisible() && w->objectName() == QLatin1String("boiteConfirmation");
        QCOMPARE(ouvertes, 1);
        if (quitter)
            captureAvecBoite(&fenetre, boite, QStringLiteral("poste-avertissement-fermeture-1024"));

        QVERIFY(test::repondreBoite(QStringLiteral("boiteConfirmation"), quitter));
        if (quitter) {
            QTRY_VERIFY(!fenetre.isVisible());
        } else {
            QPointer<QDialog> garde(boite);
            QTRY_VERIFY(!garde || !garde->isVisible()); // la réponse est traitée : la boîte part
            QCoreApplication::processEvents();
            QVERIFY(fenetre.isVisible());
            QCOMPARE(coeur.synchro().pending(), 3);
        }
    }

    // Session mémorisée, ou rien en file : la fenêtre se ferme sans rien demander.
    void fermetureSansAvertissement()
    {
        MondeTest monde;
        RegistreRoutes registre;
        monde.sessionMemorisee(QStringLiteral("admin1"));
        FenetrePrincipale fenetre;
        InterfaceApplication interface(monde.configuration(), registre, fenetre.zonePages());
        fenetre.operationsBloqueesALaFermeture = [&] { return interface.operationsBloqueesALaFermeture(); };
        fenetre.show();
        attendre(interface.demarrer());
        interface.coeur()->synchro().forcerHorsLigne(true);
        Operation op;
        op.methode = QStringLiteral("POST");
        op.chemin = QStringLiteral("/pharmacies/me/clients");
        interface.coeur()->outbox().mettreEnFile(op);
        QCOMPARE(interface.coeur()->synchro().pending(), 1);
        QCOMPARE(interface.operationsBloqueesALaFermeture(), 0);
        QVERIFY(fenetre.close());
        // La question s'ouvrirait pendant close() : rien à attendre de plus.
        QVERIFY(!test::boiteOuverte(QStringLiteral("boiteConfirmation"), 0));
    }
};

QTEST_MAIN(TestCadrePoste)
#include "test_cadre_poste.moc"
