// La page des rapports devant le vrai cœur et un faux serveur : période par défaut et boutons,
// dates vides, à moitié tapées ou choisies au calendrier, cartes et tableaux, réponse périmée
// écartée, échecs ; le graphique vu aux pixels et son infobulle en texte brut ; l'export CSV
// relu.
#include "support/capture.h"
#include "support/monde_test.h"
#include "ui/admin/graphique_ventes.h"
#include "ui/admin/page_rapports.h"
#include "ui/admin/rapports.h"
#include "ui/widgets/theme.h"

#include "core/api/api.h"
#include "core/session/offline_provider.h"
#include "core/transport/transport.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDir>
#include <QHelpEvent>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <QUrlQuery>
#include <QVBoxLayout>

using namespace cerulia;
using namespace cerulia::tests;

namespace {

// Only the period, the turnover and the series vary; the other figures are fixed, and the tests
// compare the page against them (42 sales, 120 articles, 23.5 %). The two product labels hold a
// semicolon and double quotes, so the CSV export has to quote them.
QJsonObject rapportJson(const QString &du, const QString &au, double ca, const QJsonArray &serie = {})
{
    return {{"periode", QJsonObject{{"du", du}, {"au", au}}},
            {"ca", ca},
            {"nombreVentes", 42},
            {"panierMoyen", 12500.5},
            {"nbArticles", 120},
            {"margeEstimee", 98000},
            {"tauxMarge", 23.5},
            {"valeurStock", 4500000},
            {"serie", serie},
            {"parMode", QJsonArray{QJsonObject{{"mode", "ESPECES"}, {"count", 30}, {"montant", 300000}},
                                   QJsonObject{{"mode", "BON_ACHAT"}, {"count", 2}, {"montant", 5000}}}},
            {"topProduits", QJsonArray{QJsonObject{{"libelle", "Paracétamol; 500 mg"}, {"quantite", 40}, {"ca", 100000.5}},
                                       QJsonObject{{"libelle", "Amoxicilline \"forte\""}, {"quantite", 12}, {"ca", 144000}}}}};
}

// Each test that needs the page builds its own world, so the recorded requests and the scripted
// reply never carry over from one test to the next.
struct MondeRapports
{
    MondeTest monde;
    std::unique_ptr<Coeur> coeur;
    QList<QUrlQuery> demandes; // requêtes de la page (et du préchargement) vers les rapports
    // The reply is computed when the request arrives, so a test can replace this function midway
    // and only later requests see the change. By default it echoes the dates asked for, and its
    // two days add up to the turnover: 100000 + 50000 = 150000.
    std::function<ReponseScriptee(const QUrlQuery &)> repondre = [](const QUrlQuery &q) {
        return ReponseScriptee::json(200, QJsonDocument(rapportJson(q.queryItemValue("du"), q.queryItemValue("au"), 150000,
                                                                    QJsonArray{QJsonObject{{"date", "2026-01-30"}, {"montant", 100000}},
                                                                               QJsonObject{{"date", "2026-01-31"}, {"montant", 50000}}}))
                                                  .toJson(QJsonDocument::Compact));
    };

    MondeRapports()
    {
        // The clock is fixed because the default dates derive from today. Both ends count: 2 to 31
        // January makes 30 days.
        monde.temps.definirMaintenant(QDateTime(QDate(2026, 1, 31), QTime(10, 0), Qt::UTC));
        // Other paths get nullopt, so this handler claims nothing but the reports. The request is
        // recorded before the reply is built, which means failed reads are listed in demandes too.
        monde.avant = [this](const RequeteRecue &r) -> std::optional<ReponseScriptee> {
            if (!r.chemin.startsWith(QLatin1String("/api/officine/rapports")))
                return std::nullopt;
            const QUrlQuery q(r.chemin.section(u'?', 1));
            demandes << q;
            return repondre(q);
        };
        // The handler above and the remembered session are both in place before the core is
        // created, so a request it makes early on is already recorded.
        monde.sessionMemorisee(QStringLiteral("admin"));
        coeur = monde.creerCoeur();
    }
    // Members are destroyed in reverse order, so repondre and demandes would go before coeur.
    // Resetting it first keeps them alive for the handler, which captures this, while the core
    // shuts down.
    ~MondeRapports() { coeur.reset(); }
};

// Declare it after its MondeRapports: the page keeps pointers to that world's API and clock, and
// locals are destroyed in reverse order, so the screen goes first.
struct Ecran
{
    QWidget fenetre;
    // Not deleted here: adding it to the layout makes it a child of fenetre, which destroys it.
    PageRapports *page;
    QString fichierChoisi;
    QStringList nomsProposes;

    explicit Ecran(MondeRapports &m)
    {
        // The file chooser answers at once with fichierChoisi, without opening a dialog. An export
        // is therefore finished when the click returns, and nomsProposes shows both the suggested
        // name and whether the chooser was called at all.
        page = new PageRapports(DependancesRapports{
            .api = m.coeur->api(),
            .temps = &m.monde.temps,
            .choisirFichier = [this](QWidget *, const QString &nom, std::function<void(QString)> suite) {
                nomsProposes << nom;
                suite(fichierChoisi);
            }});
        fenetre.resize(1100, 1000);
        auto *v = new QVBoxLayout(&fenetre);
        v->setContentsMargins(16, 16, 16, 16);
        v->addWidget(page);
        fenetre.show();
    }
    // Returns at once when nothing is loading, and false after 5 seconds. It only waits for a read
    // that the preceding click or edit has already started.
    bool charge() { return QTest::qWaitFor([this] { return !page->chargementEnCours(); }, 5000); }
    QString texte(const QString &nom) const
    {
        auto *l = page->findChild<QLabel *>(nom);
        // A missing label gives a visible marker instead of a null dereference, so the failed
        // comparison shows which text was absent.
        return l ? l->text() : QStringLiteral("<absent>");
    }
    void taper(const QString &champ, const QString &texte)
    {
        auto *c = page->findChild<QLineEdit *>(champ);
        c->selectAll();
        c->setText(texte);
        // setText() emits textChanged but not textEdited, which Qt reserves for the user's typing;
        // the signal is sent by hand to imitate the keyboard.
        Q_EMIT c->textEdited(texte);
    }
};

// Colonne de pixels de la couleur des barres, comptée du bas vers le haut depuis la ligne.
int hauteurBarre(const QImage &image, int x)
{
    int h = 0;
    // Row 175 is the last one above the baseline at 176. The scan does not stop at the first gap:
    // it counts every matching pixel of the column.
    for (int y = 175; y >= 0; --y) {
        const QColor c = image.pixelColor(x, y);
        // The margin of 30 per channel accepts slightly blended edge pixels while rejecting the
        // white background.
        if (qAbs(c.red() - 13) < 30 && qAbs(c.green() - 148) < 30 && qAbs(c.blue() - 136) < 30)
            ++h;
    }
    return h;
}

// The expected pixel positions in the chart test hold only for this 720 × 200 size. The white fill
// gives the colour test a known background, and render() works without showing the widget.
QImage rendu(GraphiqueVentes &g)
{
    QImage image(720, 200, QImage::Format_ARGB32);
    image.fill(Qt::white);
    g.resize(720, 200);
    g.render(&image);
    return image;
}

// Lecture d'un CSV « ; » avec guillemets, comme un tableur.
QList<QStringList> lireCsv(const QString &texte)
{
    // Starts with one empty row, so that last() is valid from the first character.
    QList<QStringList> lignes{{}};
    QString champ;
    bool guillemets = false;
    for (qsizetype i = 0; i < texte.size(); ++i) {
        const QChar c = texte[i];
        if (guillemets) {
            // Inside quotes, a doubled quote stands for one character: \"\"forte\"\" is read as
            // \"forte\". The extra step skips the second quote, which would otherwise close the
            // field. This case must be tested before the closing quote.
            if (c == u'"' && i + 1 < texte.size() && texte[i + 1] == u'"') {
                champ += u'"';
                ++i;
            } else if (c == u'"') {
                guillemets = false;
            } else {
                champ += c;
            }
        } else if (c == u'"') {
            guillemets = true;
        } else if (c == u';') {
            lignes.last() << champ;
            champ.clear();
        } else if (c == u'\r') {
        } else if (c == u'\n') {
            // A line break closes the current field and opens a new row. Inside quotes it never
            // gets here and stays part of the field.
            lignes.last() << champ;
            champ.clear();
            lignes << QStringList{};
        } else {
            champ += c;
        }
    }
    // The final line break leaves an empty row open, which is dropped. The reader relies on that
    // line break to store the last field.
    if (lignes.last().isEmpty())
        lignes.removeLast();
    return lignes;
}

} // namespace

// Most tests drive the page through its named child widgets and then check what the server
// received or what is displayed. graphique and csvSansFormule call the chart and the CSV functions
// directly, with no server.
class TestRapports : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { appliquerTheme(*qApp); }

    void periodes()
    {
        MondeRapports m;
        Ecran e(m);
        QVERIFY(e.charge());
        // The last request is checked rather than the first, since preloading may have asked for
        // reports before the page did.
        QCOMPARE(m.demandes.last().toString(), QStringLiteral("du=2026-01-02&au=2026-01-31"));
        QCOMPARE(e.page->findChild<QLineEdit *>(QStringLiteral("dateDu"))->text(), QStringLiteral("2026-01-02"));
        const qsizetype avant = m.demandes.size();
        QTest::mouseClick(e.page->findChild<QPushButton *>(QStringLiteral("periode30")), Qt::LeftButton);
        QCOMPARE(m.demandes.size(), avant); // mêmes dates : rien
        QTest::mouseClick(e.page->findChild<QPushButton *>(QStringLiteral("periode7")), Qt::LeftButton);
        QVERIFY(e.charge());
        QCOMPARE(m.demandes.last().toString(), QStringLiteral("du=2026-01-25&au=2026-01-31"));
        QTest::mouseClick(e.page->findChild<QPushButton *>(QStringLiteral("periode90")), Qt::LeftButton);
        QVERIFY(e.charge());
        // Ninety days with both ends included: 28 in November from the 3rd, 31 in December and 31
        // in January.
        QCOMPARE(m.demandes.last().toString(), QStringLiteral("du=2025-11-03&au=2026-01-31"));
        QCOMPARE(e.page->findChild<QLineEdit *>(QStringLiteral("dateDu"))->text(), QStringLiteral("2025-11-03"));

        // Une date à moitié tapée ne lit rien ; complète, elle lit ; vide, « du » n'est pas envoyé.
        const qsizetype n = m.demandes.size();
        e.taper(QStringLiteral("dateDu"), QStringLiteral("2026-01-1"));
        // This one has the full length but is not a real day, so checking the shape of the text
        // would not be enough.
        e.taper(QStringLiteral("dateDu"), QStringLiteral("2026-02-30"));
        QCOMPARE(m.demandes.size(), n);
        e.taper(QStringLiteral("dateDu"), QStringLiteral("2026-01-15"));
        QVERIFY(e.charge());
        QCOMPARE(m.demandes.last().toString(), QStringLiteral("du=2026-01-15&au=2026-01-31"));
        e.taper(QStringLiteral("dateDu"), QString());
        QVERIFY(e.charge());
        QCOMPARE(m.demandes.last().toString(), QStringLiteral("au=2026-01-31"));

        // Le calendrier : un jour choisi lit aussitôt.
        QTest::mouseClick(e.page->findChild<QPushButton *>(QStringLiteral("calendrierAu")), Qt::LeftButton);
        QCalendarWidget *cal = e.page->calendrier();
        QVERIFY(cal && cal->isVisible());
        // The signal is emitted directly, as if a day had been picked. The start date is still
        // empty from the previous step, hence a request with \"au\" alone.
        Q_EMIT cal->activated(QDate(2026, 1, 20));
        QVERIFY(e.charge());
        QCOMPARE(m.demandes.last().toString(), QStringLiteral("au=2026-01-20"));
        QCOMPARE(e.page->findChild<QLineEdit *>(QStringLiteral("dateAu"))->text(), QStringLiteral("2026-01-20"));
        // The calendar may go away only once events have been processed, so the check is retried
        // instead of made once.
        QTRY_VERIFY(!e.page->calendrier());
    }

    void affichage()
    {
        MondeRapports m;
        Ecran e(m);
        // Read before the event loop runs again, so the page is still waiting for its first reply.
        QCOMPARE(e.texte(QStringLiteral("chargementRapports")), QStringLiteral("Chargement…"));
        QVERIFY(e.charge());
        QCoreApplication::sendPostedEvents();
        // Thousands are separated by a narrow no-break space (U+202F); an ordinary space would
        // fail the comparison.
        QCOMPARE(e.texte(QStringLiteral("carteCAValeur")), QStringLiteral("150\u202F000 GNF"));
        QCOMPARE(e.texte(QStringLiteral("carteCASousLigne")), QStringLiteral("42 ventes"));
        QCOMPARE(e.texte(QStringLiteral("cartePanierSousLigne")), QStringLiteral("120 articles"));
        QCOMPARE(e.texte(QStringLiteral("carteMargeSousLigne")), QStringLiteral("23,5 % du CA"));
        QCOMPARE(e.texte(QStringLiteral("panneauVentesParJourTitre")), QStringLiteral("Ventes par jour (2026-01-02 → 2026-01-31)"));
        // isVisibleTo() asks whether the widget would show if the page did, so the result depends
        // on the page's own choices and not on the state of the window.
        QVERIFY(e.page->graphique()->isVisibleTo(e.page));
        QVERIFY(!e.page->findChild<QLabel *>(QStringLiteral("aucuneVente"))->isVisibleTo(e.page));
        const QList<QLabel *> modes = e.page->findChildren<QLabel *>(QStringLiteral("libelleMode"));
        QCOMPARE(modes.size(), 2);
        QCOMPARE(modes[0]->text(), QStringLiteral("Espèces"));
        // A mode with no label of its own appears under its raw code, whereas ESPECES above is
        // translated.
        QCOMPARE(modes[1]->text(), QStringLiteral("BON_ACHAT"));
        QCOMPARE(e.page->findChildren<QLabel *>(QStringLiteral("nombreMode"))[1]->text(), QStringLiteral("(2)"));
        QCOMPARE(e.page->findChildren<QLabel *>(QStringLiteral("rangTop"))[1]->text(), QStringLiteral("2"));
        QCOMPARE(e.page->findChildren<QLabel *>(QStringLiteral("quantiteTop"))[0]->text(), QStringLiteral("×40"));

        // Le chiffre d'affaires à 0 : « Aucune vente sur la période. », même avec une série.
        m.repondre = [](const QUrlQuery &) {
            return ReponseScriptee::json(200, QJsonDocument(rapportJson("2026-01-25", "2026-01-31", 0,
                                                                        QJsonArray{QJsonObject{{"date", "2026-01-30"}, {"montant", 0}}}))
                                                  .toJson(QJsonDocument::Compact));
        };
        QTest::mouseClick(e.page->findChild<QPushButton *>(QStringLiteral("periode7")), Qt::LeftButton);
        QVERIFY(e.charge());
        QVERIFY(e.page->findChild<QLabel *>(QStringLiteral("aucuneVente"))->isVisibleTo(e.page));
        QVERIFY(!e.page->graphique()->isVisibleTo(e.page));
    }

    // Deux lectures qui se croisent : seule la réponse à la dernière demande s'affiche.
    void reponsePerimee()
    {
        MondeRapports m;
        // The default reply is copied before being replaced; calling m.repondre from inside the
        // new function would recurse without end.
        const auto normal = m.repondre;
        m.repondre = [normal](const QUrlQuery &q) {
            ReponseScriptee r = normal(q);
            if (q.queryItemValue("du") == QLatin1String("2026-01-25"))
                r.delaiMs = 400; // la première demande répond la dernière
            return r;
        };
        Ecran e(m);
        QVERIFY(e.charge());
        bool ancienneArrivee = false;
        // Watching the network itself tells when the old reply is really over. Without this, the
        // checks below could pass simply because it had not arrived yet.
        QObject::connect(&m.coeur->transport().reseau(), &QNetworkAccessManager::finished, [&](QNetworkReply *r) {
            if (r->url().query().contains(QLatin1String("du=2026-01-25")))
                ancienneArrivee = true;
        });
        QTest::mouseClick(e.page->findChild<QPushButton *>(QStringLiteral("periode7")), Qt::LeftButton);
        QTest::mouseClick(e.page->findChild<QPushButton *>(QStringLiteral("periode90")), Qt::LeftButton);
        QVERIFY(e.page->chargementEnCours());
        QVERIFY(e.charge());
        QCOMPARE(e.page->rapport()->periode.du, QStringLiteral("2025-11-03"));
        // La réponse ancienne arrive : elle ne change rien.
        QSignalSpy charges(e.page, &PageRapports::charge);
        QTRY_VERIFY_WITH_TIMEOUT(ancienneArrivee, 5000);
        // Lets the page handle whatever the late reply left in the queue before the checks that
        // nothing moved.
        QCoreApplication::processEvents();
        QCOMPARE(charges.count(), 0);
        QCOMPARE(e.page->rapport()->periode.du, QStringLiteral("2025-11-03"));
        QVERIFY(!e.page->chargementEnCours());
    }

    void echecs()
    {
        MondeRapports m;
        const auto normal = m.repondre;
        bool echec = true;
        // The flag is captured by reference, so flipping echec changes the next reply without
        // installing a new function.
        m.repondre = [&](const QUrlQuery &q) {
            return echec ? ReponseScriptee::json(500, R"({"message":"Calcul du rapport impossible."})") : normal(q);
        };
        Ecran e(m);
        QVERIFY(e.charge());
        QCOMPARE(e.texte(QStringLiteral("messageRapports")), QStringLiteral("Calcul du rapport impossible."));
        // No report has been read yet, so the loading label stays in place under the error.
        QVERIFY(e.page->findChild<QLabel *>(QStringLiteral("chargementRapports"))->isVisibleTo(e.page));
        echec = false;
        QTest::mouseClick(e.page->findChild<QPushButton *>(QStringLiteral("periode7")), Qt::LeftButton);
        QVERIFY(e.charge());
        QVERIFY(e.page->message().isEmpty());
        echec = true;
        QTest::mouseClick(e.page->findChild<QPushButton *>(QStringLiteral("periode90")), Qt::LeftButton);
        QVERIFY(e.charge());
        // Le rapport précédent reste, sous le message ; il ne répond plus aux champs : pas
        // d'export (un fichier nommé pour 90 jours en contiendrait 7).
        QCOMPARE(e.texte(QStringLiteral("messageRapports")), QStringLiteral("Calcul du rapport impossible."));
        QVERIFY(e.page->findChild<QWidget *>(QStringLiteral("contenuRapports"))->isVisibleTo(e.page));
        QCOMPARE(e.page->rapport()->periode.du, QStringLiteral("2026-01-25"));
        auto *exporter = e.page->findChild<QPushButton *>(QStringLiteral("exporterCsv"));
        QVERIFY(!exporter->isEnabled());
        // Clicking a disabled button has no effect; the empty list below proves that the file
        // chooser was never called.
        QTest::mouseClick(exporter, Qt::LeftButton);
        QVERIFY(e.nomsProposes.isEmpty());
        echec = false;
        QTest::mouseClick(e.page->findChild<QPushButton *>(QStringLiteral("periode7")), Qt::LeftButton);
        QVERIFY(e.charge());
        QVERIFY(exporter->isEnabled());
    }

    void graphique()
    {
        GraphiqueVentes g;
        g.definirSerie({{"2026-01-01", 100}, {"2026-01-02", 50}, {"2026-01-03", 0}, {"2026-01-04", -30}});
        const QImage image = rendu(g);
        // Créneau 672 / 4 = 168 : milieux des barres à 24 + 168 i + 84.
        const int h0 = hauteurBarre(image, 108), h1 = hauteurBarre(image, 276);
        // The highest value, 100, takes the full 152 pixels and 50 takes half, 76. Two pixels of
        // tolerance cover rounding at the edges.
        QVERIFY2(qAbs(h0 - 152) <= 2, qPrintable(QString::number(h0)));
        QVERIFY2(qAbs(h1 - 76) <= 2, qPrintable(QString::number(h1)));
        QCOMPARE(hauteurBarre(image, 444), 0); // zéro : rien
        QCOMPARE(hauteurBarre(image, 612), 0); // négatif : jamais sous la ligne
        // The bar colour has 135 more green than red, while greys have no difference, so date
        // labels may be drawn here but a bar may not.
        for (int y = 178; y < 200; ++y)
            QVERIFY(image.pixelColor(612, y).green() - image.pixelColor(612, y).red() < 30); // aucune teinte sous la ligne
        // Nombre de barres : les plages teintes le long d'une rangée juste au-dessus de la ligne.
        int barres = 0;
        bool dans = false;
        for (int x = 0; x < 720; ++x) {
            const bool teinte = hauteurBarre(image, x) > 0;
            // Adds one only when a tinted column follows an untinted one, so a bar counts once
            // whatever its width.
            barres += teinte && !dans;
            dans = teinte;
        }
        QCOMPARE(barres, 2);
        QCOMPARE(g.barre(3).height(), 0.0);
        QCOMPARE(g.barre(3).bottom(), 176.0);
        QCOMPARE(g.texteInfobulle(1), QStringLiteral("2026-01-02 : 50 GNF"));

        QList<Rapport::PointSerie> trente;
        for (int i = 0; i < 30; ++i)
            trente.append({QStringLiteral("j%1").arg(i), 0});
        g.definirSerie(trente);
        // Each bar takes its slot less 2 pixels: 672 / 30 = 22.4, so 20.4.
        QCOMPARE(g.barre(1).width(), 672.0 / 30 - 2);
        QCOMPARE(g.barre(0).height(), 0.0); // tout à 0 : maximum pris à 1
        QList<Rapport::PointSerie> mille(1000, {QStringLiteral("j"), 5});
        g.definirSerie(mille);
        // Here the slot is 0.672 pixel and subtracting 2 would give a negative width; the bar is
        // held at 1 pixel.
        QCOMPARE(g.barre(999).width(), 1.0);
    }

    // L'infobulle montre la date du serveur telle quelle.
    void infobulle()
    {
        MondeRapports m;
        m.repondre = [](const QUrlQuery &) {
            return ReponseScriptee::json(200, QJsonDocument(rapportJson("2026-01-02", "2026-01-31", 1000,
                                                                        QJsonArray{QJsonObject{{"date", "<b>2026-01-30</b>"}, {"montant", 1000}}}))
                                                  .toJson(QJsonDocument::Compact));
        };
        Ecran e(m);
        QVERIFY(e.charge());
        QCoreApplication::sendPostedEvents();
        GraphiqueVentes *g = e.page->graphique();
        // The point below is derived from the chart's size, so the layout must have given it one
        // first.
        QTRY_VERIFY(g->width() > 100);
        const QPoint milieu(g->width() / 2, g->height() * 150 / 200);
        // With a single day in the series, its bar spans the middle of the chart, and three
        // quarters of the way down is well inside it.
        QCOMPARE(g->barreA(milieu), 0);
        // The help event is sent directly, which avoids moving the real pointer and waiting for
        // the hover delay.
        QHelpEvent aide(QEvent::ToolTip, milieu, g->mapToGlobal(milieu));
        QApplication::sendEvent(g, &aide);
        QTRY_VERIFY(QToolTip::isVisible());
        // Qt tooltips interpret text that looks like HTML, so the tags must arrive escaped to be
        // shown as typed.
        QVERIFY(QToolTip::text().contains(QStringLiteral("&lt;b&gt;2026-01-30&lt;/b&gt; : 1\u202F000 GNF")));
        enregistrerCapture(&e.fenetre, QStringLiteral("rapports"));
        // La page avec l'infobulle posée dessus, là où elle s'ouvre (grab() ne prend pas les
        // fenêtres surgissantes).
        const QString dossier = qEnvironmentVariable("CERULIA_ARTEFACTS");
        // Qt's tooltip class is private, so its window is found by class name. Nothing is written
        // unless the environment variable names a folder.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->inherits("QTipLabel") && w->isVisible() && !dossier.isEmpty() && QDir().mkpath(dossier)) {
                QPixmap image = e.fenetre.grab();
                QPainter peintre(&image);
                peintre.drawPixmap(e.fenetre.mapFromGlobal(w->pos()), w->grab());
                // The painter must release the pixmap before it is saved.
                peintre.end();
                QVERIFY(image.save(QDir(dossier).filePath(QStringLiteral("rapports-infobulle.png"))));
            }
        QToolTip::hideText();
    }

    void exportCsv()
    {
        MondeRapports m;
        Ecran e(m);
        QVERIFY(e.charge());
        QTemporaryDir dossier;
        e.fichierChoisi = dossier.filePath(QStringLiteral("rapport.csv"));
        QSignalSpy exporte(e.page, &PageRapports::exporte);
        QTest::mouseClick(e.page->findChild<QPushButton *>(QStringLiteral("exporterCsv")), Qt::LeftButton);
        QCOMPARE(exporte.count(), 1);
        // Le nom vient de la période du rapport montré, telle que le serveur l'a comprise.
        QCOMPARE(e.nomsProposes, QStringList{QStringLiteral("rapport-2026-01-02-2026-01-31.csv")});
        QFile f(e.fichierChoisi);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray octets = f.readAll();
        QVERIFY(octets.startsWith("\xEF\xBB\xBF"));
        // Skips the three bytes of the UTF-8 mark checked just above; otherwise they would stick
        // to the first field.
        const QList<QStringList> lignes = lireCsv(QString::fromUtf8(octets.mid(3)));
        QVERIFY(lignes.contains(QStringList{QStringLiteral("Période"), QStringLiteral("2026-01-02"), QStringLiteral("2026-01-31")}));
        // contains() compares whole rows, so an extra column would fail. Numbers use a decimal
        // comma and no thousands separator, unlike on the cards.
        QVERIFY(lignes.contains(QStringList{QStringLiteral("Panier moyen"), QStringLiteral("12500,5")}));
        QVERIFY(lignes.contains(QStringList{QStringLiteral("2026-01-30"), QStringLiteral("100000")}));
        QVERIFY(lignes.contains(QStringList{QStringLiteral("Espèces"), QStringLiteral("30"), QStringLiteral("300000")}));
        QVERIFY(lignes.contains(QStringList{QStringLiteral("1"), QStringLiteral("Paracétamol; 500 mg"), QStringLiteral("40"),
                                            QStringLiteral("100000,5")}));
        QVERIFY(lignes.contains(QStringList{QStringLiteral("2"), QStringLiteral("Amoxicilline \"forte\""), QStringLiteral("12"),
                                            QStringLiteral("144000")}));
        QVERIFY(octets.contains("\"Parac\xC3\xA9tamol; 500 mg\""));
        QCOMPARE(e.texte(QStringLiteral("infoRapports")), QStringLiteral("Rapport exporté : ") + e.fichierChoisi);
        // Un dossier qui n'existe pas : un message, rien de perdu.
        e.fichierChoisi = dossier.filePath(QStringLiteral("absent/rapport.csv"));
        QTest::mouseClick(e.page->findChild<QPushButton *>(QStringLiteral("exporterCsv")), Qt::LeftButton);
        QCOMPARE(e.texte(QStringLiteral("messageRapports")), QStringLiteral("Export impossible : le fichier ne peut pas être écrit."));
        QVERIFY(e.page->rapport());
    }

    // Les textes venus du serveur qu'un tableur lirait comme une formule sont désamorcés ;
    // les nombres négatifs restent des nombres. Une période qui n'est pas faite de dates ne
    // finit pas dans un nom de fichier.
    void csvSansFormule()
    {
        Rapport r;
        r.periode = {QStringLiteral("2026-01-01"), QStringLiteral("2026-01-31")};
        r.margeEstimee = -1500;
        // The first four names begin with =, +, - and @ and must gain an apostrophe; the last has
        // its = in the middle and must stay unchanged.
        for (const char *nom : {"=HYPERLINK(\"http://x\")", "+33 sirop", "-Doliprane", "@SOMME(A1)", "Paracétamol = 500"})
            r.topProduits.append({QString::fromUtf8(nom), 1, 100});
        r.parMode.append({QStringLiteral("=1+1"), 1, 100});
        const QList<QStringList> lignes = lireCsv(QString::fromUtf8(rapports::csvRapport(r).mid(3)));
        QStringList produits;
        for (const QStringList &l : lignes)
            if (l.size() == 4 && l[0] != QLatin1String("Rang"))
                produits << l[1];
        QCOMPARE(produits, (QStringList{"'=HYPERLINK(\"http://x\")", "'+33 sirop", "'-Doliprane", "'@SOMME(A1)", "Paracétamol = 500"}));
        QVERIFY(lignes.contains(QStringList{QStringLiteral("'=1+1"), QStringLiteral("1"), QStringLiteral("100")}));
        QVERIFY(lignes.contains(QStringList{QStringLiteral("Marge estimée"), QStringLiteral("-1500")}));
        QCOMPARE(rapports::nomFichierCsv(r), QStringLiteral("rapport-2026-01-01-2026-01-31.csv"));
        r.periode.au = QStringLiteral("../../etc/passwd");
        QCOMPARE(rapports::nomFichierCsv(r), QStringLiteral("rapport.csv"));
        QCOMPARE(rapports::ligneTauxMarge(30.9), QStringLiteral("30,9 % du CA"));
        QCOMPARE(rapports::ligneTauxMarge(25), QStringLiteral("25 % du CA"));
    }

    void horsLigne()
    {
        MondeRapports m;
        {
            // The first screen reads the default period while connected and is then destroyed, so
            // the second can only get that report from what was kept outside the page.
            Ecran e(m);
            QVERIFY(e.charge());
        }
        m.coeur->synchro().forcerHorsLigne(true);
        Ecran e(m);
        QVERIFY(e.charge());
        QVERIFY(e.page->message().isEmpty());
        QCOMPARE(e.page->rapport()->periode.du, QStringLiteral("2026-01-02"));
        // The seven-day period was not read while connected, so having the default one available
        // is not enough: the page must say so.
        QTest::mouseClick(e.page->findChild<QPushButton *>(QStringLiteral("periode7")), Qt::LeftButton);
        QVERIFY(e.charge());
        QCOMPARE(e.page->message(),
                 QStringLiteral("Cette page n'a pas encore été ouverte avec une connexion : ses données ne sont pas disponibles hors ligne."));
    }
};

QTEST_MAIN(TestRapports)
#include "test_rapports.moc"
