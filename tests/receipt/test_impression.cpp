// Impression des factures : PDF dans les quatre formats, relus avec poppler ; dialogue système.
#include "receipt/imprimante_pdf.h"
#include "receipt/lecture_pdf.h"
#include "receipt/ventes_exemple.h"
#include "core/storage/parametres.h"
#include "ui/receipt/formats_facture.h"
#include "ui/receipt/vue_facture.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPrintDialog>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace cerulia;
using namespace cerulia::tests;

namespace {

Vente venteACredit()
{
    return vente({{"statut", "CREDIT"}, {"modePaiement", "CREDIT"}, {"montantPaye", "10000"}});
}

double centre(const PdfLu::Mot &m)
{
    return m.boite.center().x();
}

// Sortie d'un outil de poppler (pdfinfo, pdftotext…) ; vide quand il échoue.
QString outilPdf(const QString &outil, const QStringList &arguments)
{
    QProcess p;
    p.start(outil, arguments);
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// « Page size: 226.77 x 300.5 pts » de pdfinfo, en points.
QSizeF taillePdfinfo(const QString &chemin)
{
    const QRegularExpression motif(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts"));
    const QRegularExpressionMatch m = motif.match(outilPdf(QStringLiteral("pdfinfo"), {chemin}));
    return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
}

} // namespace

class TestImpression : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dossier;
    int m_numero = 0;

    // Imprime la vente affichée par une VueFacture, au format donné (ou enregistré), dans un PDF.
    PdfLu imprimer(const Vente &v, const std::optional<QString> &format, const OptionsTicket &options = {},
                   ParametresMemoire *parametres = nullptr, QStringList *titres = nullptr)
    {
        ParametresMemoire local;
        ParametresMemoire &p = parametres ? *parametres : local;
        enregistrerOptionsTicket(p, options);
        VueFacture vue(p);
        vue.setVente(v);
        ImprimantePdf imprimante(m_dossier.filePath(QStringLiteral("f%1.pdf").arg(++m_numero)));
        imprimerFacture(&vue, v.numeroFacture, format, p, imprimante);
        if (titres)
            *titres = imprimante.titres;
        return PdfLu::lire(imprimante.chemin());
    }

    static OptionsTicket optionsDemo()
    {
        OptionsTicket o;
        o.entete = QStringLiteral("Votre santé, notre priorité");
        o.pied = QStringLiteral("Merci de votre visite !\nÀ bientôt");
        o.logoSurTicket = true;
        o.logoDataUrl = dataUrlPng(QSize(240, 120));
        return o;
    }

private Q_SLOTS:
    // Les quatre formats : papier, marges, tête, textes et pied ; un PNG de chacun pour relecture.
    void formats_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("ticket");
        QTest::addColumn<double>("largeur");
        QTest::addColumn<double>("hauteur"); // 0 : aussi long que le contenu
        QTest::addColumn<double>("marge"); // marge de gauche attendue du texte
        QTest::newRow("80mm") << "80mm" << true << 80.0 << 0.0 << 3.0;
        QTest::newRow("58mm") << "58mm" << true << 58.0 << 0.0 << 2.0;
        QTest::newRow("A4") << "A4" << false << 210.0 << 297.0 << 14.0;
        QTest::newRow("A5") << "A5" << false << 148.0 << 210.0 << 14.0;
    }

    void formats()
    {
        QFETCH(QString, format);
        QFETCH(bool, ticket);
        QFETCH(double, largeur);
        QFETCH(double, hauteur);
        QFETCH(double, marge);
        QStringList titres;
        const PdfLu pdf = imprimer(venteACredit(), format, optionsDemo(), nullptr, &titres);
        QVERIFY(pdf.valide);
        QCOMPARE(titres, QStringList{"Facture FACT-000123"});
        QCOMPARE(pdf.titre, QStringLiteral("Facture FACT-000123"));
        QCOMPARE(pdf.pages, 1);
        // Le PDF arrondit le papier au point (0,35 mm).
        QVERIFY2(qAbs(pdf.tailleMm.width() - largeur) < 0.4, qPrintable(QString::number(pdf.tailleMm.width())));
        if (hauteur > 0)
            QVERIFY(qAbs(pdf.tailleMm.height() - hauteur) < 0.4);

        const QString texte = pdf.texte.simplified();
        for (const char *t : {"Pharmacie du Port", "Votre santé, notre priorité", "Autorisation : AUT-2024-117",
                              "FACTURE", "FACT-000123", "Client : Mariama Diallo · +224 622 11 22 33", "Désignation",
                              "P.U.", "Qté", "Paracétamol", "TOTAL", "Payé", "Reste à payer",
                              "Mode de paiement : Crédit"})
            QVERIFY2(texte.contains(QString::fromUtf8(t)), t);
        QVERIFY(texte.contains(QString::fromUtf8("26 500 GNF")));

        double gauche = 1e9, droite = 0, haut = 1e9, bas = 0;
        for (const PdfLu::Mot &m : pdf.mots) {
            gauche = qMin(gauche, m.boite.left());
            droite = qMax(droite, m.boite.right());
            haut = qMin(haut, m.boite.top());
            bas = qMax(bas, m.boite.bottom());
        }
        // Le texte commence à la marge (ligne du client, alignée à gauche) et ne la dépasse pas à droite.
        QVERIFY2(gauche >= marge - 0.3 && gauche < marge + 1.0, qPrintable(QString::number(gauche)));
        QVERIFY2(droite <= pdf.tailleMm.width() - marge + 0.3, qPrintable(QString::number(droite)));
        QVERIFY(haut >= (ticket ? 3.0 : 14.0) - 0.3);
        if (ticket) {
            // Aussi long que le contenu : 3 mm sous la dernière ligne, à l'interligne près.
            const double reste = pdf.tailleMm.height() - bas;
            QVERIFY2(reste > 2.5 && reste < 6.0, qPrintable(QString::number(reste)));
        }

        const QList<PdfLu::Mot> nom = pdf.trouver(QStringLiteral("Pharmacie"));
        const QList<PdfLu::Mot> facture = pdf.trouver(QStringLiteral("FACTURE"));
        QCOMPARE(nom.size(), 1);
        QCOMPARE(facture.size(), 1);
        const double milieu = pdf.tailleMm.width() / 2;
        if (ticket) {
            // Tête empilée et centrée : la pharmacie d'abord.
            QVERIFY(facture[0].boite.top() > nom[0].boite.bottom());
            QVERIFY(qAbs(centre(facture[0]) - milieu) < 1.0);
        } else {
            // Tête côte à côte, alignée en haut : la facture contre la marge de droite.
            QVERIFY(qAbs(facture[0].boite.top() - nom[0].boite.top()) < 3.0);
            QVERIFY(qAbs(facture[0].boite.right() - (pdf.tailleMm.width() - marge)) < 0.6);
            QVERIFY(nom[0].boite.left() < marge + 0.6);
        }
        // Pied de deux lignes : deux lignes centrées.
        const QList<PdfLu::Mot> merci = pdf.trouver(QStringLiteral("Merci"));
        const QList<PdfLu::Mot> bientot = pdf.trouver(QStringLiteral("bientôt"));
        QCOMPARE(merci.size(), 1);
        QCOMPARE(bientot.size(), 1);
        QVERIFY(bientot[0].boite.top() >= merci[0].boite.bottom() - 0.2);
        const QList<PdfLu::Mot> visite = pdf.trouver(QStringLiteral("!"));
        const double finMerci = visite.isEmpty() ? merci[0].boite.right() : visite.last().boite.right();
        QVERIFY(qAbs((merci[0].boite.left() + finMerci) / 2 - milieu) < 1.5);
        QVERIFY(qAbs(pdf.trouver(QStringLiteral("À")).value(0).boite.left() + bientot[0].boite.right() - 2 * milieu) < 3.0);

        const QString dossier = qEnvironmentVariable("CERULIA_ARTEFACTS");
        if (!dossier.isEmpty()) {
            QDir().mkpath(dossier);
            QVERIFY(pdf.rendu().save(dossier + QStringLiteral("/facture-%1.png").arg(format)));
        }
    }

    // Texte de base : 10 px sur 58 mm, 11 px sur 80 mm, 14 px sur page.
    void tailleDuTexte()
    {
        auto hauteur = [&](const QString &format) {
            return imprimer(vente(), format).trouver(QStringLiteral("Désignation")).value(0).boite.height();
        };
        const double h58 = hauteur("58mm"), h80 = hauteur("80mm"), hA5 = hauteur("A5");
        QVERIFY(h58 > 0);
        QVERIFY2(qAbs(h58 / h80 - 10.0 / 11.0) < 0.04, qPrintable(QString::number(h58 / h80)));
        QVERIFY2(qAbs(hA5 / h80 - 14.0 / 11.0) < 0.05, qPrintable(QString::number(hA5 / h80)));
    }

    void ventePayeeSansPayeNiReste()
    {
        const PdfLu pdf = imprimer(vente({{"montantPaye", "1000"}}), QStringLiteral("80mm"));
        QVERIFY(pdf.texte.contains("TOTAL"));
        QVERIFY(!pdf.texte.contains(QStringLiteral("Payé")));
        QVERIFY(!pdf.texte.contains(QStringLiteral("Reste à payer")));
    }

    // Un produit au nom balisé s'imprime tel quel.
    void donneesImprimeesTellesQuelles()
    {
        const PdfLu pdf = imprimer(
            vente({{"lignes", QJsonArray{QJsonObject{{"libelle", "<b>x</b>"}, {"prixUnitaire", "10"}, {"quantite", 1}}}},
                   {"clientNom", "<i>&amp;</i>"}, {"client", QJsonValue(QJsonValue::Null)}}),
            QStringLiteral("A5"));
        QVERIFY(pdf.texte.contains(QStringLiteral("<b>x</b>")));
        QVERIFY(pdf.texte.contains(QStringLiteral("Client : <i>&amp;</i>")));
    }

    void venteSansNumero()
    {
        QStringList titres;
        const PdfLu pdf = imprimer(vente({{"numeroFacture", QJsonValue(QJsonValue::Null)}}), QStringLiteral("80mm"), {},
                                   nullptr, &titres);
        QCOMPARE(titres, QStringList{"Facture "});
        QVERIFY(pdf.texte.contains(QStringLiteral("9f3c2a71")));
        QVERIFY(!pdf.texte.contains(QStringLiteral("9f3c2a71-")));
    }

    // Format omis : celui du poste, « 80mm » quand l'enregistré n'est pas un des quatre.
    void formatEnregistre_data()
    {
        QTest::addColumn<QString>("enregistre");
        QTest::addColumn<QString>("donne");
        QTest::addColumn<QString>("imprime");
        QTest::newRow("rien") << "" << "" << "80mm";
        QTest::newRow("58mm enregistré") << "58mm" << "" << "58mm";
        QTest::newRow("A3 enregistré") << "A3" << "" << "80mm";
        QTest::newRow("format donné") << "58mm" << "A5" << "A5";
    }

    void formatEnregistre()
    {
        QFETCH(QString, enregistre);
        QFETCH(QString, donne);
        QFETCH(QString, imprime);
        ParametresMemoire p;
        if (!enregistre.isEmpty())
            enregistrerFormatFacture(p, enregistre);
        VueFacture vue(p);
        vue.setVente(vente());
        ImprimantePdf imprimante(m_dossier.filePath(QStringLiteral("enregistre.pdf")));
        imprimerFacture(&vue, QStringLiteral("FACT-000123"), donne.isEmpty() ? std::nullopt : std::optional(donne), p,
                        imprimante);
        QCOMPARE(imprimante.formats, QStringList{imprime});
        const PdfLu pdf = PdfLu::lire(imprimante.chemin());
        QCOMPARE(qRound(pdf.tailleMm.width()), imprime == u"A5" ? 148 : imprime == u"58mm" ? 58 : 80);
    }

    void rienSansFactureAffichee()
    {
        ParametresMemoire p;
        ImprimantePdf imprimante(m_dossier.filePath(QStringLiteral("rien.pdf")));
        imprimerFacture(nullptr, QStringLiteral("X"), std::nullopt, p, imprimante);
        VueFacture vue(p);
        imprimerFacture(&vue, QStringLiteral("X"), std::nullopt, p, imprimante);
        QVERIFY(imprimante.titres.isEmpty());
        QVERIFY(!QFile::exists(imprimante.chemin()));
    }

    // Le logo : au plus 64 px de haut, proportions gardées, 6 px au-dessous ; absent sans image.
    void logo()
    {
        auto hautDuNom = [&](const OptionsTicket &o) {
            return imprimer(vente(), QStringLiteral("80mm"), o).trouver(QStringLiteral("Pharmacie")).value(0).boite.top();
        };
        const double sans = hautDuNom({});
        OptionsTicket o;
        o.logoSurTicket = true;
        QCOMPARE(hautDuNom(o), sans);
        o.logoDataUrl = dataUrlPng(QSize(120, 240));
        const double avec = hautDuNom(o);
        const double attendu = (64 + 6) * 25.4 / 96;
        QVERIFY2(qAbs(avec - sans - attendu) < 1.0, qPrintable(QString::number(avec - sans)));

        const PdfLu pdf = imprimer(vente(), QStringLiteral("80mm"), o);
        const QImage rendu = pdf.rendu(96);
        // Au centre du haut, la couleur du logo ; à 1 cm du centre, du blanc (32 px de large).
        const int y = qRound(3 * 96 / 25.4) + 20;
        auto proche = [](QRgb a, QColor b) {
            return qAbs(qRed(a) - b.red()) + qAbs(qGreen(a) - b.green()) + qAbs(qBlue(a) - b.blue()) < 12;
        };
        QVERIFY(proche(rendu.pixel(rendu.width() / 2, y), QColor(2, 128, 144)));
        QVERIFY(proche(rendu.pixel(rendu.width() / 2 + 38, y), Qt::white));
    }

    // Le vrai chemin : le dialogue du système s'ouvre, rien n'est imprimé sans lui.
    void dialogueSysteme()
    {
        QWidget fenetre;
        fenetre.show();
        ParametresMemoire p;
        enregistrerFormatFacture(p, QStringLiteral("58mm"));
        VueFacture vue(p);
        vue.setVente(vente());
        ImprimanteSysteme systeme(&fenetre);

        imprimerFacture(&vue, QStringLiteral("FACT-000123"), std::nullopt, p, systeme);
        QPrintDialog *dialogue = fenetre.findChild<QPrintDialog *>();
        QVERIFY(dialogue);
        QTRY_VERIFY(dialogue->isVisible());
        QCOMPARE(dialogue->printer()->docName(), QStringLiteral("Facture FACT-000123"));
        QCOMPARE(qRound(dialogue->printer()->pageLayout().pageSize().size(QPageSize::Millimeter).width()), 58);
        dialogue->reject();
        QTRY_VERIFY(!fenetre.findChild<QPrintDialog *>());

        // Accepté vers un fichier PDF : le document part à l'imprimante choisie.
        const QString chemin = m_dossier.filePath(QStringLiteral("dialogue.pdf"));
        imprimerFacture(&vue, QStringLiteral("FACT-000123"), QStringLiteral("A4"), p, systeme);
        dialogue = fenetre.findChild<QPrintDialog *>();
        QVERIFY(dialogue);
        // Ce poste n'a pas d'imprimante : le dialogue propose l'impression dans un fichier,
        // dont l'utilisateur saisit le nom.
        QLineEdit *fichier = dialogue->findChild<QLineEdit *>(QStringLiteral("filename"));
        if (!fichier)
            QSKIP("ce dialogue d'impression n'offre pas de champ de fichier");
        QTRY_VERIFY(dialogue->isVisible());
        fichier->setText(chemin);
        QVERIFY(!QFile::exists(chemin));
        dialogue->accept();
        QTRY_VERIFY(!fenetre.findChild<QPrintDialog *>());
        const PdfLu pdf = PdfLu::lire(chemin);
        QVERIFY(pdf.valide);
        QVERIFY(pdf.texte.contains(QStringLiteral("Pharmacie du Port")));
    }

    // Par le vrai dialogue, accepté vers un fichier : le papier du format revient
    // (la sortie PDF du dialogue remet une page Letter) ; pdfinfo le lit en points.
    void dialogueGardeLePapier_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<double>("largeurPt");
        QTest::addColumn<double>("hauteurPt"); // 0 : aussi long que le contenu
        QTest::newRow("80mm") << "80mm" << 226.8 << 0.0;
        QTest::newRow("58mm") << "58mm" << 164.4 << 0.0;
        QTest::newRow("A5") << "A5" << 419.5 << 595.3;
    }

    void dialogueGardeLePapier()
    {
        QFETCH(QString, format);
        QFETCH(double, largeurPt);
        QFETCH(double, hauteurPt);
        QWidget fenetre;
        fenetre.show();
        ParametresMemoire p;
        enregistrerFormatFacture(p, format);
        VueFacture vue(p);
        vue.setVente(venteACredit());
        ImprimanteSysteme systeme(&fenetre);
        imprimerFacture(&vue, QStringLiteral("FACT-000123"), std::nullopt, p, systeme);
        QPrintDialog *dialogue = fenetre.findChild<QPrintDialog *>();
        QVERIFY(dialogue);
        QTRY_VERIFY(dialogue->isVisible());
        QLineEdit *fichier = dialogue->findChild<QLineEdit *>(QStringLiteral("filename"));
        if (!fichier)
            QSKIP("ce dialogue d'impression n'offre pas de champ de fichier");
        const QString chemin = m_dossier.filePath(QStringLiteral("dialogue-%1.pdf").arg(format));
        fichier->setText(chemin);
        dialogue->accept();
        QTRY_VERIFY(!fenetre.findChild<QPrintDialog *>());
        const QSizeF taille = taillePdfinfo(chemin);
        QVERIFY2(qAbs(taille.width() - largeurPt) < 0.6, qPrintable(QString::number(taille.width())));
        if (hauteurPt > 0)
            QVERIFY2(qAbs(taille.height() - hauteurPt) < 0.6, qPrintable(QString::number(taille.height())));
        else
            QVERIFY2(taille.height() > 150 && taille.height() < 700, qPrintable(QString::number(taille.height())));
        // Marges gardées : le texte commence à 3 mm (80 mm) ou 2 mm (58 mm) du bord, 14 mm sur page.
        const PdfLu pdf = PdfLu::lire(chemin);
        const QList<PdfLu::Mot> client = pdf.trouver(QStringLiteral("Client"));
        QVERIFY(!client.isEmpty());
        const double marge = format == u"80mm" ? 3.0 : format == u"58mm" ? 2.0 : 14.0;
        QVERIFY2(qAbs(client[0].boite.left() - marge) < 1.0, qPrintable(QString::number(client[0].boite.left())));

        // La page de 80 mm rendue par pdftoppm, pour relecture.
        const QString dossier = qEnvironmentVariable("CERULIA_ARTEFACTS");
        if (format == u"80mm" && !dossier.isEmpty()) {
            QDir().mkpath(dossier);
            outilPdf(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("150"),
                                                  QStringLiteral("-singlefile"), chemin,
                                                  dossier + QStringLiteral("/ticket-80mm-dialogue")});
            QVERIFY(QFile::exists(dossier + QStringLiteral("/ticket-80mm-dialogue.png")));
        }
    }

    // Après le dialogue : le papier remis par défaut est remplacé par celui du document,
    // un papier choisi exprès est gardé.
    void papierApresDialogue_data()
    {
        QTest::addColumn<QPageSize>("choisi");
        QTest::addColumn<QPageSize>("voulu");
        QTest::addColumn<QPageSize>("defautImprimante");
        QTest::addColumn<bool>("remis");
        const QPageSize ticket(QSizeF(80, 106), QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
        const QPageSize rouleau(QSizeF(80, 297), QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
        QTest::newRow("Letter du fichier PDF") << QPageSize(QPageSize::Letter) << ticket << QPageSize() << true;
        QTest::newRow("A4 par défaut") << QPageSize(QPageSize::A4) << ticket << QPageSize() << true;
        QTest::newRow("papier de l'imprimante") << rouleau << ticket << rouleau << true;
        QTest::newRow("le même papier") << ticket << ticket << QPageSize() << false;
        QTest::newRow("A5 choisi exprès") << QPageSize(QPageSize::A5) << ticket << QPageSize() << false;
        QTest::newRow("rouleau choisi exprès") << rouleau << ticket << QPageSize(QPageSize::A4) << false;
        QTest::newRow("page A4 gardée") << QPageSize(QPageSize::A4) << QPageSize(QPageSize::A4) << QPageSize() << false;
    }

    void papierApresDialogue()
    {
        QFETCH(QPageSize, choisi);
        QFETCH(QPageSize, voulu);
        QFETCH(QPageSize, defautImprimante);
        QFETCH(bool, remis);
        QCOMPARE(papierRemisParDefaut(choisi, voulu, defautImprimante), remis);
    }

    // Un pilote qui remplace la page de 80 × 106 mm par 80 × 297 mm : les lettres gardent
    // leurs proportions et leur taille (une seule échelle), le ticket reste en haut.
    void echelleUniformeSurPageAllongee()
    {
        auto imprimerSur = [&](std::optional<QSizeF> papierMm) {
            ParametresMemoire p;
            VueFacture vue(p);
            vue.setVente(vente());
            const QString chemin = m_dossier.filePath(QStringLiteral("pilote%1.pdf").arg(++m_numero));
            ImprimantePdf imprimante(chemin);
            if (papierMm)
                imprimante.pilote = [papier = *papierMm](QPrinter &i) {
                    i.setPageSize(QPageSize(papier, QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
                };
            imprimerFacture(&vue, QStringLiteral("FACT-000123"), QStringLiteral("80mm"), p, imprimante);
            return PdfLu::lire(chemin);
        };
        const PdfLu normal = imprimerSur(std::nullopt);
        const PdfLu long_ = imprimerSur(QSizeF(80, 297));
        QVERIFY(qAbs(long_.tailleMm.height() - 297) < 0.5);
        QCOMPARE(long_.pages, 1);
        const QRectF a = normal.trouver(QStringLiteral("Désignation")).value(0).boite;
        const QRectF b = long_.trouver(QStringLiteral("Désignation")).value(0).boite;
        QVERIFY(a.height() > 0 && b.height() > 0);
        QVERIFY2(qAbs(b.height() / a.height() - 1) < 0.03, qPrintable(QString::number(b.height() / a.height())));
        QVERIFY2(qAbs(b.width() / a.width() - 1) < 0.03, qPrintable(QString::number(b.width() / a.width())));
        QVERIFY(qAbs(b.top() - a.top()) < 0.5);

        // Une page plus courte que le ticket : la suite passe sur une deuxième page, sans étirement.
        const PdfLu court = imprimerSur(QSizeF(80, 60));
        QVERIFY(court.pages >= 2);
        QVERIFY(court.texte.contains(QStringLiteral("Merci de votre visite")));
    }

    // Les colonnes ne se touchent pas : pdftotext -layout les sépare par des blancs ; les
    // chiffres d'un montant restent ensemble.
    void colonnesSeparees_data()
    {
        QTest::addColumn<QString>("format");
        QTest::newRow("80mm") << "80mm";
        QTest::newRow("58mm") << "58mm";
        QTest::newRow("A5") << "A5";
    }

    void colonnesSeparees()
    {
        QFETCH(QString, format);
        ParametresMemoire p;
        VueFacture vue(p);
        vue.setVente(venteACredit());
        const QString chemin = m_dossier.filePath(QStringLiteral("colonnes-%1.pdf").arg(format));
        ImprimantePdf imprimante(chemin);
        imprimerFacture(&vue, QStringLiteral("FACT-000123"), format, p, imprimante);
        const QString texte = outilPdf(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), chemin, QStringLiteral("-")});
        QVERIFY(!texte.isEmpty());
        for (const char *motif : {"P\\.U\\.\\s+Qté\\s+Total", "TOTAL\\s+36", "Payé\\s+10", "Reste à payer\\s+26",
                                  "Désignation\\s+P\\.U\\.",
                                  // un montant ne se coupe pas entre ses chiffres, même sur 58 mm
                                  "12[ \\x{00A0}\\x{202F}]000"})
            QVERIFY2(QRegularExpression(QString::fromUtf8(motif)).match(texte).hasMatch(),
                     qPrintable(QString::fromUtf8(motif) + QStringLiteral("\n") + texte));
    }
};

QTEST_MAIN(TestImpression)
#include "test_impression.moc"
