// Barre de connexion dans le cadre : ses trois formes et leurs passages, le badge des
// refus et la boîte des opérations refusées (réessayer, abandonner, liste vide).
#include "banc_cadre.h"

#include "ui/frame/barre_connectivite.h"
#include "ui/frame/dialogue_refus.h"
#include "ui/widgets/formats.h"
#include "ui/widgets/modale.h"

using namespace cerulia;
using namespace cerulia::tests;

namespace {

using Forme = BarreConnectivite::Forme;

// Réponse lente aux écritures : la forme « en attente » reste visible le temps de la voir.
void ecrituresLentes(MondeTest &monde, int delaiMs)
{
    // Returning nullopt leaves a request to its usual handling, so only POST is slowed and reads
    // keep their normal speed. delaiMs is captured by value because the hook outlives this call.
    // There is a single hook: assigning it again, here or in santeMuette, replaces the previous
    // one.
    monde.avant = [delaiMs](const RequeteRecue &r) -> std::optional<ReponseScriptee> {
        if (r.methode != "POST")
            return std::nullopt;
        auto reponse = ReponseScriptee::json(201, R"({"id":"srv-1"})");
        reponse.delaiMs = delaiMs;
        return reponse;
    };
}

// Réseau réellement coupé : « /health » ferme sans répondre (l'avis de la plateforme seul
// ne suffit plus à tenir le poste hors ligne).
void santeMuette(MondeTest &monde)
{
    // Only the health path is cut. The other requests keep their usual handling, so the offline
    // state comes from the failed health check and not from a server that is silent altogether.
    monde.avant = [](const RequeteRecue &r) -> std::optional<ReponseScriptee> {
        if (r.chemin == QLatin1String("/api/health"))
            return ReponseScriptee::fermeture();
        return std::nullopt;
    };
}

} // namespace

// Each slot builds a complete BancCadre, with a remembered session so that the start leads to the
// frame, then reads the bar through object names. Whatever must influence the start is set before
// demarrer(). A cut network or the forced mode gives HorsLigne, operations waiting while online
// give Attente, and otherwise the bar is EnLigne. Refusals add a badge without changing the form.
class TestConnectiviteBarre : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void horsLigne_data()
    {
        QTest::addColumn<int>("enFile");
        QTest::newRow("rien en file") << 0;
        QTest::newRow("deux en file") << 2;
    }

    void horsLigne()
    {
        QFETCH(int, enFile);
        BancCadre b;
        // The platform notice and the silent health check are both set before demarrer(), so the
        // poste is offline from the start and the operations queued below stay in the queue.
        b.monde.info.definir(false);
        santeMuette(b.monde);
        b.monde.sessionMemorisee(QStringLiteral("u1"));
        b.demarrer();
        for (int i = 0; i < enFile; ++i)
            b.enFile(QStringLiteral("C%1").arg(i));
        QVERIFY(b.cadre());
        BarreConnectivite *barre = b.cadre()->barre();
        QCOMPARE(barre->forme(), Forme::HorsLigne);
        QCOMPARE(b.visible<QLabel>(QStringLiteral("texteHorsLigne"))->text(), QStringLiteral("Hors ligne"));
        auto *travail = b.visible<QLabel>(QStringLiteral("travailEnregistre"));
        QCOMPARE(travail->text(), QStringLiteral("— travail enregistré sur ce poste"));
        // Only the two ends of the tooltip are fixed, so its middle can be reworded without
        // touching this test.
        QVERIFY(travail->toolTip().startsWith(QStringLiteral("Vous pouvez continuer à travailler : ventes, stock")));
        QVERIFY(travail->toolTip().endsWith(QStringLiteral("tant que vous êtes hors ligne.")));
        auto *pastille = b.visible<QLabel>(QStringLiteral("pastilleAttente"));
        // The counter appears only when something waits: it is null in the first row and reads "2
        // en attente" in the second. The literal 2 matches the single non-zero row, so a row with
        // another count would need its own text.
        QCOMPARE(pastille != nullptr, enFile > 0);
        if (pastille)
            QCOMPARE(pastille->text(), QStringLiteral("2 en attente"));
        // Réseau coupé sans hors ligne forcé : pas de retour en ligne proposé, pas de badge.
        QVERIFY(!b.visible(QStringLiteral("boutonRepasserEnLigne")));
        QVERIFY(!b.visible(QStringLiteral("badgeRefus")));
        if (enFile > 0)
            b.capture(QStringLiteral("cadre-hors-ligne"));
    }

    void forceAvecReseauPuisRetour_data()
    {
        QTest::addColumn<int>("enFile");
        QTest::newRow("rien en file : en ligne") << 0;
        QTest::newRow("deux en file : en attente puis en ligne") << 2;
    }

    void forceAvecReseauPuisRetour()
    {
        QFETCH(int, enFile);
        BancCadre b;
        b.monde.sessionMemorisee(QStringLiteral("u1"));
        // At 400 ms per write, two queued writes keep the Attente form on screen long enough to
        // check its button and take the capture.
        ecrituresLentes(b.monde, 400);
        b.demarrer();
        BarreConnectivite *barre = b.cadre()->barre();
        // The start may need a moment to find the network, and the button for going offline is
        // looked up just below, so the online state is awaited first.
        QTRY_VERIFY(b.synchro().online());
        QCOMPARE(barre->forme(), Forme::EnLigne);
        auto *passer = b.visible<QPushButton>(QStringLiteral("boutonPasserHorsLigne"));
        QCOMPARE(passer->toolTip(), QStringLiteral("Basculer volontairement en mode hors ligne"));
        QTest::mouseClick(passer, Qt::LeftButton);
        // The click acts at once: the forced mode and the form are compared without running the
        // event loop in between.
        QVERIFY(b.synchro().forced());
        QCOMPARE(barre->forme(), Forme::HorsLigne);
        // Queued while the offline mode is forced, so nothing leaves before the return online is
        // asked for.
        for (int i = 0; i < enFile; ++i)
            b.enFile(QStringLiteral("C%1").arg(i));

        auto *repasser = b.visible<QPushButton>(QStringLiteral("boutonRepasserEnLigne"));
        QVERIFY(repasser);
        QTest::mouseClick(repasser, Qt::LeftButton);
        QVERIFY(!b.synchro().forced());
        // With an empty queue the bar goes straight back to EnLigne without passing through
        // Attente, and as nothing was synchronised no time of last synchronisation is shown.
        if (enFile == 0) {
            QCOMPARE(barre->forme(), Forme::EnLigne);
            QVERIFY(!b.visible(QStringLiteral("derniereSynchro")));
            b.capture(QStringLiteral("cadre-en-ligne"));
            return;
        }
        // La synchronisation part d'elle-même ; la forme « en attente » la montre.
        QCOMPARE(barre->forme(), Forme::Attente);
        QCOMPARE(b.visible<QLabel>(QStringLiteral("texteAttente"))->text(),
                 QStringLiteral("2 opération(s) faite(s) hors ligne à synchroniser."));
        auto *synchroniser = b.visible<QPushButton>(QStringLiteral("boutonSynchroniser"));
        // The pass starts on its own shortly after the click, so the label is awaited. The button
        // stays disabled while the pass runs.
        QTRY_COMPARE(synchroniser->text(), QStringLiteral("Synchronisation…"));
        QVERIFY(!synchroniser->isEnabled());
        b.capture(QStringLiteral("cadre-attente"));
        QTRY_COMPARE(barre->forme(), Forme::EnLigne);
        // Two queued clients give exactly two POST requests: none is lost and none is sent twice
        // before the bar returns to EnLigne.
        QCOMPARE(b.monde.serveur.nombre("POST", QStringLiteral("/api/pharmacies/me/clients")), 2);
        auto *derniere = b.visible<QLabel>(QStringLiteral("derniereSynchro"));
        QVERIFY(derniere);
        QVERIFY(derniere->text().startsWith(QStringLiteral("Dernière synchro : ")));
    }

    void forceReseauCoupePasDeRetour()
    {
        BancCadre b;
        b.monde.info.definir(false);
        santeMuette(b.monde);
        b.monde.sessionMemorisee(QStringLiteral("u1"));
        b.demarrer();
        // Both causes of being offline hold here. Leaving the forced mode would not bring the
        // poste online, so the button for it must not be offered.
        b.synchro().forcerHorsLigne(true);
        QCOMPARE(b.cadre()->barre()->forme(), Forme::HorsLigne);
        QVERIFY(!b.visible(QStringLiteral("boutonRepasserEnLigne")));
        // Le sondage retrouve le réseau : le retour est proposé, le mode forcé reste.
        b.coeur().connectivite().setReseau(true);
        // setReseau(true) changes the network state alone. The form stays HorsLigne because the
        // forced mode still holds, but the button appears, since leaving that mode would now
        // succeed.
        QCOMPARE(b.cadre()->barre()->forme(), Forme::HorsLigne);
        QVERIFY(b.visible(QStringLiteral("boutonRepasserEnLigne")));
    }

    void synchroniserMaintenant()
    {
        BancCadre b;
        b.monde.sessionMemorisee(QStringLiteral("u1"));
        b.demarrer();
        b.attendreLectureDAvance();
        // Une écriture refusée passagèrement (429, revenir dans une heure) reste en file et la
        // barre le montre.
        b.monde.avant = [](const RequeteRecue &r) -> std::optional<ReponseScriptee> {
            // Only writes are refused; reads keep their usual handling, so the poste stays online
            // and the form is Attente rather than HorsLigne.
            if (r.methode != "POST")
                return std::nullopt;
            ReponseScriptee attendez = ReponseScriptee::json(429, R"({"message":"Trop de requêtes"})");
            // Retry-After is given in seconds, so 3600 is one hour. That is far longer than the
            // test, so the operation cannot become due by itself before the end.
            attendez.entetes = {{"Retry-After", "3600"}};
            return attendez;
        };
        b.enFile(QStringLiteral("Awa"));
        BarreConnectivite *barre = b.cadre()->barre();
        // The poste is online with one operation waiting, which is the definition of Attente; the
        // form is already right before any attempt to send.
        QCOMPARE(barre->forme(), Forme::Attente);
        auto *bouton = b.visible<QPushButton>(QStringLiteral("boutonSynchroniser"));
        QCOMPARE(bouton->text(), QStringLiteral("Synchroniser maintenant"));
        QTest::mouseClick(bouton, Qt::LeftButton);
        QTRY_COMPARE(b.monde.serveur.nombre("POST", QStringLiteral("/api/pharmacies/me/clients")), 1);
        // The button being enabled again marks the end of the pass. The 429 kept the operation in
        // the queue, so the form is still Attente.
        QTRY_VERIFY(bouton->isEnabled());
        QCOMPARE(barre->forme(), Forme::Attente);

        // Le serveur est revenu : une passe automatique honore l'attente demandée…
        b.monde.avant = nullptr;
        // The server would accept the write now, yet the hour is not over: the pass returns 0 and
        // the number of POST requests received stays at 1.
        QCOMPARE(attendre(b.synchro().synchroniser()), 0);
        QCOMPARE(b.monde.serveur.nombre("POST", QStringLiteral("/api/pharmacies/me/clients")), 1);
        // … « Synchroniser maintenant » part tout de suite.
        QTest::mouseClick(bouton, Qt::LeftButton);
        // The click ignores the remaining wait. The second POST is accepted, the queue empties and
        // the bar becomes EnLigne, for a total of 2 requests.
        QTRY_COMPARE(barre->forme(), Forme::EnLigne);
        QCOMPARE(b.monde.serveur.nombre("POST", QStringLiteral("/api/pharmacies/me/clients")), 2);
    }

    void badgeDansChaqueForme_data()
    {
        QTest::addColumn<int>("forme");
        // The form travels as an int, so the enum needs no metatype declaration; the slot compares
        // it after the same conversion.
        QTest::newRow("hors ligne") << int(Forme::HorsLigne);
        QTest::newRow("en attente") << int(Forme::Attente);
        QTest::newRow("en ligne") << int(Forme::EnLigne);
    }

    void badgeDansChaqueForme()
    {
        QFETCH(int, forme);
        BancCadre b;
        b.monde.sessionMemorisee(QStringLiteral("u1"));
        b.demarrer();
        QTRY_VERIFY(b.synchro().online());
        b.refusee(QStringLiteral("Awa"), QStringLiteral("Téléphone déjà utilisé."));
        b.refusee(QStringLiteral("Moussa"), QStringLiteral("Nom trop court."));
        // EnLigne needs no action, as it is the state reached after the start. The other two forms
        // are provoked by forcing the offline mode or by queueing one operation.
        if (forme == int(Forme::HorsLigne))
            b.synchro().forcerHorsLigne(true);
        else if (forme == int(Forme::Attente))
            b.enFile(QStringLiteral("Fanta"));
        // Compared without waiting: once the event loop runs, a synchronisation could empty the
        // queue and turn Attente into EnLigne.
        QCOMPARE(int(b.cadre()->barre()->forme()), forme);
        auto *badge = b.visible<QPushButton>(QStringLiteral("badgeRefus"));
        QVERIFY(badge);
        QCOMPARE(badge->text(), QStringLiteral("2 refusée(s) — voir"));
        QCOMPARE(badge->toolTip(), QStringLiteral("Des opérations faites hors ligne ont été refusées par le serveur."));
        const char *porteur = forme == int(Forme::HorsLigne) ? "barreHorsLigne"
                            : forme == int(Forme::Attente)   ? "barreAttente"
                                                             : "barreEnLigne";
        // Each form has its own container. Comparing the parent with the visible one proves that
        // the badge sits in the form being shown, not merely that a badge exists somewhere.
        QCOMPARE(badge->parentWidget(), b.visible(QString::fromLatin1(porteur)));
    }

    void dialogueReessayerEtAbandonner()
    {
        BancCadre b;
        b.monde.sessionMemorisee(QStringLiteral("u1"));
        b.demarrer();
        b.attendreLectureDAvance();
        b.refusee(QStringLiteral("Awa"), QStringLiteral("Téléphone déjà utilisé."));
        // The line break is deliberate input: the dialogue must show the server's message whole,
        // both lines, as checked further down.
        b.refusee(QStringLiteral("Moussa"), QStringLiteral("Nom trop court.\nDeuxième ligne."));

        QTest::mouseClick(b.visible<QPushButton>(QStringLiteral("badgeRefus")), Qt::LeftButton);
        DialogueRefus *dialogue = b.cadre()->barre()->dialogue();
        QVERIFY(dialogue->estOuvert());
        Modale *modale = dialogue->modale();
        // The dialogue belongs to the window and not to the bar that opens it.
        QCOMPARE(modale->parentWidget(), &b.fenetre);
        QCOMPARE(modale->titre(), QStringLiteral("Opérations refusées par le serveur"));
        QVERIFY(modale->large());
        // Reads the labels afresh at each call, because the list changes when a refusal is retried
        // or abandoned.
        auto descriptions = [&] {
            QStringList liste;
            for (QLabel *l : modale->contenu()->findChildren<QLabel *>(QStringLiteral("descriptionRefus")))
                liste << l->text();
            return liste;
        };
        // The expected date goes through the application's own formatter, so the test does not fix
        // the display format itself.
        const QString date = QStringLiteral(" (") + formaterDateHeure(QStringLiteral("2025-12-18T08:05:09.000Z")) + ')';
        QCOMPARE(descriptions(), (QStringList{"Nouveau client « Awa »" + date, "Nouveau client « Moussa »" + date}));
        const auto messages = modale->contenu()->findChildren<QLabel *>(QStringLiteral("messageRefus"));
        QCOMPARE(messages.at(1)->text(), QStringLiteral("Nom trop court.\nDeuxième ligne."));
        QCOMPARE(messages.at(1)->property("role").toString(), QStringLiteral("erreur"));
        // Without a name, findChild gives the first label it meets, so the introduction must come
        // before the rows in the widget tree.
        QVERIFY(modale->contenu()->findChild<QLabel *>()->text().startsWith(
            QStringLiteral("Ces opérations ont été faites hors ligne, mais le serveur les a refusées")));
        b.capture(QStringLiteral("refus"));

        // Réessayer : de nouveau en file (même clé), puis envoyé par la synchronisation.
        b.cliquer(modale->contenu()->findChildren<QPushButton *>(QStringLiteral("boutonReessayer")).at(0));
        // The retried refusal leaves the list, from two rows to one, and the operation reaches the
        // server through the ordinary queue.
        QTRY_COMPARE(descriptions().size(), 1);
        QTRY_COMPARE(b.monde.serveur.nombre("POST", QStringLiteral("/api/pharmacies/me/clients")), 1);
        // The key must be that of the refused operation. With a new one, a server that relies on
        // Idempotency-Key would take the retry for a different operation.
        QCOMPARE(b.monde.serveur.requetes("POST", QStringLiteral("/api/pharmacies/me/clients")).at(0).entete("Idempotency-Key"),
                 QByteArray("cle-Awa"));
        // Waiting for an empty queue here means that the last pending() check speaks only of the
        // abandoned operation.
        QTRY_COMPARE(b.synchro().pending(), 0);

        // Abandonner le dernier : plus de badge, la boîte reste ouverte et le dit.
        auto *abandonner = modale->contenu()->findChild<QPushButton *>(QStringLiteral("boutonAbandonner"));
        b.cliquer(abandonner);
        QTRY_VERIFY(modale->contenu()->findChild<QLabel *>(QStringLiteral("aucunRefus")));
        QCOMPARE(modale->contenu()->findChild<QLabel *>(QStringLiteral("aucunRefus"))->text(),
                 QStringLiteral("Aucune opération refusée."));
        QVERIFY(dialogue->estOuvert());
        QVERIFY(!b.visible(QStringLiteral("badgeRefus")));
        // Abandoning differs from retrying: the operation leaves the refusals without returning to
        // the queue, so both must be empty.
        QVERIFY(b.synchro().echecs().isEmpty());
        QCOMPARE(b.synchro().pending(), 0);

        b.cliquer(modale->boutonFermer());
        QVERIFY(!dialogue->estOuvert());
    }

    void reessayerHorsLigneAttendDansLaFile()
    {
        BancCadre b;
        b.monde.sessionMemorisee(QStringLiteral("u1"));
        b.demarrer();
        QTRY_VERIFY(b.synchro().online());
        b.refusee(QStringLiteral("Awa"), QStringLiteral("Téléphone déjà utilisé."));
        // Forced after the refusal is in place and before the retry, so that the retry finds no
        // way to send.
        b.synchro().forcerHorsLigne(true);
        QTest::mouseClick(b.visible<QPushButton>(QStringLiteral("badgeRefus")), Qt::LeftButton);
        Modale *modale = b.cadre()->barre()->dialogue()->modale();
        b.cliquer(modale->contenu()->findChild<QPushButton *>(QStringLiteral("boutonReessayer")));
        QTRY_COMPARE(b.synchro().pending(), 1);
        QVERIFY(coeurAuRepos(b.coeur())); // un rejeu parti serait arrivé
        // A count of 0 means something only once the core is at rest; read earlier, it would also
        // be 0 with a request on its way.
        QCOMPARE(b.monde.serveur.nombre("POST", QStringLiteral("/api/pharmacies/me/clients")), 0);
        // The refusal leaves the dialogue as soon as it is queued again, even though nothing was
        // sent. It is now counted among the waiting operations instead.
        QVERIFY(modale->contenu()->findChild<QLabel *>(QStringLiteral("aucunRefus")));
        QCOMPARE(b.visible<QLabel>(QStringLiteral("pastilleAttente"))->text(), QStringLiteral("1 en attente"));
    }
};

QTEST_MAIN(TestConnectiviteBarre)
#include "test_connectivite_barre.moc"
