/*
 * Runs an offline sale, then a queue replay, once per disk call they make, with a disk failure
 * armed at a different call each time, and adds both results into one BilanFautes. For each step,
 * campagne measures the number of calls, repeats the step on a new database file per position,
 * then hands the outcome to a judge written for that step. The judges trust the queue re-read
 * through a second connection, not what the step reported. The call counter and the armed failure
 * are shared by all the databases, so the order of arming, acting, disarming and judging matters.
 */
#include "pannes_stockage.h"

#include "monde_disque.h"
#include "support/attente.h"
#include "vfs_pannes.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>

#include <functional>
#include <optional>
#include <memory>

namespace cerulia::tests {

namespace {

// La file relue par une seconde connexion au fichier, comme au redémarrage : ses clés.
std::optional<QStringList> fileRelue(const QString &fichier)
{
    // An empty list means a readable queue with nothing in it; nullopt means the file or one of
    // its entries could not be read. Callers count the two cases differently.
    try {
        auto base = BaseLocale::ouvrirFichier(fichier);
        QStringList illisibles;
        QStringList cles;
        for (const QJsonObject &o : base->tous(Magasin::Outbox, &illisibles))
            cles << o.value(QLatin1String("cle")).toString();
        if (!illisibles.isEmpty())
            return std::nullopt;
        return cles;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

// Pour chaque n de 1 au nombre d'appels disque de l'étape, la n-ième panne ; verifier juge.
void campagne(const QString &dossier, const QString &etape, BilanFautes &b, const std::function<bool(MondeDisque &)> &faire,
              const std::function<void(MondeDisque &, const QString &, bool, BilanFautes &)> &verifier)
{
    int appels = 0;
    {
        MondeDisque p(QDir(dossier).filePath(etape + QStringLiteral("-mesure.sqlite")));
        if (!p.preparer()) {
            b.detail = QStringLiteral("%1 : préparation impossible").arg(etape);
            return;
        }
        // Read after preparer so that set-up calls are left out. If the counter goes from 12 to 19
        // during the step, appels is 7 and the loop runs n from 1 to 7, each on its own file.
        const int avant = ecrituresDisque();
        faire(p);
        appels = ecrituresDisque() - avant;
    }
    for (int n = 1; n <= appels; ++n) {
        const QString fichier = QDir(dossier).filePath(QStringLiteral("%1-%2.sqlite").arg(etape).arg(n));
        MondeDisque p(fichier);
        if (!p.preparer()) {
            b.detail = QStringLiteral("%1 : préparation impossible").arg(etape);
            return;
        }
        ++b.essais;
        ++b.fautes;
        // Armed only after preparer, because n was measured from the start of the step.
        echouerEcritureDisque(n);
        bool reussi = false;
        try {
            reussi = faire(p);
        } catch (const ErreurStockage &) {
            reussi = false; // la panne annoncée, attendue
        } catch (const std::exception &e) {
            // An unexpected exception counts as a crash, yet the judge still runs, with reussi
            // false.
            ++b.plantages;
            if (b.detail.isEmpty())
                b.detail = QStringLiteral("%1, panne %2 : %3").arg(etape).arg(n).arg(QString::fromUtf8(e.what()));
        }
        // Disarmed before judging, since the judge reopens the file and, for the replay, runs
        // another pass on the same p.
        echouerEcritureDisque(0);
        verifier(p, fichier, reussi, b);
    }
}

// Keeps only the first explanation; later faults still show in the counters.
void ecart(BilanFautes &b, const QString &texte)
{
    if (b.detail.isEmpty())
        b.detail = texte;
}

} // namespace

BilanFautes campagnePannesStockage(const QString &dossier)
{
    // Must come before campagne opens its first database, as the counts and failures depend on it.
    installerVfsPannes();
    BilanFautes b;

    // Une vente hors ligne : vue enregistrée ⇔ dans la file relue.
    campagne(
        dossier, QStringLiteral("vente"), b,
        [](MondeDisque &p) {
            return p.ecriture.ecrireHorsLigne(QStringLiteral("POST"), QStringLiteral("/officine/ventes"),
                                              MondeDisque::venteEspeces(), QStringLiteral("cle-vente"))
                .has_value();
        },
        [](MondeDisque &, const QString &fichier, bool reussi, BilanFautes &b) {
            const auto file = fileRelue(fichier);
            if (!file) {
                ++b.plantages;
                ecart(b, QStringLiteral("vente : file illisible après la panne"));
                return;
            }
            const bool enFile = file->contains(QStringLiteral("cle-vente"));
            if (reussi && !enFile) {
                ++b.perdues; // faux succès
                ecart(b, QStringLiteral("vente : annoncée enregistrée, absente de la file"));
            }
            if (!reussi && enFile) {
                ++b.doublees; // faux échec : refaite, elle partirait deux fois
                ecart(b, QStringLiteral("vente : annoncée en échec, pourtant en file"));
            }
            // This entry was queued before the sale, so exactly one copy must remain, whether the
            // sale succeeded or not. Both 0 and 2 copies are counted under perdues.
            if (file->count(QStringLiteral("cle-en-file")) != 1) {
                ++b.perdues;
                ecart(b, QStringLiteral("vente : la vente déjà en file a bougé"));
            }
        });

    // Le rejeu de la vente en file : après la panne, une passe sans panne finit le travail ;
    // la vente arrive au serveur sous sa seule clé, et quitte la file.
    campagne(
        dossier, QStringLiteral("rejeu"), b,
        [](MondeDisque &p) { return attendre(p.outbox.rejouerOutbox()).envoyees == 1; },
        [](MondeDisque &p, const QString &fichier, bool, BilanFautes &b) {
            // The result of the failed pass is ignored: it may succeed or fail, provided the queue
            // stays readable and the next pass completes the work.
            if (!fileRelue(fichier)) {
                ++b.plantages;
                ecart(b, QStringLiteral("rejeu : file illisible après la panne"));
                return;
            }
            try {
                attendre(p.outbox.rejouerOutbox());
            } catch (const std::exception &e) {
                ++b.plantages;
                ecart(b, QStringLiteral("rejeu : la passe suivante échoue : %1").arg(QString::fromUtf8(e.what())));
                return;
            }
            const auto file = fileRelue(fichier);
            QStringList cles = p.clesRecues();
            if (!file || !file->isEmpty() || cles.isEmpty()) {
                ++b.perdues;
                ecart(b, QStringLiteral("rejeu : vente restée en file ou jamais reçue"));
            }
            // Receiving the same key twice is accepted, as a failure after sending can leave the
            // sale queued and have it sent again. Two receptions of cle-en-file reduce to one and
            // pass; a second, different key does not.
            cles.removeDuplicates();
            if (cles != QStringList{QStringLiteral("cle-en-file")}) {
                ++b.doublees;
                ecart(b, QStringLiteral("rejeu : vente reçue sous une autre clé"));
            }
        });
    return b;
}

} // namespace cerulia::tests
