// La caisse à l'écran, devant le vrai cœur et un faux serveur : ouverture, chiffres (en
// ligne et, hors ligne, tenus par les ventes faites sans réseau), clôture qui attend un
// comptage et une confirmation, résumé de la clôture gardé et imprimé (PDF relu).
#include "receipt/imprimante_pdf.h"
#include "receipt/lecture_pdf.h"
#include "sales/fenetre_page.h"
#include "sales/officine_credits.h"
#include "support/reponses_boites.h"
#include "ui/receipt/formats_facture.h"
#include "ui/sales/page_caisse.h"
#include "ui/widgets/formats.h"
#include "ui/widgets/theme.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace cerulia;
using namespace cerulia::tests;

namespace {

// Une caisse du serveur avec son détail : tiroir = 200 000 + 68 500.
QJsonObject caisseDetaillee()
{
    return QJsonObject{{"id", "k"}, {"fondInitial", "200000"}, {"ouvertAt", "2025-12-18T07:00:00.000Z"},
                       {"nombreVentes", 9}, {"totalEncaisse", 155000}, {"totalTheorique", 268500},
                       {"totalEspeces", 68500}, {"totalCarte", 30000}, {"totalMobileMoney", 56500},
                       {"totalReglements", 12000}};
}

} // namespace

class TestPageCaisse : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dossier;

private Q_SLOTS:
    void initTestCase() { appliquerTheme(*qApp); }

    // En ligne : un fond vide part comme 0 ; les chiffres sont ceux du serveur ; la clôture
    // envoie le comptage tapé et la page revient à « Aucune caisse ouverte. ».
    void caisseEnLigne()
    {
        OfficineCredits o;
        auto *page = new PageCaisse(o.api());
        Fenetre f(page);
        QTRY_COMPARE(page->lectures(), 1);
        QCOMPARE(f.texte("aucuneCaisse"), QStringLiteral("Aucune caisse ouverte."));
        QCOMPARE(f.enfant<QLineEdit>("fondInitial")->placeholderText(), QStringLiteral("Fond de caisse initial (GNF)"));
        QVERIFY(f.enfant<QPushButton>("boutonOuvrir")->isEnabled());
        QVERIFY(capturer(&f.fenetre, QStringLiteral("caisse_fermee")));

        f.cliquer("boutonOuvrir");
        QTRY_COMPARE(page->lectures(), 2);
        QCOMPARE(dernierCorps(o.serveur, "POST", "/api/officine/caisse/ouvrir"), (QJsonObject{{"fondInitial", 0}}));
        QCOMPARE(f.texte("caisseFond"), QStringLiteral("0 GNF"));

        o.caisse = QJsonObject{{"id", "k2"}, {"fondInitial", "50000.00"}, {"ouvertAt", "2025-12-18T07:00:00.000Z"},
                               {"nombreVentes", 3}, {"totalEncaisse", 27500}, {"totalTheorique", 77500}};
        auto *relue = new PageCaisse(o.api());
        Fenetre g(relue);
        QTRY_COMPARE(relue->lectures(), 1);
        QCOMPARE(g.texte("caisseOuverteLe"), formaterDateHeure("2025-12-18T07:00:00.000Z"));
        QCOMPARE(g.texte("caisseFond"), QStringLiteral("50\u202F000 GNF"));
        QCOMPARE(g.texte("caisseVentes"), QStringLiteral("3 · 27\u202F500 GNF"));
        QCOMPARE(g.texte("caisseTheorique"), QStringLiteral("77\u202F500 GNF"));
        QCOMPARE(g.texte("aucuneCaisse"), aucun);
        QVERIFY(capturer(&g.fenetre, QStringLiteral("caisse_ouverte")));

        QVERIFY(!g.enfant<QPushButton>("boutonCloturer")->isEnabled());
        g.saisir("montantReel", "48000");
        // L'écart se lit avant de clôturer, et la clôture demande confirmation : « Annuler »
        // revient au comptage sans rien envoyer.
        QCOMPARE(g.texte("ecartCaisse"), QStringLiteral("Écart : -29\u202F500 GNF (manque)"));
        g.cliquer("boutonCloturer");
        QDialog *boite = test::boiteOuverte(QStringLiteral("boiteConfirmation"));
        QVERIFY(boite);
        QCOMPARE(test::texteBoite(boite),
                 QStringLiteral("Clôturer la caisse ?\n\nEspèces attendues dans le tiroir : %1\nMontant compté : %2\nÉcart : %3")
                     .arg(QStringLiteral("77\u202F500 GNF"), QStringLiteral("48\u202F000 GNF"), QStringLiteral("-29\u202F500 GNF (manque)")));
        QVERIFY(capturer(boite, QStringLiteral("caisse_confirmation_cloture")));
        QVERIFY(test::repondreBoite(QStringLiteral("boiteConfirmation"), false));
        QTRY_VERIFY(!test::boiteOuverte(QStringLiteral("boiteConfirmation"), 0));
        QCOMPARE(o.serveur.nombre("POST", "/api/officine/caisse/fermer"), 0);
        QVERIFY(relue->caisse());
        g.cliquer("boutonCloturer");
        QVERIFY(test::repondreBoite(QStringLiteral("boiteConfirmation"), true));
        QTRY_COMPARE(relue->lectures(), 2);
        QCOMPARE(dernierCorps(o.serveur, "POST", "/api/officine/caisse/fermer"), (QJsonObject{{"montantReel", 48000}}));
        QCOMPARE(g.texte("aucuneCaisse"), QStringLiteral("Aucune caisse ouverte."));
        QCOMPARE(g.fenetre.findChild<QLineEdit *>("montantReel")->text(), QString()); // vidé, caché
        // Le résumé de la clôture reste sur la page.
        QVERIFY(g.enfant<QFrame>("carteResumeCloture"));
        QVERIFY(g.textes("valeurResume").contains(QStringLiteral("-29\u202F500 GNF (manque)")));
        QVERIFY(capturer(&g.fenetre, QStringLiteral("caisse_resume_cloture")));
    }

    // Le tiroir : fond et espèces ; carte et mobile money à côté, quand le serveur les donne.
    // Une plateforme qui n'envoie que les cinq champs montre son total théorique.
    void tiroirEtDetail_data()
    {
        QTest::addColumn<QJsonObject>("caisse");
        QTest::addColumn<QString>("tiroir");
        QTest::addColumn<QStringList>("detail"); // espèces, carte, mobile money ; vide : caché
        const QJsonObject cinq{{"id", "k"}, {"fondInitial", "200000"}, {"ouvertAt", "2025-12-18T07:00:00.000Z"},
                               {"nombreVentes", 9}, {"totalEncaisse", 155000}, {"totalTheorique", 355000}};
        QJsonObject detail = cinq;
        detail.insert("totalTheorique", 268500);
        detail.insert("totalEspeces", 68500);
        detail.insert("totalCarte", 30000);
        detail.insert("totalMobileMoney", "56500.5");
        detail.insert("totalReglements", 0);
        QTest::newRow("cinq champs") << cinq << QStringLiteral("355\u202F000 GNF") << QStringList{};
        QTest::newRow("détail") << detail << QStringLiteral("268\u202F500 GNF")
                                << QStringList{QStringLiteral("68\u202F500 GNF"), QStringLiteral("30\u202F000 GNF"),
                                               QStringLiteral("56\u202F500,5 GNF")};
    }
    void tiroirEtDetail()
    {
        QFETCH(QJsonObject, caisse);
        QFETCH(QString, tiroir);
        QFETCH(QStringList, detail);
        OfficineCredits o;
        o.caisse = caisse;
        auto *page = new PageCaisse(o.api());
        Fenetre f(page);
        QTRY_VERIFY(page->caisse());
        QCOMPARE(f.texte("caisseTheoriqueLibelle"), QStringLiteral("Espèces attendues dans le tiroir"));
        QCOMPARE(f.texte("caisseTheorique"), tiroir);
        QStringList montres;
        for (const char *nom : {"caisseEspeces", "caisseCarte", "caisseMobileMoney"})
            if (f.fenetre.findChild<QLabel *>(nom)->isVisibleTo(&f.fenetre))
                montres << f.texte(nom);
        QCOMPARE(montres, detail);
        if (!detail.isEmpty())
            QVERIFY(capturer(&f.fenetre, QStringLiteral("caisse_tiroir")));
    }

    // Un comptage vide n'est pas 0 : « Clôturer la caisse » attend un montant de 0 ou plus.
    void clotureAttendUnComptage_data()
    {
        QTest::addColumn<QString>("saisie");
        QTest::addColumn<bool>("actif");
        QTest::newRow("vide") << "" << false;
        QTest::newRow("blancs") << "   " << false;
        QTest::newRow("lettres") << "abc" << false;
        QTest::newRow("négatif") << "-5" << false;
        QTest::newRow("zéro") << "0" << true;
        QTest::newRow("groupé") << "48 000" << true;
        QTest::newRow("virgule") << "48000,5" << true;
    }
    void clotureAttendUnComptage()
    {
        QFETCH(QString, saisie);
        QFETCH(bool, actif);
        OfficineCredits o;
        o.caisse = QJsonObject{{"id", "k1"}, {"fondInitial", "0"}, {"ouvertAt", "2025-12-18T07:00:00.000Z"},
                               {"nombreVentes", 0}, {"totalEncaisse", 0}, {"totalTheorique", 0}};
        auto *page = new PageCaisse(o.api());
        Fenetre f(page);
        QTRY_VERIFY(page->caisse());
        f.enfant<QLineEdit>("montantReel")->setText(saisie);
        QCOMPARE(f.enfant<QPushButton>("boutonCloturer")->isEnabled(), actif);
        // Entrée ne clôture jamais d'emblée : elle ouvre la confirmation, dont Entrée annule.
        QTest::keyClick(f.enfant<QLineEdit>("montantReel"), Qt::Key_Return);
        QDialog *boite = test::boiteOuverte(QStringLiteral("boiteConfirmation"), actif ? 2000 : 0);
        QCOMPARE(boite != nullptr, actif);
        if (boite) {
            QTest::keyClick(boite, Qt::Key_Return);
            QTRY_VERIFY(!boite->isVisible());
        }
        QVERIFY(coeurAuRepos(*o.monde.coeur)); // un envoi parti serait arrivé
        QCOMPARE(o.serveur.nombre("POST", "/api/officine/caisse/fermer"), 0);
        QVERIFY(page->caisse());
    }

    // Refus d'ouverture : le message du serveur, et le fond tapé reste dans son champ ;
    // une lecture impossible montre l'erreur au-dessus du formulaire d'ouverture.
    void refusEtLectureImpossible()
    {
        OfficineCredits o;
        QVERIFY(lectureDAvanceFinie(*o.monde.coeur, o.serveur)); // la panne scriptée est pour la page
        o.serveur.programmer("POST", "/api/officine/caisse/ouvrir",
                             ReponseScriptee::json(409, R"({"message":"Une caisse est déjà ouverte."})"));
        auto *page = new PageCaisse(o.api());
        Fenetre f(page);
        QTRY_COMPARE(f.texte("aucuneCaisse"), QStringLiteral("Aucune caisse ouverte."));
        f.saisir("fondInitial", "50 000");
        f.cliquer("boutonOuvrir");
        QTRY_COMPARE(f.texte("erreurCaisse"), QStringLiteral("Une caisse est déjà ouverte."));
        QCOMPARE(f.enfant<QLineEdit>("fondInitial")->text(), QStringLiteral("50 000"));
        QVERIFY(f.enfant<QPushButton>("boutonOuvrir")->isEnabled());

        o.serveur.programmer("GET", "/api/officine/caisse/courante",
                             ReponseScriptee::json(500, R"({"message":"Base indisponible."})"));
        auto *autre = new PageCaisse(o.api());
        Fenetre g(autre);
        QTRY_COMPARE(g.texte("erreurCaisse"), QStringLiteral("Base indisponible."));
        QCOMPARE(g.texte("aucuneCaisse"), QStringLiteral("Aucune caisse ouverte."));
    }

    // Hors ligne : ouverture à 50000, puis une vente de 12000 en espèces et une à crédit avec
    // 5000 d'acompte faites au comptoir sans réseau ; la page, rouverte, montre les chiffres
    // du cache ; la clôture à 48000 est mise en file et la page revient au formulaire.
    void caisseHorsLigne()
    {
        OfficineCredits o;
        attendre(o.api().catalogue());
        attendre(o.api().clients());
        attendre(o.api().maPharmacie());
        QVERIFY(!attendre(o.api().caisseCourante())); // aucune caisse, connue du cache
        o.synchro().forcerHorsLigne(true);
        auto ouvrirPage = [&](std::unique_ptr<Fenetre> &f) {
            f.reset();
            auto *page = new PageCaisse(o.api());
            f = std::make_unique<Fenetre>(page);
            return QTest::qWaitFor([page] { return page->lectures() >= 1; }, 5000);
        };
        std::unique_ptr<Fenetre> f;
        QVERIFY(ouvrirPage(f));
        f->saisir("fondInitial", "50000");
        f->cliquer("boutonOuvrir");
        QTRY_COMPARE(f->texte("caisseFond"), QStringLiteral("50\u202F000 GNF"));
        QCOMPARE(f->texte("caisseVentes"), QStringLiteral("0 · 0 GNF"));
        QCOMPARE(f->texte("caisseTheorique"), QStringLiteral("50\u202F000 GNF"));

        DonneesVente especes;
        especes.lignes = {{"p2", 1}};
        especes.modePaiement = "ESPECES";
        attendre(o.api().creerVente(especes.versJson()));
        QVERIFY(ouvrirPage(f));
        QCOMPARE(f->texte("caisseVentes"), QStringLiteral("1 · 12\u202F000 GNF"));
        QCOMPARE(f->texte("caisseTheorique"), QStringLiteral("62\u202F000 GNF"));

        DonneesVente credit = especes;
        credit.modePaiement = "CREDIT";
        credit.montantPaye = 5000;
        credit.clientId = "c1";
        attendre(o.api().creerVente(credit.versJson()));
        QVERIFY(ouvrirPage(f));
        QCOMPARE(f->texte("caisseVentes"), QStringLiteral("2 · 17\u202F000 GNF"));
        QCOMPARE(f->texte("caisseTheorique"), QStringLiteral("67\u202F000 GNF"));
        QCOMPARE(f->texte("caisseFond"), QStringLiteral("50\u202F000 GNF"));

        f->saisir("montantReel", "48000");
        f->cliquer("boutonCloturer");
        QVERIFY(test::repondreBoite(QStringLiteral("boiteConfirmation"), true));
        QTRY_COMPARE(f->texte("aucuneCaisse"), QStringLiteral("Aucune caisse ouverte."));
        const QList<Operation> file = o.monde.coeur->outbox().operationsEnAttente();
        QCOMPARE(file.size(), 4);
        // Ouverture et clôture datées du moment où elles ont été faites, comme les ventes.
        QCOMPARE(file.first().corps->toObject().value("fondInitial"), QJsonValue(50000));
        QVERIFY(file.first().corps->toObject().value("effectueLe").isString());
        QCOMPARE(file.last().chemin, QStringLiteral("/officine/caisse/fermer"));
        QCOMPARE(file.last().corps->toObject().value("montantReel"), QJsonValue(48000));
        QVERIFY(file.last().corps->toObject().value("effectueLe").isString());
        QCOMPARE(o.serveur.nombre("POST", "/api/officine/caisse/fermer"), 0);
    }

    // Après la clôture, « Imprimer le résumé » imprime au format du poste, avec la ligne
    // d'en-tête des reçus (sans leur pied, message aux clients), la tête de la pharmacie et
    // chaque chiffre sur sa ligne ; une autre visite de la page l'imprime encore, jusqu'à
    // l'ouverture suivante.
    void resumeImprime_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<double>("largeur");
        QTest::newRow("80mm") << "80mm" << 80.0;
        QTest::newRow("58mm") << "58mm" << 58.0;
        QTest::newRow("A4") << "A4" << 210.0;
    }
    void resumeImprime()
    {
        QFETCH(QString, format);
        QFETCH(double, largeur);
        OfficineCredits o;
        o.caisse = caisseDetaillee();
        enregistrerFormatFacture(o.monde.parametres, format);
        OptionsTicket options;
        options.entete = QStringLiteral("Ouvert 7 jours sur 7");
        enregistrerOptionsTicket(o.monde.parametres, options);
        const QString chemin = m_dossier.filePath(QStringLiteral("resume-%1.pdf").arg(format));
        ImprimantePdf imprimante(chemin);
        auto memoire = std::make_shared<std::optional<ResumeCloture>>();
        const auto monter = [&] {
            return new PageCaisse(DependancesCaisse{.api = o.api(), .parametres = &o.monde.parametres,
                                                    .imprimante = &imprimante, .resume = memoire});
        };
        auto f = std::make_unique<Fenetre>(monter());
        QTRY_VERIFY(f->fenetre.findChild<PageCaisse *>()->caisse());
        QVERIFY(!f->enfant<QPushButton>("boutonImprimerResume")); // rien à imprimer, caisse ouverte
        f->saisir("montantReel", "268 000");
        f->cliquer("boutonCloturer");
        QVERIFY(test::repondreBoite(QStringLiteral("boiteConfirmation"), true));
        QTRY_VERIFY(f->enfant<QPushButton>("boutonImprimerResume"));
        const QString jour = QDateTime::currentDateTime().date().toString(Qt::ISODate);
        if (format == QLatin1String("80mm"))
            QVERIFY(capturer(&f->fenetre, QStringLiteral("caisse_resume_a_imprimer")));

        // Page quittée puis rouverte : le résumé est encore là et s'imprime.
        f = std::make_unique<Fenetre>(monter());
        QTRY_VERIFY(f->enfant<QPushButton>("boutonImprimerResume"));
        QTest::mouseClick(f->enfant<QPushButton>("boutonImprimerResume"), Qt::LeftButton);
        QCOMPARE(imprimante.titres, QStringList{QStringLiteral("Clôture de caisse ") + jour});
        QCOMPARE(imprimante.formats, QStringList{format});

        const PdfLu pdf = PdfLu::lire(chemin);
        QVERIFY(pdf.valide);
        if (const QString artefacts = qEnvironmentVariable("CERULIA_ARTEFACTS"); !artefacts.isEmpty())
            pdf.rendu().save(QDir(artefacts).filePath(QStringLiteral("caisse_resume_imprime_%1.png").arg(format)));
        QCOMPARE(pdf.pages, 1);
        QCOMPARE(pdf.titre, QStringLiteral("Clôture de caisse ") + jour);
        QVERIFY2(qAbs(pdf.tailleMm.width() - largeur) < 0.4, qPrintable(QString::number(pdf.tailleMm.width())));
        const QString texte = pdf.texte.simplified();
        for (const QString &t : {QStringLiteral("Pharmacie du Port"), QStringLiteral("Ouvert 7 jours sur 7"),
                                 QStringLiteral("CLÔTURE DE CAISSE"), formaterDateHeure("2025-12-18T07:00:00.000Z"),
                                 QStringLiteral("Ventes encaissées"), QStringLiteral("9 · 155 000 GNF"),
                                 QStringLiteral("68 500 GNF"), QStringLiteral("12 000 GNF"), QStringLiteral("30 000 GNF"),
                                 QStringLiteral("56 500 GNF"), QStringLiteral("Espèces attendues dans"),
                                 QStringLiteral("268 500 GNF"), QStringLiteral("268 000 GNF"),
                                 QStringLiteral("-500 GNF (manque)")})
            QVERIFY2(texte.contains(t), qPrintable(t + QStringLiteral("\n— dans —\n") + texte));
        // Chaque valeur sur la ligne de son libellé, à sa droite (un libellé long passe à la
        // ligne) ; sur 58 mm, juste dessous, à droite.
        const bool empile = format == QLatin1String("58mm");
        for (const auto &[libelle, valeur] : {std::pair{"initial", "200"}, std::pair{"reçues", "68"},
                                              std::pair{"Carte", "30"}, std::pair{"compté", "268"},
                                              std::pair{"Écart", "(manque)"}}) {
            const QList<PdfLu::Mot> a = pdf.trouver(QString::fromUtf8(libelle));
            const QList<PdfLu::Mot> b = pdf.trouver(QString::fromUtf8(valeur));
            QVERIFY2(!a.isEmpty() && !b.isEmpty(), libelle);
            const QRectF l = a.first().boite;
            const bool aligne = std::any_of(b.cbegin(), b.cend(), [&](const PdfLu::Mot &m) {
                if (empile)
                    return m.boite.top() > l.bottom() - 0.5 && m.boite.top() < l.bottom() + 4 && m.boite.left() > l.right();
                return qAbs(m.boite.center().y() - l.center().y()) < 1.0 && m.boite.left() > l.right();
            });
            QVERIFY2(aligne, libelle);
        }
        QVERIFY(!texte.contains(QStringLiteral("Merci de votre visite")));

        // Une caisse rouverte : plus de résumé, ni à l'écran ni à imprimer.
        o.caisse.reset();
        f = std::make_unique<Fenetre>(monter());
        QTRY_VERIFY(f->enfant<QPushButton>("boutonOuvrir"));
        QTRY_COMPARE(f->fenetre.findChild<PageCaisse *>()->lectures(), 1);
        f->cliquer("boutonOuvrir");
        QTRY_COMPARE(f->fenetre.findChild<PageCaisse *>()->lectures(), 2);
        QVERIFY(!memoire->has_value());
        QVERIFY(!f->enfant<QFrame>("carteResumeCloture"));
    }
};

QTEST_MAIN(TestPageCaisse)
#include "test_page_caisse.moc"
