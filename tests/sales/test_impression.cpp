// Impression des factures : PDF dans les quatre formats, relus avec poppler.
#include "sales/imprimante_pdf.h"
#include "sales/lecture_pdf.h"
#include "sales/ventes_exemple.h"
#include "core/storage/parametres.h"
#include "ui/sales/formats_facture.h"
#include "ui/sales/vue_facture.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace cerulia;
using namespace cerulia::tests;

// Prints a credit invoice to PDF once for each known format, then reads the file back and requires
// it to be valid. apercus_data supplies the format codes; apercus sets the ticket options and
// calls imprimer, which writes into a temporary directory that is removed with the test object.
class TestImpression : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dossier;

    // An empty result means that no output directory was requested, and the caller then skips the
    // image. mkpath also creates missing parent directories.
    static QString artefact(const QString &nom)
    {
        const QString dossier = qEnvironmentVariable("CERULIA_ARTEFACTS");
        if (dossier.isEmpty())
            return {};
        QDir().mkpath(dossier);
        return dossier + QLatin1Char('/') + nom;
    }

    PdfLu imprimer(const Vente &v, const QString &format, const OptionsTicket &options = {}, const QString &nom = {})
    {
        ParametresMemoire p;
        // The options are stored before the view is built on the same settings object, which the
        // printing call receives too.
        enregistrerOptionsTicket(p, options);
        VueFacture vue(p);
        vue.setVente(v);
        // Without an explicit name, the format code names the file, so each format gets its own
        // PDF.
        const QString chemin = m_dossier.filePath((nom.isEmpty() ? format : nom) + QStringLiteral(".pdf"));
        ImprimantePdf imprimante(chemin);
        imprimerFacture(&vue, v.numeroFacture, format, p, imprimante);
        return PdfLu::lire(chemin);
    }

private Q_SLOTS:
    void apercus_data()
    {
        QTest::addColumn<QString>("format");
        for (const FormatFacture &f : formatsFacture())
            QTest::newRow(qPrintable(f.code)) << f.code;
    }

    void apercus()
    {
        QFETCH(QString, format);
        OptionsTicket o;
        o.entete = QStringLiteral("Votre santé, notre priorité");
        o.pied = QStringLiteral("Merci de votre visite !\nÀ bientôt");
        const PdfLu pdf = imprimer(vente({{"statut", "CREDIT"}, {"modePaiement", "CREDIT"}, {"montantPaye", "10000"}}),
                                   format, o);
        QVERIFY(pdf.valide);
        qDebug() << pdf.tailleMm << pdf.pages << pdf.titre;
        const QString png = artefact(QStringLiteral("facture-%1.png").arg(format));
        if (!png.isEmpty())
            QVERIFY(pdf.rendu().save(png));
    }
};

QTEST_MAIN(TestImpression)
#include "test_impression.moc"
