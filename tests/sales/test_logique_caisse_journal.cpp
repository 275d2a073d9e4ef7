// Logiques de la caisse et du journal, sans widget : saisies du fond et du comptage, écart,
// occupation, résumé de clôture gardé pour la session et ce qu'il imprime ; lignes du
// journal, filtres combinés, totaux, états de la table, crédits.
#include "ui/sales/logique_caisse.h"
#include "ui/sales/logique_journal.h"
#include "ui/widgets/formats.h"

#include <QDateTime>
#include <QTest>

using namespace cerulia;

namespace {

// Checks the cash drawer and sales journal logic as plain objects, without widgets or a server.
// The helpers build a drawer, sales and credits; LogiqueCaisse takes the drawer through caisseLue,
// and LogiqueJournal takes the sales through definir together with rows prepared by batirLignes.
// Data tables cover amount entry, the cash difference and the filters, while the other tests
// follow sequences of calls. The closing summary lives in a shared pointer, so one LogiqueCaisse
// can write it and another can show it.
Caisse caisse(bool detail)
{
    Caisse c;
    c.id = QStringLiteral("k");
    c.fondInitial = 200000;
    c.ouvertAt = QStringLiteral("2025-12-18T07:00:00.000Z");
    c.nombreVentes = 9;
    c.totalEncaisse = 155000;
    c.totalTheorique = 355000;
    // With detail, the theoretical total covers the drawer only: 200000 opening float + 68500 cash
    // = 268500. Without it, all payments count: 200000 + 155000 = 355000, where 155000 = 68500 +
    // 30000 + 56500.
    if (detail) {
        c.totalTheorique = 268500;
        c.totalEspeces = Montant(68500);
        c.totalCarte = Montant(30000);
        c.totalMobileMoney = Montant(56500);
    }
    return c;
}

// An empty client leaves clientNom unset instead of storing an empty name. The invoice number is
// derived from the id, so "v1" gives "FA-v1".
Vente vente(const QString &id, const QString &jour, const QString &client, const QString &mode, const QString &statut,
            qint64 total)
{
    Vente v;
    v.id = id;
    v.numeroFacture = QStringLiteral("FA-") + id;
    v.createdAt = jour + QStringLiteral("T12:00:00.000Z"); // midi UTC : le même jour sous tout fuseau d'Afrique
    if (!client.isEmpty())
        v.clientNom = client;
    v.modePaiement = mode;
    v.statut = statut;
    v.montantTotal = total;
    return v;
}

Credit credit(const Vente &v, qint64 restant)
{
    return Credit{v, Montant(restant)};
}

} // namespace

class TestLogiqueCaisseJournal : public QObject
{
    Q_OBJECT

    // Le journal de la table des filtres : quatre jours, trois clients, tous les modes.
    static QList<Vente> journal()
    {
        // The data is shaped for the filters: v2 and v4 share a surname that differs in case and
        // accent, v3 has no client, v4 is the only cancelled sale, and two sales fall on the 16th.
        return {vente("v1", "2025-12-15", "Mariama Diallo", "ESPECES", "PAYEE", 12000),
                vente("v2", "2025-12-16", "Fanta Keïta", "CREDIT", "CREDIT", 80000),
                vente("v3", "2025-12-16", "", "MOBILE_MONEY", "PAYEE", 4500),
                vente("v4", "2025-12-17", "Fatoumata KEITA", "CARTE", "ANNULEE", 3000),
                vente("v5", "2025-12-18", "Mariama Diallo", "CARTE", "PAYEE", 700)};
    }

private Q_SLOTS:
    // ---- Caisse ----

    // Fond : vide vaut 0 ; comptage : vide n'est pas 0. Négatif ou illisible : refusé.
    void saisies_data()
    {
        QTest::addColumn<QString>("saisie");
        QTest::addColumn<QString>("fond"); // vide : refusé
        QTest::addColumn<QString>("comptage");
        QTest::newRow("vide") << "" << "0" << "";
        QTest::newRow("blancs") << "   " << "0" << "";
        QTest::newRow("lettres") << "abc" << "" << "";
        QTest::newRow("négatif") << "-5" << "" << "";
        QTest::newRow("zéro") << "0" << "0" << "0";
        // A space between groups of digits is dropped when the amount is read.
        QTest::newRow("groupé") << "48 000" << "48000" << "48000";
        // The decimal comma is accepted, and texteDecimal writes it back as a point.
        QTest::newRow("virgule") << "48000,5" << "48000.5" << "48000.5";
    }
    void saisies()
    {
        QFETCH(QString, saisie);
        QFETCH(QString, fond);
        QFETCH(QString, comptage);
        // A refused entry becomes an empty string, which keeps it distinct from an accepted zero,
        // written "0".
        const auto texte = [](const std::optional<Montant> &m) { return m ? m->texteDecimal() : QString(); };
        QCOMPARE(texte(LogiqueCaisse::lireFond(saisie)), fond);
        QCOMPARE(texte(LogiqueCaisse::lireComptage(saisie)), comptage);
        LogiqueCaisse l;
        // On a logic with no drawer, opening is allowed exactly when the float can be read; an
        // empty entry therefore opens with 0.
        QCOMPARE(l.peutOuvrir(saisie), !fond.isEmpty());
        QVERIFY(!l.peutCloturer(saisie)); // aucune caisse ouverte
        l.caisseLue(caisse(true));
        // Once a drawer is known, closing depends on the count alone, and an empty count blocks
        // it.
        QCOMPARE(l.peutCloturer(saisie), !comptage.isEmpty());
        QCOMPARE(l.ligneEcart(saisie).isEmpty(), comptage.isEmpty());
    }

    // L'écart se compte sur le tiroir (fond + espèces), ou sur le total théorique d'une
    // plateforme qui n'envoie que les cinq champs.
    void ecart_data()
    {
        QTest::addColumn<bool>("detail");
        QTest::addColumn<QString>("compte");
        QTest::addColumn<QString>("ecart");
        QTest::newRow("juste") << true << "268500" << "Écart : 0 GNF (caisse juste)";
        // 270000 - 268500 = +1500. Thousands are separated by U+202F, a narrow no-break space, so
        // an ordinary space would not match.
        QTest::newRow("excédent") << true << "270000" << "Écart : +1\u202F500 GNF (excédent)";
        // 268499.99 - 268500 = -0.01: one missing cent must not be rounded away.
        QTest::newRow("manque au centime") << true << "268499,99" << "Écart : -0,01 GNF (manque)";
        QTest::newRow("cinq champs") << false << "355000" << "Écart : 0 GNF (caisse juste)";
    }
    void ecart()
    {
        QFETCH(bool, detail);
        QFETCH(QString, compte);
        QFETCH(QString, ecart);
        LogiqueCaisse l;
        l.caisseLue(caisse(detail));
        QCOMPARE(l.ligneEcart(compte), ecart);
        // Every row holds a readable count, so the optional can be dereferenced. The confirmation
        // question must end with the same difference text as the line.
        QVERIFY(l.question(*LogiqueCaisse::lireComptage(compte)).endsWith(ecart));
    }

    // Pendant un envoi rien ne part une seconde fois ; un échec laisse son message, une
    // lecture ratée garde la caisse d'avant.
    void occupationEtErreurs()
    {
        LogiqueCaisse l;
        l.caisseLue(caisse(true));
        l.commencerEnvoi();
        QVERIFY(l.occupee());
        // The drawer is open and 1000 is a valid count, so only the sending in progress can refuse
        // this.
        QVERIFY(!l.peutCloturer("1000"));
        QVERIFY(!l.peutOuvrir(""));
        // Ending a send with a message clears the busy state and keeps the error; closing can then
        // be tried again.
        l.envoiFini(QStringLiteral("Clôture impossible."));
        QVERIFY(!l.occupee());
        QCOMPARE(l.erreur(), std::optional<QString>(QStringLiteral("Clôture impossible.")));
        QVERIFY(l.peutCloturer("1000"));
        l.lectureEchouee(QStringLiteral("Erreur."));
        QVERIFY(l.caisse());
        // Failed readings count as well: one caisseLue plus one lectureEchouee make 2.
        QCOMPARE(l.lectures(), 2);
    }

    // Le résumé vit dans la mémoire de la session, partagée d'une page à l'autre : montré
    // tant qu'aucune caisse n'est ouverte, imprimé avec la tête de la pharmacie.
    void resumeDeSession()
    {
        // The pointer is shared and the optional inside starts empty, which means that no closing
        // summary exists yet.
        auto memoire = std::make_shared<std::optional<ResumeCloture>>();
        LogiqueCaisse avant(memoire);
        avant.caisseLue(caisse(true));
        QVERIFY(!avant.contenuImprime());
        *avant.memoire() = avant.resumePour(Montant(268000), QStringLiteral("2025-12-18T19:00:00.000Z"));
        QVERIFY(!avant.resumeMontre()); // caisse encore ouverte pour cette logique

        LogiqueCaisse apres(memoire);
        // A reading that finds no open drawer is what lets this second logic show the summary
        // written by the first.
        apres.caisseLue(std::nullopt);
        QVERIFY(apres.resumeMontre());
        std::optional<ContenuResume> c = apres.contenuImprime();
        QVERIFY(c);
        // This generic heading is used as long as no pharmacy name has been given.
        QCOMPARE(c->nomPharmacie, QStringLiteral("Pharmacie"));
        QCOMPARE(c->titre, QStringLiteral("CLÔTURE DE CAISSE"));
        QStringList libelles, forts;
        for (const ContenuResume::Ligne &l : c->lignes) {
            libelles << l.libelle;
            if (l.fort)
                forts << l.libelle + QStringLiteral(" = ") + l.valeur;
        }
        // Lists compare position by position, so the order of the printed lines is checked along
        // with their labels.
        QCOMPARE(libelles, (QStringList{"Ouverte le", "Clôturée le", "Fond initial", "Ventes encaissées", "Espèces reçues",
                                        "Carte", "Mobile Money", "Espèces attendues dans le tiroir", "Montant compté",
                                        "Écart"}));
        // Counted 268000 against an expected 268500 gives -500. Only these two lines are marked as
        // strong.
        QCOMPARE(forts, (QStringList{QStringLiteral("Espèces attendues dans le tiroir = 268\u202F500 GNF"),
                                     QStringLiteral("Écart = -500 GNF (manque)")}));
        // The title uses the local date, so the expected day is converted too: 19:00 UTC already
        // falls on the 19th in a zone at UTC+5 or beyond.
        const QString jour = QDateTime::fromString("2025-12-18T19:00:00.000Z", Qt::ISODateWithMs).toLocalTime().date().toString(Qt::ISODate);
        QCOMPARE(apres.titreImprime(), QStringLiteral("Clôture de caisse ") + jour);
        apres.definirPharmacie(QStringLiteral("Pharmacie du Port"));
        QCOMPARE(apres.contenuImprime()->nomPharmacie, QStringLiteral("Pharmacie du Port"));
        // Connue à la clôture, la tête reste celle-là, même avant que la page la relise.
        avant.definirPharmacie(QStringLiteral("Pharmacie de la Corniche"));
        *avant.memoire() = avant.resumePour(Montant(268000), QStringLiteral("2025-12-18T19:00:00.000Z"));
        // This new logic was never given a name, so the heading can only come from the summary in
        // the shared memory.
        QCOMPARE(LogiqueCaisse(memoire).contenuImprime()->nomPharmacie, QStringLiteral("Pharmacie de la Corniche"));
        // As soon as a drawer is open again, the summary is no longer shown.
        apres.caisseLue(caisse(false));
        QVERIFY(!apres.resumeMontre());
    }

    // ---- Journal ----

    void lignes()
    {
        Vente hl = vente("v9", "2025-12-17", "", "CHEQUE", "PAYEE", 1000);
        hl.numeroHorsLigne = QStringLiteral("HL-20251217-120000");
        // With the invoice number removed, the row shows a dash followed by the offline number in
        // parentheses.
        hl.numeroFacture.reset();
        Vente lie = vente("v2", "2025-12-16", "Nom saisi", "CREDIT", "CREDIT", 80000);
        lie.client = Client{};
        lie.client->nom = QStringLiteral("Fanta Keïta");
        // Only the second sale is in the credit list, which is why creditOuvert differs between
        // the two rows.
        const QList<LigneJournal> l = LogiqueJournal::batirLignes({hl, lie}, {credit(lie, 70000)});
        QCOMPARE(l.size(), 2);
        QCOMPARE(l[0].facture, QStringLiteral("— (HL-20251217-120000)"));
        QCOMPARE(l[0].client, QStringLiteral("—"));
        // The payment code CHEQUE appears in the row unchanged.
        QCOMPARE(l[0].paiement, QStringLiteral("CHEQUE"));
        QCOMPARE(l[0].ton, QStringLiteral("vert"));
        QVERIFY(!l[0].creditOuvert);
        QCOMPARE(l[1].client, QStringLiteral("Fanta Keïta")); // le client lié d'abord
        QCOMPARE(l[1].ton, QStringLiteral("ambre"));
        QCOMPARE(l[1].montant, QStringLiteral("80\u202F000 GNF"));
        QVERIFY(l[1].creditOuvert);
        QCOMPARE(l[1].jour, QDate(2025, 12, 16));
    }

    void filtres_data()
    {
        QTest::addColumn<FiltresJournal>("filtres");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QString>("totaux");
        // 12000 + 80000 + 4500 + 700 = 97200. With nothing filtered out, the text omits the "sur
        // 5" part.
        QTest::newRow("aucun") << FiltresJournal{} << QStringList{"v1", "v2", "v3", "v4", "v5"}
                               << "5 ventes · 97\u202F200 GNF"; // l'annulée compte, sans son montant
        // Two sales are counted but only 700 is added, since v4 is cancelled. Both date limits are
        // inclusive.
        QTest::newRow("du, borne comprise") << FiltresJournal{.du = QDate(2025, 12, 17)} << QStringList{"v4", "v5"}
                                            << "2 ventes sur 5 · 700 GNF";
        QTest::newRow("au, borne comprise") << FiltresJournal{.au = QDate(2025, 12, 15)} << QStringList{"v1"}
                                            << "1 vente sur 5 · 12\u202F000 GNF";
        QTest::newRow("période d'un jour") << FiltresJournal{.du = QDate(2025, 12, 16), .au = QDate(2025, 12, 16)}
                                           << QStringList{"v2", "v3"} << "2 ventes sur 5 · 84\u202F500 GNF";
        // The surrounding spaces are ignored as well, and the amount is that of v2 alone because
        // v4 is cancelled.
        QTest::newRow("client sans accents ni casse") << FiltresJournal{.client = " keita "} << QStringList{"v2", "v4"}
                                                      << "2 ventes sur 5 · 80\u202F000 GNF";
        QTest::newRow("mode") << FiltresJournal{.mode = "CARTE"} << QStringList{"v4", "v5"} << "2 ventes sur 5 · 700 GNF";
        QTest::newRow("statut") << FiltresJournal{.statut = "PAYEE"} << QStringList{"v1", "v3", "v5"}
                                << "3 ventes sur 5 · 17\u202F200 GNF";
        QTest::newRow("combinés") << FiltresJournal{.du = QDate(2025, 12, 15), .client = "mariama", .mode = "CARTE",
                                                    .statut = "PAYEE"}
                                  << QStringList{"v5"} << "1 vente sur 5 · 700 GNF";
        // Zero takes the singular, as in French: "0 vente".
        QTest::newRow("rien ne passe") << FiltresJournal{.client = "Camara"} << QStringList{} << "0 vente sur 5 · 0 GNF";
    }
    void filtres()
    {
        QFETCH(FiltresJournal, filtres);
        QFETCH(QStringList, ids);
        QFETCH(QString, totaux);
        LogiqueJournal j;
        QCOMPARE(j.etat(), LogiqueJournal::Etat::Chargement);
        const QList<Vente> ventes = journal();
        j.definir(ventes, {}, LogiqueJournal::batirLignes(ventes, {}));
        j.definirFiltres(filtres);
        QStringList passees;
        for (const LigneJournal &l : j.lignesFiltrees())
            passees << l.id;
        QCOMPARE(passees, ids);
        QCOMPARE(j.texteTotaux(), totaux);
        // A journal that has sales but none passing the filters is AucunResultat, a state distinct
        // from Vide.
        QCOMPARE(j.etat(), ids.isEmpty() ? LogiqueJournal::Etat::AucunResultat : LogiqueJournal::Etat::Lignes);
        // Filters hide rows without removing them, so resetting the filters brings every sale
        // back.
        j.definirFiltres({});
        QCOMPARE(j.lignesFiltrees().size(), ventes.size());
    }

    // Chargement tant qu'aucune lecture n'est revenue ; une lecture ratée la première fois
    // laisse un journal vide (le message dit pourquoi) ; une période à l'envers est dite.
    void etatsEtMessages()
    {
        LogiqueJournal j;
        QCOMPARE(j.etat(), LogiqueJournal::Etat::Chargement);
        j.lectureEchouee(QStringLiteral("Maintenance."));
        QCOMPARE(j.etat(), LogiqueJournal::Etat::Vide);
        QCOMPARE(j.erreur(), std::optional<QString>(QStringLiteral("Maintenance.")));
        j.definir({}, {}, {});
        QCOMPARE(j.etat(), LogiqueJournal::Etat::Vide);
        QCOMPARE(j.erreur(), std::optional<QString>(QStringLiteral("Maintenance."))); // pas effacée par la lecture
        // The start date is one day after the end date: this yields a message and leaves the state
        // unchanged.
        j.definirFiltres(FiltresJournal{.du = QDate(2025, 12, 18), .au = QDate(2025, 12, 17)});
        QCOMPARE(j.etat(), LogiqueJournal::Etat::Vide); // vide reste vide, filtres ou non
        QCOMPARE(j.messageFiltres(), QStringLiteral("La date de début est après la date de fin."));
    }

    void credits()
    {
        const QList<Vente> ventes = journal();
        LogiqueJournal j;
        // The credits and the rows are separate arguments. The heading and total follow the credit
        // list, 70000 + 5000 = 75000, even though the rows were built with a single credit.
        j.definir(ventes, {credit(ventes[1], 70000), credit(ventes[0], 5000)},
                  LogiqueJournal::batirLignes(ventes, {credit(ventes[1], 70000)}));
        QCOMPARE(j.teteCredits(), QStringLiteral("💳 Crédits en cours (2)"));
        QCOMPARE(j.totalDesCredits(), Montant(75000));
        // A credit is looked up by the id of its sale; a sale without one gives an empty result.
        QCOMPARE(j.credit("v2")->restant, Montant(70000));
        QVERIFY(!j.credit("v3"));
    }
};

QTEST_MAIN(TestLogiqueCaisseJournal)
#include "test_logique_caisse_journal.moc"
