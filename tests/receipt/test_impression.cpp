// Impression des factures : PDF dans les quatre formats, relus avec poppler ; dialogue système.
#include "receipt/imprimante_pdf.h"
#include "receipt/lecture_pdf.h"
#include "receipt/ventes_exemple.h"
#include "core/storage/parametres.h"
#include "ui/receipt/formats_facture.h"
#include "ui/receipt/apercu_facture.h"
#include "ui/receipt/style_impression.h"
#include "ui/receipt/vue_facture.h"
#include "support/reponses_boites.h"

#include <QPainter>
#include <QSemaphore>
#include <QTimer>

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

// Une imprimante thermique dont le pilote n'offre que des longueurs fixes, comme beaucoup
// de pilotes de tickets : 80 et 58 mm de large, 100 ou 200 mm de long, et A4.
PapiersImprimante rouleauFixe()
{
    PapiersImprimante p;
    p.nom = QStringLiteral("TM-T20 (rouleau)");
    p.libre = false;
    const auto papier = [](double l, double h, const char *nom) {
        return QPageSize(QSizeF(l, h), QPageSize::Millimeter, QString::fromLatin1(nom), QPageSize::ExactMatch);
    };
    p.offerts = {papier(80, 100, "80 x 100 mm"), papier(80, 200, "80 x 200 mm"), papier(58, 100, "58 x 100 mm"),
                 papier(58, 200, "58 x 200 mm"), papier(72, 297, "72 x 297 mm")};
    p.defaut = p.offerts[1];
    return p;
}

// Une imprimante de bureau sans papier libre.
PapiersImprimante bureau()
{
    PapiersImprimante p;
    p.nom = QStringLiteral("Bureau");
    p.libre = false;
    p.offerts = {QPageSize(QPageSize::A4), QPageSize(QPageSize::A5), QPageSize(QPageSize::Letter)};
    p.defaut = QPageSize(QPageSize::A4);
    return p;
}

// Une vente de n lignes « Produit-i » : assez pour dépasser une page de rouleau.
Vente venteLongue(int n)
{
    QJsonArray lignes;
    for (int i = 1; i <= n; ++i)
        lignes.append(QJsonObject{{"id", QStringLiteral("l%1").arg(i)},
                                  {"libelle", QStringLiteral("Produit-%1 comprimé pelliculé boîte de 30").arg(i)},
                                  {"prixUnitaire", QString::number(1000 + i)},
                                  {"quantite", 2}});
    return vente({{"lignes", lignes}, {"montantTotal", "99999"}});
}

// Les bandes d'encre d'une image (rangées de pixels qui portent du texte), de haut en bas :
// [haut, bas[ et l'étendue horizontale de chacune.
struct BandeEncre
{
    int haut, bas, gauche, droite;
};
QList<BandeEncre> bandesEncre(const QImage &image, int hauteurMax)
{
    QList<BandeEncre> bandes;
    const QImage img = image.convertToFormat(QImage::Format_RGB32);
    bool dedans = false;
    for (int y = 0; y < std::min(img.height(), hauteurMax); ++y) {
        int g = -1, d = -1;
        for (int x = 0; x < img.width(); ++x) {
            if (qGray(img.pixel(x, y)) < 150) {
                if (g < 0)
                    g = x;
                d = x;
            }
        }
        if (g >= 0) {
            if (!dedans)
                bandes.append({y, y + 1, g, d});
            else {
                bandes.last().bas = y + 1;
                bandes.last().gauche = std::min(bandes.last().gauche, g);
                bandes.last().droite = std::max(bandes.last().droite, d);
            }
        }
        dedans = g >= 0;
    }
    // Les deux moteurs lissent différemment les petits textes : deux bandes séparées d'un
    // seul pixel n'en font qu'une, et un trait de tableau (1 ou 2 px) ne compte pas.
    QList<BandeEncre> unies;
    for (const BandeEncre &b : bandes) {
        if (!unies.isEmpty() && b.haut - unies.last().bas <= 1) {
            unies.last().bas = b.bas;
            unies.last().gauche = std::min(unies.last().gauche, b.gauche);
            unies.last().droite = std::max(unies.last().droite, b.droite);
        } else {
            unies.append(b);
        }
    }
    unies.removeIf([](const BandeEncre &b) { return b.bas - b.haut <= 2; });
    return unies;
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

    // Vente en espèces à deux dosages du même libellé : chaque ligne porte le sien, et le
    // ticket imprime le reçu et la monnaie rendue, exacts au franc, sur les deux largeurs.
    void ticketDoseEtMonnaie_data()
    {
        QTest::addColumn<QString>("format");
        QTest::newRow("80mm") << "80mm";
        QTest::newRow("58mm") << "58mm";
    }

    void ticketDoseEtMonnaie()
    {
        QFETCH(QString, format);
        Vente v = vente({{"montantTotal", "7000"},
                         {"lignes", QJsonArray{QJsonObject{{"libelle", "Paracétamol comprimé"}, {"dosage", "1 g"},
                                                           {"prixUnitaire", "2000"}, {"quantite", 2}},
                                               QJsonObject{{"libelle", "Paracétamol comprimé"}, {"dosage", "500 mg"},
                                                           {"prixUnitaire", "1500"}, {"quantite", 2}}}}});
        v.montantRecu = Montant(10000);
        const QString texte = imprimer(v, format).texte.simplified();
        // La désignation passe à la ligne dans sa colonne : le dosage suit « comprimé ».
        QVERIFY2(texte.contains(QStringLiteral("comprimé 1 g")), qPrintable(texte));
        QVERIFY2(texte.contains(QStringLiteral("comprimé 500 mg")), qPrintable(texte));
        QVERIFY2(texte.contains(QString::fromUtf8("Espèces reçues 10 000 GNF")), qPrintable(texte));
        QVERIFY2(texte.contains(QString::fromUtf8("Monnaie rendue 3 000 GNF")), qPrintable(texte));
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
        // Le dialogue s'ouvre une fois la liste des imprimantes lue, hors du fil de l'interface.
        QTRY_VERIFY(fenetre.findChild<QPrintDialog *>());
        QPrintDialog *dialogue = fenetre.findChild<QPrintDialog *>();
        QTRY_VERIFY(dialogue->isVisible());
        QCOMPARE(dialogue->printer()->docName(), QStringLiteral("Facture FACT-000123"));
        QCOMPARE(qRound(dialogue->printer()->pageLayout().pageSize().size(QPageSize::Millimeter).width()), 58);
        dialogue->reject();
        QTRY_VERIFY(!fenetre.findChild<QPrintDialog *>());

        // Accepté vers un fichier PDF : le document part à l'imprimante choisie.
        const QString chemin = m_dossier.filePath(QStringLiteral("dialogue.pdf"));
        imprimerFacture(&vue, QStringLiteral("FACT-000123"), QStringLiteral("A4"), p, systeme);
        QTRY_VERIFY(fenetre.findChild<QPrintDialog *>());
        dialogue = fenetre.findChild<QPrintDialog *>();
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
        QTest::addColumn<QString>("pilote"); // imprimante de substitution derrière le dialogue
        QTest::addColumn<double>("largeurPt");
        QTest::addColumn<double>("hauteurPt"); // 0 : aussi long que le contenu
        QTest::newRow("80mm") << "80mm" << "" << 226.8 << 0.0;
        QTest::newRow("58mm") << "58mm" << "" << 164.4 << 0.0;
        QTest::newRow("A5") << "A5" << "" << 419.5 << 595.3;
        // A4 déjà choisi par le dialogue : les marges de 14 mm reviennent quand même.
        QTest::newRow("A4") << "A4" << "" << 595.3 << 841.9;
        QTest::newRow("A4, imprimante de bureau") << "A4" << "bureau" << 595.3 << 841.9;
        // Pilote à longueurs fixes : le plus long papier de la largeur du ticket.
        QTest::newRow("80mm, rouleau fixe") << "80mm" << "rouleau" << 226.8 << 566.9;
        QTest::newRow("58mm, rouleau fixe") << "58mm" << "rouleau" << 164.4 << 566.9;
    }

    void dialogueGardeLePapier()
    {
        QFETCH(QString, format);
        QFETCH(QString, pilote);
        QFETCH(double, largeurPt);
        QFETCH(double, hauteurPt);
        QWidget fenetre;
        fenetre.show();
        ParametresMemoire p;
        enregistrerFormatFacture(p, format);
        VueFacture vue(p);
        vue.setVente(venteACredit());
        ImprimanteSysteme systeme(&fenetre, &p);
        if (pilote == u"rouleau")
            systeme.papiers = [](const QPrinter &) { return rouleauFixe(); };
        if (pilote == u"bureau")
            systeme.papiers = [](const QPrinter &) { return bureau(); };
        imprimerFacture(&vue, QStringLiteral("FACT-000123"), std::nullopt, p, systeme);
        QTRY_VERIFY(fenetre.findChild<QPrintDialog *>());
        QPrintDialog *dialogue = fenetre.findChild<QPrintDialog *>();
        QTRY_VERIFY(dialogue->isVisible());
        QLineEdit *fichier = dialogue->findChild<QLineEdit *>(QStringLiteral("filename"));
        if (!fichier)
            QSKIP("ce dialogue d'impression n'offre pas de champ de fichier");
        const QString chemin = m_dossier.filePath(QStringLiteral("dialogue-%1-%2.pdf").arg(format, pilote));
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

    // L'aperçu des réglages est le ticket imprimé : rendus l'un et l'autre à la même largeur,
    // ils ont les mêmes lignes aux mêmes places, rien de coupé à droite.
    void apercuEstLeTicket_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("largeur"); // largeur de l'aperçu, en px d'écran
        QTest::newRow("80mm") << "80mm" << 284;
        QTest::newRow("58mm") << "58mm" << 214;
        QTest::newRow("A4") << "A4" << 420;
        QTest::newRow("A5") << "A5" << 420;
    }

    void apercuEstLeTicket()
    {
        QFETCH(QString, format);
        QFETCH(int, largeur);
        ParametresMemoire p;
        enregistrerOptionsTicket(p, optionsDemo());
        VueFacture vue(p);
        vue.setFormatApercu(format);
        vue.setVente(venteACredit());
        auto *apercu = vue.findChild<ApercuFacture *>();
        QVERIFY(apercu);
        QCOMPARE(apercu->document().style().format, format);
        const int hauteur = apercu->heightForWidth(largeur);
        QImage ecran(largeur, hauteur, QImage::Format_RGB32);
        ecran.fill(Qt::white);
        vue.resize(largeur, hauteur);
        vue.layout()->activate();
        QCOMPARE(apercu->width(), largeur);
        apercu->render(&ecran);

        const QString chemin = m_dossier.filePath(QStringLiteral("apercu-%1.pdf").arg(format));
        ImprimantePdf imprimante(chemin);
        imprimerFacture(&vue, QStringLiteral("FACT-000123"), format, p, imprimante);
        const PdfLu pdf = PdfLu::lire(chemin);
        QVERIFY(pdf.valide);
        const double dpi = largeur / (pdf.tailleMm.width() / 25.4);
        QImage papier = pdf.rendu(dpi);
        QImage imprime(papier.size(), QImage::Format_RGB32);
        imprime.fill(Qt::white);
        QPainter(&imprime).drawImage(0, 0, papier);
        QVERIFY(qAbs(imprime.width() - largeur) <= 1);

        const QString dossier = qEnvironmentVariable("CERULIA_ARTEFACTS");
        if (!dossier.isEmpty()) {
            // L'aperçu à gauche, l'impression (rendu du PDF) à droite.
            QDir().mkpath(dossier);
            QImage cote(largeur * 2 + 24, std::max(hauteur, std::min(imprime.height(), hauteur + 40)), QImage::Format_RGB32);
            cote.fill(QColor(226, 232, 240));
            QPainter peintre(&cote);
            peintre.drawImage(0, 0, ecran);
            peintre.drawImage(largeur + 24, 0, imprime);
            peintre.end();
            QVERIFY(cote.save(dossier + QStringLiteral("/apercu-et-impression-%1.png").arg(format)));
        }
        // Ligne de pixels par ligne de pixels : l'encre au même endroit (à deux rangées près,
        // chaque moteur lissant à sa façon), même étendue à gauche et à droite.
        const QList<BandeEncre> a = bandesEncre(ecran, hauteur);
        QVERIFY(a.size() >= 12); // logo, tête, client, tableau, mode, pied
        const auto etendue = [](const QImage &img, int y) -> std::pair<int, int> {
            int g = -1, d = -1;
            for (int x = 0; x < img.width(); ++x) {
                if (qGray(img.pixel(x, y)) < 150) {
                    if (g < 0)
                        g = x;
                    d = x;
                }
            }
            return {g, d};
        };
        const QImage ea = ecran.convertToFormat(QImage::Format_RGB32);
        const QImage eb = imprime.convertToFormat(QImage::Format_RGB32);
        const int rangees = std::min(hauteur, eb.height()) - 2;
        int ecarts = 0;
        QStringList details;
        for (int y = 2; y < rangees; ++y) {
            const auto [ga, da] = etendue(ea, y);
            bool pareil = false;
            for (int dy = -2; dy <= 2 && !pareil; ++dy) {
                const auto [gb, db] = etendue(eb, y + dy);
                pareil = (ga < 0) == (gb < 0) && (ga < 0 || (qAbs(ga - gb) <= 6 && qAbs(da - db) <= 6));
            }
            if (!pareil) {
                ++ecarts;
                details << QString::number(y);
            }
            // Rien ne touche le bord droit : aucun montant coupé.
            QVERIFY2(da < largeur - 2, qPrintable(QString::number(y)));
        }
        // Les bords des petits textes gris varient d'un lissage à l'autre : quelques rangées
        // isolées ; une autre mise en page en change le tiers ou plus.
        QVERIFY2(ecarts <= rangees / 10, qPrintable(details.join(QLatin1Char(' '))));
    }

    // Le papier réappliqué après le dialogue, selon ce que le pilote offre.
    void papierSurImprimante_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("pilote"); // « fichier », « rouleau », « bureau »
        QTest::addColumn<QPageSize>("choisi");
        QTest::addColumn<QSizeF>("papierMm"); // vide : la longueur exacte du ticket
        QTest::addColumn<double>("marge");
        const QPageSize a4(QPageSize::A4);
        QTest::newRow("80mm, fichier") << "80mm" << "fichier" << QPageSize(QPageSize::Letter) << QSizeF() << 0.0;
        QTest::newRow("80mm, rouleau fixe : le plus long de 80") << "80mm" << "rouleau" << rouleauFixe().defaut
                                                                 << QSizeF(80, 200) << 0.0;
        QTest::newRow("58mm, rouleau fixe : son papier de 58") << "58mm" << "rouleau" << rouleauFixe().defaut
                                                               << QSizeF(58, 200) << 0.0;
        QTest::newRow("A4, rouleau : marges de 14 mm") << "A4" << "rouleau" << rouleauFixe().defaut << QSizeF(210, 297)
                                                       << 14.0;
        QTest::newRow("A4 déjà A4, bureau : marges de 14 mm") << "A4" << "bureau" << a4 << QSizeF(210, 297) << 14.0;
        QTest::newRow("80mm, bureau sans 80 : A4 remis revient au ticket") << "80mm" << "bureau" << a4 << QSizeF()
                                                                           << 0.0;
        QTest::newRow("80mm, bureau : A5 choisi exprès gardé") << "80mm" << "bureau" << QPageSize(QPageSize::A5)
                                                               << QSizeF(148, 210) << 0.0;
    }

    void papierSurImprimante()
    {
        QFETCH(QString, format);
        QFETCH(QString, pilote);
        QFETCH(QPageSize, choisi);
        QFETCH(QSizeF, papierMm);
        QFETCH(double, marge);
        ParametresMemoire p;
        VueFacture vue(p);
        vue.setVente(vente());
        const DocumentFacture doc(*vue.contenu(), QStringLiteral("Facture X"), styleImpression(format));
        const PapiersImprimante papiers = pilote == u"rouleau" ? rouleauFixe() : pilote == u"bureau" ? bureau()
                                                                                                   : PapiersImprimante{};
        const QPageLayout choisie(choisi, QPageLayout::Portrait, QMarginsF(3.5, 3.5, 3.5, 3.5), QPageLayout::Millimeter);
        const QPageLayout l = miseEnPageSurImprimante(doc.style(), doc.miseEnPage(), choisie, papiers);
        const QSizeF obtenu = l.pageSize().size(QPageSize::Millimeter);
        const QSizeF attendu = papierMm.isEmpty() ? doc.miseEnPage().pageSize().size(QPageSize::Millimeter) : papierMm;
        QVERIFY2(qAbs(obtenu.width() - attendu.width()) < 0.5 && qAbs(obtenu.height() - attendu.height()) < 0.5,
                 qPrintable(QStringLiteral("%1 x %2").arg(obtenu.width()).arg(obtenu.height())));
        QCOMPARE(l.margins(QPageLayout::Millimeter), QMarginsF(marge, marge, marge, marge));
        QCOMPARE(rouleauSeulement(papiers), pilote == u"rouleau");
    }

    // Une longue vente sur un rouleau de 200 mm : plusieurs morceaux, jamais coupés dans une
    // rangée ; la tête n'est pas répétée ; chaque morceau suivant commence par « suite ».
    void longueVenteSurRouleauFixe_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("lignes");
        QTest::newRow("80mm, 26 lignes") << "80mm" << 26;
        QTest::newRow("80mm, 60 lignes") << "80mm" << 60;
        QTest::newRow("58mm, 40 lignes") << "58mm" << 40;
    }

    void longueVenteSurRouleauFixe()
    {
        QFETCH(QString, format);
        QFETCH(int, lignes);
        ParametresMemoire p;
        VueFacture vue(p);
        vue.setVente(venteLongue(lignes));
        const QString chemin = m_dossier.filePath(QStringLiteral("rouleau-%1-%2.pdf").arg(format).arg(lignes));
        ImprimantePdf imprimante(chemin);
        const double largeurMm = format == u"58mm" ? 58 : 80;
        imprimante.pilote = [largeurMm](QPrinter &i) {
            const PapiersImprimante r = rouleauFixe();
            i.setPageLayout(miseEnPageSurImprimante(styleImpression(largeurMm == 58 ? "58mm" : "80mm"), i.pageLayout(),
                                                    i.pageLayout(), r));
        };
        imprimerFacture(&vue, QStringLiteral("FACT-000123"), format, p, imprimante);
        std::unique_ptr<Poppler::Document> pdf = Poppler::Document::load(chemin);
        QVERIFY(pdf);
        const int pages = pdf->numPages();
        const QString dossier = qEnvironmentVariable("CERULIA_ARTEFACTS");
        if (!dossier.isEmpty())
            QFile::copy(chemin, dossier + QStringLiteral("/rouleau-fixe-%1-%2.pdf").arg(format).arg(lignes));
        // Chaque rangée entière sur une seule page : son libellé, ses montants.
        QHash<QString, int> pageDe;
        int suites = 0;
        for (int n = 0; n < pages; ++n) {
            std::unique_ptr<Poppler::Page> page = pdf->page(n);
            QCOMPARE(qRound(page->pageSizeF().height() * 25.4 / 72), 200);
            const auto mots = page->textList();
            QVERIFY(!mots.empty());
            if (n > 0) {
                QCOMPARE(mots.front()->text(), QStringLiteral("suite"));
                ++suites;
                QVERIFY(!page->text(QRectF()).contains(QStringLiteral("FACTURE"))); // pas de tête répétée
            }
            for (const auto &m : mots) {
                if (m->text().startsWith(QStringLiteral("Produit-"))) {
                    QVERIFY2(!pageDe.contains(m->text()), qPrintable(m->text()));
                    pageDe.insert(m->text(), n);
                    // Le total de la rangée, sur la même ligne de la même page.
                    const int i = m->text().mid(8).toInt();
                    const QString total = QString::number((1000 + i) * 2);
                    const QString milliers = total.left(total.size() - 3);
                    bool trouve = false;
                    for (const auto &autre : mots)
                        trouve = trouve || (autre->text() == milliers && autre->boundingBox().top() >= m->boundingBox().top() - 1
                                            && autre->boundingBox().right() > page->pageSizeF().width() * 0.6);
                    QVERIFY2(trouve, qPrintable(m->text()));
                }
            }
        }
        QCOMPARE(pageDe.size(), lignes);
        QVERIFY(pages >= 2);
        QCOMPARE(suites, pages - 1);
        std::unique_ptr<Poppler::Page> derniere = pdf->page(pages - 1);
        QVERIFY(derniere->text(QRectF()).contains(QStringLiteral("Merci de votre visite")));
    }

    // Le service d'impression ne répond pas : la fenêtre continue de tourner, et après un
    // court délai un message le dit ; aucun dialogue ne reste en attente.
    void serviceImpressionMuet()
    {
        QWidget fenetre;
        fenetre.show();
        ParametresMemoire p;
        VueFacture vue(p);
        vue.setVente(vente());
        ImprimanteSysteme systeme(&fenetre, &p);
        auto liberer = std::make_shared<QSemaphore>();
        systeme.sonde = [liberer] {
            liberer->acquire(); // bloqué comme une requête au service d'impression sans réponse
            return QStringList{};
        };
        systeme.delaiSondeMs = 400;
        int battements = 0;
        QTimer horloge;
        QObject::connect(&horloge, &QTimer::timeout, [&] { ++battements; });
        horloge.start(20);
        imprimerFacture(&vue, QStringLiteral("FACT-000123"), QStringLiteral("80mm"), p, systeme);
        QVERIFY(systeme.sondeEnCours());
        // Un second clic pendant l'attente n'empile rien.
        imprimerFacture(&vue, QStringLiteral("FACT-000123"), QStringLiteral("80mm"), p, systeme);
        QDialog *boite = test::boiteOuverte(QStringLiteral("boiteMessage"), 5000);
        QVERIFY(boite);
        QCOMPARE(test::texteBoite(boite), texteServiceImpressionMuet);
        QVERIFY(battements >= 5); // la boucle d'évènements a tourné pendant l'attente
        QVERIFY(!fenetre.findChild<QPrintDialog *>());
        QVERIFY(!systeme.sondeEnCours()); // on peut réessayer
        QVERIFY(test::repondreBoite(QStringLiteral("boiteMessage"), true));
        // Le service répond enfin : trop tard, aucun dialogue ne surgit.
        liberer->release();
        QTest::qWait(50);
        QVERIFY(!fenetre.findChild<QPrintDialog *>());
    }

    // Une facture A4 envoyée à une imprimante à rouleau : une question avant d'imprimer.
    void a4SurRouleauAverti()
    {
        QWidget fenetre;
        fenetre.show();
        ParametresMemoire p;
        VueFacture vue(p);
        vue.setVente(vente());
        ImprimanteSysteme systeme(&fenetre, &p);
        systeme.papiers = [](const QPrinter &) { return rouleauFixe(); };
        for (const bool quandMeme : {false, true}) {
            const QString chemin = m_dossier.filePath(QStringLiteral("a4-rouleau-%1.pdf").arg(quandMeme));
            imprimerFacture(&vue, QStringLiteral("FACT-000123"), QStringLiteral("A4"), p, systeme);
            QTRY_VERIFY(fenetre.findChild<QPrintDialog *>());
            QPrintDialog *dialogue = fenetre.findChild<QPrintDialog *>();
            QLineEdit *fichier = dialogue->findChild<QLineEdit *>(QStringLiteral("filename"));
            if (!fichier)
                QSKIP("ce dialogue d'impression n'offre pas de champ de fichier");
            QTRY_VERIFY(dialogue->isVisible());
            fichier->setText(chemin);
            dialogue->accept();
            QDialog *question = test::boiteOuverte(QStringLiteral("boiteConfirmation"));
            QVERIFY(question);
            QVERIFY(test::texteBoite(question).contains(QStringLiteral("TM-T20 (rouleau)")));
            QVERIFY(test::texteBoite(question).contains(QStringLiteral("rouleau étroit")));
            QVERIFY(!QFile::exists(chemin));
            QVERIFY(test::repondreBoite(QStringLiteral("boiteConfirmation"), quandMeme));
            QTRY_VERIFY(!fenetre.findChild<QPrintDialog *>());
            QTRY_COMPARE(QFile::exists(chemin), quandMeme);
        }
    }

    // L'imprimante retenue pour le format : une impression sans dialogue, au papier du
    // pilote ; retenue mais disparue, le dialogue s'ouvre ; sans imprimante retenue, rien.
    void imprimanteRetenueSansDialogue()
    {
        QWidget fenetre;
        fenetre.show();
        ParametresMemoire p;
        VueFacture vue(p);
        vue.setVente(venteLongue(26));
        ImprimanteSysteme systeme(&fenetre, &p);
        QVERIFY(!imprimerFactureSansDialogue(&vue, QStringLiteral("FACT-000123"), p, systeme));
        p.ecrire(cleImprimanteRetenue(QStringLiteral("80mm")), QStringLiteral("TM-T20 (rouleau)"));
        QCOMPARE(systeme.imprimanteRetenue(QStringLiteral("80mm")), QStringLiteral("TM-T20 (rouleau)"));
        QCOMPARE(systeme.imprimanteRetenue(QStringLiteral("A4")), QString());
        QStringList presentes{QStringLiteral("Bureau"), QStringLiteral("TM-T20 (rouleau)")};
        systeme.sonde = [&presentes] { return presentes; };
        systeme.papiers = [](const QPrinter &) { return rouleauFixe(); };
        const QString chemin = m_dossier.filePath(QStringLiteral("direct.pdf"));
        QStringList imprimantes;
        systeme.sortieDirecte = [&](QPrinter &i) {
            imprimantes << i.printerName();
            i.setOutputFormat(QPrinter::PdfFormat); // la substitution imprime dans un fichier
            i.setOutputFileName(chemin);
        };
        QVERIFY(imprimerFactureSansDialogue(&vue, QStringLiteral("FACT-000123"), p, systeme));
        QTRY_VERIFY(QFile::exists(chemin));
        QVERIFY(!fenetre.findChild<QPrintDialog *>());
        QCOMPARE(imprimantes.size(), 1);
        const PdfLu pdf = PdfLu::lire(chemin);
        QVERIFY(pdf.valide);
        QCOMPARE(qRound(pdf.tailleMm.width()), 80);
        QCOMPARE(qRound(pdf.tailleMm.height()), 200);
        // L'imprimante a disparu : le dialogue, pour en choisir une autre.
        presentes = {QStringLiteral("Bureau")};
        QVERIFY(imprimerFactureSansDialogue(&vue, QStringLiteral("FACT-000123"), p, systeme));
        QTRY_VERIFY(fenetre.findChild<QPrintDialog *>());
        fenetre.findChild<QPrintDialog *>()->reject();
        QTRY_VERIFY(!fenetre.findChild<QPrintDialog *>());
        QCOMPARE(imprimantes.size(), 1);
    }
};

QTEST_MAIN(TestImpression)
#include "test_impression.moc"
