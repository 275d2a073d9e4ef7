// La page des clients devant le vrai cœur et un faux serveur : liste et recherche telle que
// saisie, création et modification (nom rogné, champs vidés omis, échec qui garde la boîte),
// fiche (tuiles, crédits, historique), remboursement par l'invite lue à la française.
#include "frame/banc_cadre.h"
#include "sales/officine_credits.h"
#include "support/capture.h"
#include "support/reponses_boites.h"
#include "ui/customers/fiche_client.h"
#include "ui/customers/page_clients.h"
#include "ui/customers/pages_clients.h"
#include "ui/widgets/formats.h"
#include "ui/widgets/modale.h"
#include "ui/frame/registre_routes.h"
#include "ui/widgets/theme.h"
#include "ui/sales/page_caisse.h"
#include "ui/sales/page_ventes.h"
#include "ui/sales/pages_vente.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

using namespace cerulia;
using namespace cerulia::tests;

namespace {

// Returned by texte() when no visible label carries the name, so a test can tell an absent label
// from one whose text is empty. Comparing messageClients with it proves that no message is on
// screen.
const QString aucun = QStringLiteral("<aucun>");

// Holds one page in a plain window, without the application frame. A test prepares the data in
// officine, calls monter(), then connects to the page's signals before letting the event loop run,
// so that the first read is counted.
struct Banc
{
    // Declared before fenetre on purpose: members are destroyed in reverse order, so the window
    // and the page inside it go first, while the services the page was given still exist.
    OfficineCredits officine;
    QWidget fenetre;
    // Null until monter() runs. The window owns the page through Qt parenting, so this pointer
    // must not be deleted.
    PageClients *page = nullptr;

    // The page starts its first list read by itself. Data that this read must see goes into
    // officine before the call, as listeEtRecherche does with its third client.
    void monter()
    {
        // La lecture d'avance du cœur (crédits et clients compris) se finit avant la page, et
        // ses requêtes sont oubliées : seules celles de la page comptent, quelle que soit la charge.
        if (!lectureDAvanceFinie(*officine.monde.coeur, officine.serveur))
            QFAIL("lecture d'avance inachevée");
        officine.serveur.effacerRequetes();
        fenetre.resize(1100, 800);
        auto *v = new QVBoxLayout(&fenetre);
        v->setContentsMargins(16, 24, 16, 24);
        page = new PageClients(officine.api(), &fenetre);
        v->addWidget(page);
        fenetre.show();
        // Taken before the event loop runs again, so the page's first read lands after this mark
        // and chemins() sees it.
        premiereDeLaPage = officine.serveur.requetes().size();
    }
    // Les requêtes d'avant la page (lecture d'avance) ne sont pas les siennes.
    qsizetype premiereDeLaPage = 0;
    // Raised by the lambda that a test connects to PageClients::charge. Waiting for an exact
    // value, not just a change, also catches a read too many.
    int lecturesFinies = 0;

    // Finds a descendant by type and object name, skipping hidden ones, and returns null if none
    // is left. A null result therefore means "not shown", which the tests use to check that the
    // table or the credits panel has gone.
    template <typename T>
    T *enfant(const QString &nom) const
    {
        for (T *w : fenetre.findChildren<T *>(nom))
            if (w->isVisibleTo(&fenetre))
                return w;
        return nullptr;
    }
    QString texte(const QString &nom) const
    {
        const QLabel *l = enfant<QLabel>(nom);
        return l ? l->text() : aucun;
    }
    // Gathers the texts of all visible labels sharing a name, for parts repeated once per sale or
    // credit. The order is that of findChildren, and the comparisons in fiche() depend on it.
    QStringList textes(const QString &nom) const
    {
        QStringList t;
        for (QLabel *l : fenetre.findChildren<QLabel *>(nom))
            if (l->isVisibleTo(&fenetre))
                t << l->text();
        return t;
    }
    // Row buttons share one object name, so the ligneId property picks the right row. It holds the
    // client id for lienFiche and lienModifier, and the sale id for reglerCreditClient.
    QPushButton *lien(const QString &nom, const QString &id) const
    {
        for (QPushButton *b : fenetre.findChildren<QPushButton *>(nom))
            if (b->property("ligneId").toString() == id && b->isVisibleTo(&fenetre))
                return b;
        return nullptr;
    }
    // Returns the full paths, query string included, of the requests received since the mark. The
    // prefix match is what lets "/api/officine/credits" find "/api/officine/credits?clientId=c1".
    QStringList chemins(const QByteArray &methode, const QString &debut) const
    {
        QStringList c;
        for (const RequeteRecue &r : officine.serveur.requetes().mid(premiereDeLaPage))
            if (r.methode == methode && r.chemin.startsWith(debut))
                c << r.chemin;
        return c;
    }
    // An absent request, or a body that is not a JSON object, gives an empty object, so the
    // comparison fails with a readable difference instead of reading past the list.
    QJsonObject dernierCorps(const QByteArray &methode, const QString &chemin) const
    {
        const auto r = officine.serveur.requetes(methode, chemin);
        return r.isEmpty() ? QJsonObject() : QJsonDocument::fromJson(r.last().corps).object();
    }
};

// The short wait runs the event loop so that pending layout and painting are done before the image
// is taken.
bool capturer(QWidget *w, const QString &nom)
{
    QTest::qWait(50);
    return !enregistrerCapture(w, nom).isEmpty();
}

} // namespace

// Each test that needs a page builds its own bench, so the tests share no data and can run alone
// or in any order.
class TestPageClients : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this once before the first test, so the windows and the captures get the
    // application's theme.
    void initTestCase() { appliquerTheme(*qApp); }

    void route()
    {
        RegistreRoutes registre;
        enregistrerPagesClients(registre);
        QVERIFY(registre.contient(QString::fromLatin1(motifs::clients)));
    }

    // Dans le vrai cadre : « Caisse », « Ventes » et « Clients » montent leurs pages ; une boîte
    // ouverte au départ d'une page part avec elle.
    void pagesDansLeCadre()
    {
        // The frame's own bench is used here because this test checks navigation between pages,
        // which the lone page in Banc cannot show.
        BancCadre b;
        enregistrerPagesVente(b.registre);
        enregistrerPagesClients(b.registre);
        b.monde.sessionMemorisee(QStringLiteral("admin"));
        b.demarrer();
        b.attendreLectureDAvance();
        // The navigation entries share one object name, so they are told apart by their visible
        // text.
        const auto entree = [&](const QString &libelle) -> QPushButton * {
            for (QPushButton *e : b.fenetre.findChildren<QPushButton *>(QStringLiteral("entreeNavigation")))
                if (e->text() == libelle)
                    return e;
            return nullptr;
        };
        // Searches the whole frame window, not just the current page, so a box that outlived its
        // page would still be counted.
        const auto boitesVisibles = [&] {
            int n = 0;
            for (Modale *m : b.fenetre.findChildren<Modale *>())
                n += m->isVisible() ? 1 : 0;
            return n;
        };
        const QList<QPair<QString, QString>> pages{{"Caisse", "/caisse"}, {"Ventes", "/ventes"}, {"Clients", "/clients"}};
        for (const auto &[libelle, chemin] : pages) {
            b.cliquer(entree(libelle));
            QCOMPARE(b.routeur().chemin(), chemin);
        }
        QVERIFY(b.visible<PageClients>(QStringLiteral("pageClients")));
        b.cliquer(b.visible<QPushButton>(QStringLiteral("boutonNouveauClient")));
        QCOMPARE(boitesVisibles(), 1);
        // The key goes to whichever widget has the focus, so this also requires the box to have
        // taken the focus when it opened.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); // Échap ferme
        QCOMPARE(boitesVisibles(), 0);
        // Opened again and left open, so that the navigation below happens with a box on screen.
        b.cliquer(b.visible<QPushButton>(QStringLiteral("boutonNouveauClient")));
        // QPointer turns null when the page is destroyed. The wait that follows is needed because
        // the destruction may come in a later turn of the event loop.
        QPointer<PageClients> ancienne(b.visible<PageClients>(QStringLiteral("pageClients")));
        b.routeur().naviguer(QStringLiteral("/caisse"));
        QTRY_VERIFY(!ancienne);
        QCOMPARE(boitesVisibles(), 0);
        QVERIFY(b.visible<PageCaisse>(QStringLiteral("pageCaisse")));
    }

    // Liste, recherche envoyée telle que saisie (Entrée ou bouton), liste vide.
    void listeEtRecherche()
    {
        Banc b;
        // The markup in the name must come out of the model unchanged. With the two clients the
        // bench already has, this makes three rows.
        b.officine.monde.clients.append(QJsonObject{{"id", "c3"}, {"nom", "<i>Awa</i> Bah"}, {"adresse", "Kaloum"}});
        b.monter();
        QObject::connect(b.page, &PageClients::charge, [&] { ++b.lecturesFinies; });
        QTRY_COMPARE(b.lecturesFinies, 1);
        QCOMPARE(b.chemins("GET", "/api/pharmacies/me/clients"), QStringList{"/api/pharmacies/me/clients"});
        ModeleClients *m = b.page->modele();
        QCOMPARE(m->rowCount(), 3);
        QCOMPARE(m->index(0, ModeleClients::Nom).data().toString(), QStringLiteral("Mariama Diallo"));
        // The second client has neither telephone nor address; the model shows a dash for both.
        QCOMPARE(m->index(1, ModeleClients::Telephone).data().toString(), QStringLiteral("—"));
        QCOMPARE(m->index(1, ModeleClients::Adresse).data().toString(), QStringLiteral("—"));
        QCOMPARE(m->index(2, ModeleClients::Nom).data().toString(), QStringLiteral("<i>Awa</i> Bah"));
        QCOMPARE(m->headerData(ModeleClients::Actions, Qt::Horizontal).toString(), QStringLiteral("Actions"));
        QVERIFY(b.lien("lienFiche", "c3") && b.lien("lienModifier", "c3"));
        QCOMPARE(b.enfant<QLineEdit>("rechercheClient")->placeholderText(),
                 QStringLiteral("Rechercher un client (nom ou téléphone)…"));
        QVERIFY(capturer(&b.fenetre, QStringLiteral("clients_liste")));

        auto *recherche = b.enfant<QLineEdit>("rechercheClient");
        // La recherche filtre la liste entière ici, sans accents ni casse.
        b.officine.monde.clients.append(QJsonObject{{"id", "c4"}, {"nom", "Fatoumata Diakité"}});
        // Matches no name, so the empty-list message replaces the table. The request path still
        // has no query, because the filtering happens on the page's side.
        recherche->setText(" zzz");
        QTest::keyClick(recherche, Qt::Key_Return);
        QTRY_COMPARE(b.lecturesFinies, 2);
        QCOMPARE(b.chemins("GET", "/api/pharmacies/me/clients").last(), QStringLiteral("/api/pharmacies/me/clients"));
        QCOMPARE(b.texte("aucunClient"),
                 QStringLiteral("Aucun client. Créez-en un, ou ajoutez-le directement depuis le point de vente."));
        QVERIFY(!b.enfant<QTableView>("tableClients"));

        // Each search reads the list again before filtering, hence one more finished read per
        // step. That is also how the client added above becomes known to the page.
        recherche->setText("diallo");
        QTest::mouseClick(b.enfant<QPushButton>("boutonRechercher"), Qt::LeftButton);
        QTRY_COMPARE(b.lecturesFinies, 3);
        QCOMPARE(m->rowCount(), 1);
        // Covers three rules at once: outer spaces are dropped, case is ignored, and "DIAKITE"
        // finds "Diakité".
        recherche->setText(" DIAKITE ");
        QTest::mouseClick(b.enfant<QPushButton>("boutonRechercher"), Qt::LeftButton);
        QTRY_COMPARE(b.lecturesFinies, 4);
        QCOMPARE(m->rowCount(), 1);
        QCOMPARE(m->index(0, ModeleClients::Nom).data().toString(), QStringLiteral("Fatoumata Diakité"));
        recherche->clear();
        QTest::mouseClick(b.enfant<QPushButton>("boutonRechercher"), Qt::LeftButton);
        QTRY_COMPARE(b.lecturesFinies, 5);
        QCOMPARE(b.chemins("GET", "/api/pharmacies/me/clients").last(), QStringLiteral("/api/pharmacies/me/clients"));
        QCOMPARE(m->rowCount(), 4);

        // Un échec de lecture garde la liste et montre le message.
        b.officine.serveur.programmer("GET", "/api/pharmacies/me/clients",
                                      ReponseScriptee::json(500, R"({"message":"Base indisponible."})"));
        // The wait is on the message rather than on lecturesFinies, and the four rows from the
        // previous read must still be there.
        QTest::mouseClick(b.enfant<QPushButton>("boutonRechercher"), Qt::LeftButton);
        QTRY_COMPARE(b.texte("messageClients"), QStringLiteral("Base indisponible."));
        QCOMPARE(m->rowCount(), 4);
    }

    // Création : nom rogné d'au moins deux lettres, champs vides omis ; modification : un
    // téléphone vidé n'est pas envoyé ; un échec garde la boîte ouverte, le message derrière.
    void creationEtModification()
    {
        Banc b;
        b.monter();
        QObject::connect(b.page, &PageClients::charge, [&] { ++b.lecturesFinies; });
        QTRY_COMPARE(b.lecturesFinies, 1);
        QTest::mouseClick(b.enfant<QPushButton>("boutonNouveauClient"), Qt::LeftButton);
        QVERIFY(b.page->dialogueClient() && b.page->dialogueClient()->isOpen());
        QCOMPARE(b.page->dialogueClient()->titre(), QStringLiteral("Nouveau client"));
        QVERIFY(!b.page->dialogueClient()->large());
        auto *nom = b.enfant<QLineEdit>("champNom");
        auto *enregistrer = b.enfant<QPushButton>("boutonEnregistrerClient");
        QCOMPARE(nom->placeholderText(), QStringLiteral("Nom complet *"));
        QCOMPARE(b.enfant<QPlainTextEdit>("champNotes")->placeholderText(), QStringLiteral("Notes (allergies, remarques…)"));
        QTRY_COMPARE(QApplication::focusWidget(), nom);
        QVERIFY(!enregistrer->isEnabled());
        // Three characters typed but one letter once trimmed, so the button stays disabled: the
        // two-letter minimum applies to the trimmed name.
        QTest::keyClicks(nom, " A ");
        QVERIFY(!enregistrer->isEnabled());
        // keyClicks adds to what the field holds, so the previous attempt has to be erased first.
        nom->clear();
        QTest::keyClicks(nom, "  Awa Bah  ");
        QVERIFY(enregistrer->isEnabled());
        QTest::keyClicks(b.enfant<QLineEdit>("champAdresse"), "Dixinn");
        QVERIFY(capturer(&b.fenetre, QStringLiteral("clients_dialogue")));

        // Tab tourne dans la boîte : la recherche de la page dessous n'est jamais atteinte.
        for (int i = 0; i < 8; ++i) {
            // The key is sent to the widget focused at that moment, so each turn carries on from
            // where the last one stopped.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY(b.page->dialogueClient()->isAncestorOf(QApplication::focusWidget()));
        }

        // This scripted refusal serves one request. The second click on the same button gets the
        // server's ordinary answer, closes the box and brings the count to two.
        b.officine.serveur.programmer("POST", "/api/pharmacies/me/clients",
                                      ReponseScriptee::json(422, R"({"message":["Téléphone déjà utilisé."]})"));
        QTest::mouseClick(enregistrer, Qt::LeftButton);
        QTRY_COMPARE(b.texte("messageClients"), QStringLiteral("Téléphone déjà utilisé."));
        QVERIFY(b.page->dialogueClient() && b.page->dialogueClient()->isOpen());
        // The field keeps the spaces as typed while the body sent carries "Awa Bah": trimming
        // applies to the request, not to the form. Telephone and notes, left empty, are not in the
        // body.
        QCOMPARE(nom->text(), QStringLiteral("  Awa Bah  "));
        QCOMPARE(b.dernierCorps("POST", "/api/pharmacies/me/clients"), (QJsonObject{{"nom", "Awa Bah"}, {"adresse", "Dixinn"}}));

        QTest::mouseClick(enregistrer, Qt::LeftButton);
        QTRY_VERIFY(!b.page->dialogueClient());
        // Two and not three: the refused creation did not trigger a read, the accepted one did.
        QTRY_COMPARE(b.lecturesFinies, 2); // relue avec la recherche courante
        QCOMPARE(b.officine.serveur.nombre("POST", "/api/pharmacies/me/clients"), 2);

        // Modifier : formulaire pris de la ligne ; le téléphone vidé sort du corps.
        QTest::mouseClick(b.lien("lienModifier", "c1"), Qt::LeftButton);
        QCOMPARE(b.page->dialogueClient()->titre(), QStringLiteral("Modifier le client"));
        QCOMPARE(b.enfant<QLineEdit>("champNom")->text(), QStringLiteral("Mariama Diallo"));
        auto *telephone = b.enfant<QLineEdit>("champTelephone");
        QCOMPARE(telephone->text(), QStringLiteral("+224 622 11 22 33"));
        telephone->clear();
        // Enter in a field submits the form just as the button does.
        QTest::keyClick(telephone, Qt::Key_Return);
        QTRY_VERIFY(!b.page->dialogueClient());
        QCOMPARE(b.dernierCorps("PATCH", "/api/pharmacies/me/clients/c1"), (QJsonObject{{"nom", "Mariama Diallo"}}));
    }

    // La fiche : tuiles, coordonnées, notes, crédits à régler, historique avec « crédit ».
    void fiche()
    {
        Banc b;
        b.officine.monde.clients[0] = QJsonObject{{"id", "c1"}, {"nom", "Mariama Diallo"}, {"telephone", "+224 622 11 22 33"},
                                                  {"notes", "Allergie <b>pénicilline</b>"}};
        // A sale of 30000 with 5000 already paid, so 25000 remains due.
        b.officine.ajouterCredit("v1", "c1", 30000, 5000);
        // A sale paid in full, with null instead of a list of lines. It must count as zero
        // articles and not upset the history.
        b.officine.journal.append(venteJournal("v2", "PAYEE", 12000, 12000,
                                               {{"client", QJsonObject{{"id", "c1"}}}, {"lignes", QJsonValue::Null}}));
        b.monter();
        QObject::connect(b.page, &PageClients::charge, [&] { ++b.lecturesFinies; });
        QTRY_COMPARE(b.lecturesFinies, 1);
        QTest::mouseClick(b.lien("lienFiche", "c1"), Qt::LeftButton);
        QTRY_VERIFY(b.page->modaleFiche());
        QCOMPARE(b.page->modaleFiche()->titre(), QStringLiteral("Mariama Diallo"));
        QVERIFY(b.page->modaleFiche()->large());
        QCOMPARE(b.chemins("GET", "/api/officine/credits"), QStringList{"/api/officine/credits?clientId=c1"});
        // Purchases add up the full sale amounts, 30000 + 12000 = 42000, whatever has been paid.
        // The credits tile shows what is still due, 30000 - 5000 = 25000. The thousands separator
        // is U+202F, a narrow no-break space.
        QCOMPARE(b.texte("tuileAchatsValeur"), QStringLiteral("42\u202F000 GNF"));
        QCOMPARE(b.texte("tuileCreditsValeur"), QStringLiteral("25\u202F000 GNF"));
        QCOMPARE(b.texte("coordonneesClient"), QStringLiteral("+224 622 11 22 33 · —"));
        QCOMPARE(b.texte("notesClient"), QStringLiteral("📝 Allergie <b>pénicilline</b>"));
        // Plain text format is what makes the label show the tags as typed; with automatic
        // detection Qt could render them as bold.
        QCOMPARE(b.enfant<QLabel>("notesClient")->textFormat(), Qt::PlainText);
        QCOMPARE(b.texte("teteCreditsClient"), QStringLiteral("💳 Crédits à régler (1)"));
        QCOMPARE(b.texte("factureCreditClient"), QStringLiteral("FACT-v1 · ") + formaterDate("2025-12-17T10:30:00.000Z"));
        QCOMPARE(b.texte("restantCreditClient"), QStringLiteral("25\u202F000 GNF"));
        QCOMPARE(b.texte("titreHistorique"), QStringLiteral("Historique d'achats"));
        const QString date = formaterDate("2025-12-17T10:30:00.000Z");
        QCOMPARE(b.textes("resumeAchat"), (QStringList{date + " · 1 article(s)", date + " · 0 article(s)"}));
        // One badge for two sales: the paid one does not get it.
        QCOMPARE(b.textes("badgeCredit"), QStringList{"crédit"});
        QCOMPARE(b.textes("montantAchat"), (QStringList{QStringLiteral("30\u202F000 GNF"), QStringLiteral("12\u202F000 GNF")}));
        QVERIFY(capturer(&b.fenetre, QStringLiteral("clients_fiche")));

        // Sans crédits lisibles : la fiche s'ouvre quand même, sans le panneau.
        QTest::mouseClick(b.page->modaleFiche()->boutonFermer(), Qt::LeftButton);
        // Checked without waiting: closing must clear both the box and the current client at once.
        QVERIFY(!b.page->modaleFiche() && !b.page->clientFiche());
        b.officine.creditsEnPanne = true;
        QTest::mouseClick(b.lien("lienFiche", "c2"), Qt::LeftButton);
        QTRY_VERIFY(b.page->modaleFiche());
        QCOMPARE(b.texte("aucunAchat"), QStringLiteral("Aucun achat."));
        QVERIFY(!b.enfant<QFrame>("creditsARegler"));
        // The failed credit read is silent: the card opens, and no message appears on the page.
        QCOMPARE(b.texte("messageClients"), aucun);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!b.page->modaleFiche());

        // Fiche introuvable : le message, aucune fiche ouverte.
        b.officine.monde.clients.append(QJsonObject{{"id", "c9"}, {"nom", "Parti"}});
        // Called directly because an unknown id has no row, hence no link to click.
        b.page->ouvrirFiche("inconnu");
        QTRY_COMPARE(b.texte("messageClients"), QStringLiteral("Client introuvable."));
        QVERIFY(!b.page->modaleFiche());
    }

    // L'invite : question au format monétaire, réponse préremplie en chiffres seuls ; seules
    // les réponses lues comme un montant positif partent, à la française comprise.
    void remboursement_data()
    {
        // An empty optional stands for a cancelled prompt, which differs from a prompt confirmed
        // with blank text. Both must send nothing.
        QTest::addColumn<std::optional<QString>>("reponse");
        QTest::addColumn<double>("envoye"); // 0 : rien n'est envoyé
        QTest::newRow("annulée") << std::optional<QString>() << 0.0;
        QTest::newRow("lettres") << std::optional<QString>("dix mille") << 0.0;
        QTest::newRow("zéro") << std::optional<QString>("0") << 0.0;
        QTest::newRow("négatif") << std::optional<QString>("-500") << 0.0;
        QTest::newRow("vide") << std::optional<QString>("  ") << 0.0;
        QTest::newRow("10000") << std::optional<QString>("10000") << 10000.0;
        QTest::newRow("10 000") << std::optional<QString>(" 10 000 ") << 10000.0;
        // The comma is read as the decimal mark and the space as a thousands separator, giving
        // 10000.5.
        QTest::newRow("10 000,5") << std::optional<QString>("10 000,5") << 10000.5;
        QTest::newRow("tout le reste") << std::optional<QString>("25000") << 25000.0;
    }
    void remboursement()
    {
        QFETCH(std::optional<QString>, reponse);
        QFETCH(double, envoye);
        Banc b;
        b.officine.ajouterCredit("v1", "c1", 30000, 5000); // reste 25000
        // A second credit on the same client, so that settling the first in full leaves 8000 due
        // and the panel stays visible.
        b.officine.ajouterCredit("v2", "c1", 8000, 0);
        b.monter();
        QObject::connect(b.page, &PageClients::charge, [&] { ++b.lecturesFinies; });
        QTRY_COMPARE(b.lecturesFinies, 1);
        int fiches = 0;
        // Counts finished reads of the card, separately from those of the list, to tell which of
        // the two a repayment refreshes.
        QObject::connect(b.page, &PageClients::ficheLue, [&] { ++fiches; });
        b.page->ouvrirFiche("c1");
        QTRY_COMPARE(fiches, 1);
        QTest::mouseClick(b.lien("reglerCreditClient", "v1"), Qt::LeftButton);
        QDialog *invite = test::boiteOuverte(QStringLiteral("boiteInvite"));
        QVERIFY(invite);
        QCOMPARE(test::texteBoite(invite), QStringLiteral("Montant versé (reste à payer : %1) :").arg(QStringLiteral("25\u202F000 GNF")));
        // The question shows the amount with its separator and currency, while the field holds
        // bare digits that can be confirmed as they are.
        QCOMPARE(invite->findChild<QLineEdit *>(QStringLiteral("champInvite"))->text(), QStringLiteral("25000"));
        // One data row is enough for the picture. An empty result is accepted when
        // CERULIA_ARTEFACTS is not set.
        if (QByteArray(QTest::currentDataTag()) == "10000")
            QVERIFY(!enregistrerCapture(invite, QStringLiteral("clients_invite_remboursement")).isEmpty()
                    || qEnvironmentVariableIsEmpty("CERULIA_ARTEFACTS"));
        QVERIFY(test::repondreInvite(reponse));
        if (envoye == 0) {
            // There is no event to wait for when nothing is sent, so the test leaves time for an
            // unwanted request to arrive before counting.
            QTest::qWait(100);
            QCOMPARE(b.officine.serveur.nombre("POST", "/api/officine/ventes/v1/reglement"), 0);
            QCOMPARE(b.texte("messageClients"), aucun);
            QCOMPARE(fiches, 1);
            return;
        }
        QTRY_COMPARE(fiches, 2); // la fiche est relue
        QCOMPARE(b.dernierCorps("POST", "/api/officine/ventes/v1/reglement"), (QJsonObject{{"montant", envoye}}));
        QCOMPARE(b.lecturesFinies, 1); // la liste n'est pas relue
        // Paying 25000 clears v1, so v2 alone remains and its 8000 becomes the whole credit total.
        if (envoye == 25000) {
            // Soldé : le crédit quitte la fiche et les crédits en cours baissent.
            QTRY_COMPARE(b.textes("factureCreditClient").size(), 1); // nouveau contenu montré au tour suivant
            QCOMPARE(b.texte("tuileCreditsValeur"), QStringLiteral("8\u202F000 GNF"));
            QCOMPARE(b.texte("teteCreditsClient"), QStringLiteral("💳 Crédits à régler (1)"));
        } else {
            // The first credit shown is v1: 25000 - 10000 leaves 15000, and 25000 - 10000.5 leaves
            // 14999.5. value(0) gives an empty string if no label is visible yet, so the retry
            // goes on instead of failing on an index.
            QTRY_COMPARE(b.textes("restantCreditClient").value(0), formaterMontant(Montant(25000) - Montant::lire(QJsonValue(envoye))));
        }
    }

    // Un grand reste se préremplit sans exposant ; un refus montre son message.
    void grandResteEtRefus()
    {
        Banc b;
        // The remainder has seven digits because Qt's default conversion of a double keeps six and
        // would write 1.23457e+06.
        b.officine.ajouterCredit("v1", "c1", 1244567, 10000); // reste 1234567
        b.officine.serveur.programmer("POST", "/api/officine/ventes/v1/reglement",
                                      ReponseScriptee::json(409, R"({"message":"Cette vente n’a plus rien à régler."})"));
        b.monter();
        int fiches = 0;
        QObject::connect(b.page, &PageClients::ficheLue, [&] { ++fiches; });
        // The card is opened by id straight away, without waiting for the list to be read.
        b.page->ouvrirFiche("c1");
        QTRY_COMPARE(fiches, 1);
        QTest::mouseClick(b.lien("reglerCreditClient", "v1"), Qt::LeftButton);
        QDialog *invite = test::boiteOuverte(QStringLiteral("boiteInvite"));
        QVERIFY(invite);
        QCOMPARE(invite->findChild<QLineEdit *>(QStringLiteral("champInvite"))->text(), QStringLiteral("1234567"));
        QVERIFY(test::repondreInvite(QStringLiteral("1234567")));
        QTRY_COMPARE(b.texte("messageClients"), QStringLiteral("Cette vente n’a plus rien à régler."));
        // A refusal must release the page, otherwise it would stay busy. The card is not read
        // again, since nothing changed.
        QVERIFY(!b.page->occupee());
        QCOMPARE(fiches, 1);
    }
};

// Creates the QApplication that the widgets and qApp need, then runs the slots. The moc file is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestPageClients)
#include "test_page_clients.moc"
