/*
 * Measures whether sales queued offline reach the server once each when the client replaying them
 * is repeatedly killed. An auxiliary process first fills the queue and prints one key per sale,
 * then replay processes on the same folder are killed after random delays. A final uninterrupted
 * replay drains what is left, and the server database is compared with the collected keys. The
 * first problem met is kept as the detail of the result.
 */
#include "campagne_coupures.h"

#include "serveur_disque.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>

namespace cerulia::tests {

namespace {

const QString identifiant = QStringLiteral("+224620000001");
const QString motDePasse = QStringLiteral("demo1234");

// The auxiliary reads these by position, with its mode at index 5. The folder stays the same
// across launches, so a killed replay's queue is found again by the next.
QStringList argumentsRejoueur(const ReglageCoupures &r, const ServeurDisque &s, const QStringList &suite)
{
    return QStringList{r.dossier + QStringLiteral("/poste"), s.api(), identifiant, motDePasse} + suite;
}

} // namespace

QString BilanFautes::ligne(const QString &cas) const
{
    // The detail is substituted last, so a percent marker inside captured process output is not
    // taken for a placeholder.
    return QStringLiteral("%1: essais=%2 fautes=%3 perdues=%4 doublees=%5 plantages=%6%7")
        .arg(cas)
        .arg(essais)
        .arg(fautes)
        .arg(perdues)
        .arg(doublees)
        .arg(plantages)
        .arg(detail.isEmpty() ? QString() : QStringLiteral(" (") + detail + QLatin1Char(')'));
}

BilanFautes campagneCoupuresRejeu(const ReglageCoupures &r)
{
    BilanFautes b;
    QDir().mkpath(r.dossier + QStringLiteral("/poste"));
    const QString baseServeur = r.dossier + QStringLiteral("/serveur.sqlite");
    // Un peu de latence : chaque coupure a des chances de tomber au milieu d'un échange.
    ServeurDisque serveur(baseServeur, {QStringLiteral("--donnees-demo"), QStringLiteral("--latence-ms"), QStringLiteral("8")});
    if (!serveur.demarrer()) {
        b.detail = QStringLiteral("serveur non démarré");
        return b;
    }
    // Baseline taken before any replay, so sales already in the database are not counted as
    // replayed.
    const qint64 ventesAvant = lignesTable(baseServeur, QStringLiteral("ventes"));
    QRandomGenerator hasard(r.graine);
    QDeadlineTimer fin(qint64(r.dureeMaxS) * 1000);
    QStringList cles;

    const auto amorcer = [&]() -> bool {
        QProcess p;
        p.start(r.rejoueur, argumentsRejoueur(r, serveur, {QStringLiteral("amorcer"), QString::number(r.ventesParLot)}));
        // Longer than the auxiliary's own 90 s limit, so it normally ends by itself first.
        if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            b.detail = QStringLiteral("amorce en échec : ") + QString::fromUtf8(p.readAllStandardError().right(400));
            return false;
        }
        for (const QByteArray &l : p.readAllStandardOutput().split('\n'))
            if (!l.trimmed().isEmpty())
                cles << QString::fromUtf8(l.trimmed());
        return true;
    };
    if (!amorcer())
        return b;

    while (b.fautes < r.coupures && !fin.hasExpired()) {
        QProcess p;
        p.start(r.rejoueur, argumentsRejoueur(r, serveur, {QStringLiteral("rejouer")}));
        if (!p.waitForStarted(10000)) {
            b.detail = QStringLiteral("rejoueur non lancé");
            break;
        }
        // The upper bound is excluded: 1500 gives 0 to 1499 ms. The same seed gives the same
        // sequence of delays.
        const int delai = int(hasard.bounded(quint32(r.delaiMaxMs)));
        if (p.waitForFinished(delai)) {
            // Fini avant la coupure : la file est vide (sinon c'est un échec du client).
            if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
                ++b.plantages;
                b.detail = QStringLiteral("rejeu en échec (%1) : %2")
                               .arg(p.exitCode())
                               .arg(QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()).right(400));
                break;
            }
            // Exit code 0 means nothing pending or refused, so a new batch is needed to have
            // something to interrupt. This pass does not count as a cut.
            if (!amorcer())
                break;
            continue;
        }
        p.kill();
        // Wait for the process to end before the next one opens the same folder.
        p.waitForFinished(10000);
        ++b.fautes;
    }

    // Dernier rejeu, jusqu'au bout.
    QProcess dernier;
    dernier.start(r.rejoueur, argumentsRejoueur(r, serveur, {QStringLiteral("rejouer")}));
    if (!dernier.waitForFinished(120000) || dernier.exitStatus() != QProcess::NormalExit || dernier.exitCode() != 0) {
        ++b.plantages;
        if (b.detail.isEmpty())
            b.detail = QStringLiteral("dernier rejeu : ") + QString::fromUtf8(dernier.readAllStandardOutput()
                                                                              + dernier.readAllStandardError()).right(400);
    }

    b.essais = int(cles.size());
    const qint64 ventes = lignesTable(baseServeur, QStringLiteral("ventes")) - ventesAvant;
    // Net difference, so at most one counter is non-zero: 120 keys and 118 new rows give
    // perdues=2, doublees=0.
    b.perdues = int(qMax<qint64>(0, b.essais - ventes));
    b.doublees = int(qMax<qint64>(0, ventes - b.essais));
    // Chaque opération a gardé sa clé : le serveur a mémorisé exactement ces clés-là.
    QStringList citees;
    for (const QString &c : cles)
        citees << QLatin1Char('\'') + c + QLatin1Char('\'');
    const qint64 clesConnues = lignesTable(baseServeur, QStringLiteral("idempotence"),
                                           QStringLiteral("cle IN (%1)").arg(citees.join(QLatin1Char(','))));
    if (b.detail.isEmpty() && clesConnues != b.essais)
        b.detail = QStringLiteral("%1 clés sur %2 connues du serveur").arg(clesConnues).arg(b.essais);
    // Tested first so that the server is stopped even when a detail is already set.
    if (serveur.arreter() != 0 && b.detail.isEmpty())
        b.detail = QStringLiteral("arrêt du serveur en échec");
    return b;
}

} // namespace cerulia::tests
