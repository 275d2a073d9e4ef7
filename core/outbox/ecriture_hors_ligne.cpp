#include "core/outbox/ecriture_hors_ligne.h"

#include "core/outbox/outbox.h"
#include "core/storage/base_locale.h"
#include "core/outbox/travailleur_lecture.h"
#include "core/storage/cache_lecture.h"
#include "core/storage/cles_parametres.h"
#include "core/storage/parametres.h"
#include "core/storage/proprietaire.h"

namespace cerulia {

EcritureHorsLigne::EcritureHorsLigne(BaseLocale &base, CacheLecture &cache, Outbox &outbox, Horloge horloge)
    : m_base(base), m_cache(cache), m_outbox(outbox), m_horloge(std::move(horloge))
{
    // Une base sur disque : les pages lues s'écrivent sur un fil de travail.
    if (!base.cheminFichier().isEmpty())
        m_travailleur = std::make_unique<TravailleurLecture>(base.cheminFichier());
}

EcritureHorsLigne::~EcritureHorsLigne() = default;

std::optional<ResultatHorsLigne> EcritureHorsLigne::ecrireHorsLigne(const QString &methode,
                                                                    const QString &chemin,
                                                                    const std::optional<QJsonValue> &corps,
                                                                    const QString &cle, bool envoiIncertain)
{
    if (!aApplicateurHorsLigne(methode, chemin))
        return std::nullopt;

    // Un seul « maintenant » : celui de l'effet en cache est aussi celui de l'opération.
    const QDateTime moment = m_horloge ? m_horloge() : maintenantSysteme();
    return m_base.transaction([&]() -> std::optional<ResultatHorsLigne> {
        auto resultat = appliquerHorsLigne(m_cache, methode, chemin, corps, [&] { return moment; });
        Operation operation;
        operation.cle = cle;
        operation.methode = methode;
        operation.chemin = chemin;
        operation.corps = resultat->corps ? resultat->corps : corps;
        operation.localId = resultat->localId;
        operation.creeLe = horodatageIso(moment);
        operation.envoiIncertain = envoiIncertain;
        m_outbox.mettreEnFile(std::move(operation));
        return resultat;
    });
}

QCoro::Task<QJsonValue> EcritureHorsLigne::ecrireLecture(QString chemin, QJsonValue valeur)
{
    // Le propriétaire et le moment sont pris maintenant, sur le fil de l'interface.
    const QString proprietaire = m_cache.proprietaireCourant();
    const QDateTime maintenant = m_cache.maintenant();
    // L'écriture se fait hors de ce cache : son repère la compte quand même (une écriture
    // en ligne en vol ne corrigera pas cette page, lue après son envoi).
    m_cache.noterEcriture(chemin);
    if (!m_travailleur) {
        // Base en mémoire (tests) : une seule connexion, le même travail fait ici.
        co_return ecrireLectureDans(m_base, proprietaire, chemin, std::move(valeur), maintenant);
    }
    // File vide : la page est celle du serveur, elle n'attend pas son écriture. Une
    // opération mise en file entre-temps est rejouée par l'écriture (elle lit la file
    // dans sa transaction) ou la corrige après, comme toute page en cache.
    if (m_outbox.nombreEnAttente() == 0) {
        m_travailleur->ecrireEnArriere(proprietaire, std::move(chemin), valeur, maintenant);
        co_return valeur;
    }
    co_return co_await m_travailleur->ecrireLecture(proprietaire, std::move(chemin), std::move(valeur), maintenant);
}

QCoro::Task<void> EcritureHorsLigne::attendreEcritures()
{
    if (m_travailleur)
        co_await m_travailleur->attendreEcritures();
}

QCoro::Task<std::optional<EntreeLue>> EcritureHorsLigne::lireCache(QString chemin)
{
    const QString proprietaire = m_cache.proprietaireCourant();
    if (!m_travailleur)
        co_return lireEntreeDans(m_base, proprietaire, chemin);
    co_return co_await m_travailleur->lire(proprietaire, std::move(chemin));
}

std::optional<EntreeLue> lireEntreeDans(BaseLocale &base, const QString &proprietaire, const QString &chemin)
{
    ParametresMemoire parametres;
    parametres.ecrire(QString::fromLatin1(cles::proprietaire), proprietaire);
    const Proprietaire fixe(parametres);
    return CacheLecture(base, fixe).lire(chemin);
}

QJsonValue ecrireLectureDans(BaseLocale &base, const QString &proprietaire, const QString &chemin, QJsonValue valeur,
                             const QDateTime &maintenant)
{
    ParametresMemoire parametres;
    parametres.ecrire(QString::fromLatin1(cles::proprietaire), proprietaire);
    const Proprietaire fixe(parametres);
    CacheLecture cache(base, fixe, [maintenant] { return maintenant; });
    // La file est lue dans la transaction d'écriture : une écriture hors ligne faite
    // pendant ce temps sur l'autre connexion tombe avant (rejouée ici) ou après (elle
    // corrige la page écrite ici), jamais entre les deux.
    return base.transaction([&]() -> QJsonValue {
        cache.ecrire(chemin, valeur);
        const QList<Operation> file = Outbox::operationsEnAttenteDans(base, proprietaire);
        if (file.isEmpty())
            return valeur;
        const TableRemap table = Outbox::remapDans(base);
        cache.restreindre(chemin);
        for (const Operation &op : file) {
            if (op.envoiIncertain)
                continue;
            const QDateTime moment = QDateTime::fromString(op.creeLe, Qt::ISODateWithMs);
            reappliquerHorsLigne(cache, op.methode, substituerIds(op.chemin, table),
                                 op.corps ? std::optional<QJsonValue>(substituerIds(*op.corps, table)) : std::nullopt,
                                 op.localId, moment.isValid() ? moment : maintenantSysteme());
        }
        cache.restreindre(std::nullopt);
        valeur = QJsonValue();
        const std::optional<EntreeLue> lue = cache.lire(chemin);
        return lue ? lue->data : QJsonValue(QJsonValue::Null);
    });
}

QStringList EcritureHorsLigne::ecrireEnLigne(const QString &methode, const QString &chemin,
                                             const std::optional<QJsonValue> &corps, const QJsonValue &reponse,
                                             quint64 repere)
{
    const QDateTime moment = m_horloge ? m_horloge() : maintenantSysteme();
    m_cache.garderEcritesDepuis(repere);
    try {
        QStringList oubliees = m_base.transaction([&]() -> QStringList {
            if (appliquerEnLigne(m_cache, methode, chemin, corps, reponse, moment))
                return {};
            const PagesPerimees perimees = pagesPerimees(methode, chemin, corps);
            QStringList aRelire;
            for (const QString &page : perimees.aOublier) {
                if (!m_cache.existe(page))
                    continue;
                m_cache.oublier(page);
                if (perimees.aRelire.contains(page))
                    aRelire.append(page);
            }
            return aRelire;
        });
        m_cache.garderEcritesDepuis(std::nullopt);
        return oubliees;
    } catch (...) {
        m_cache.garderEcritesDepuis(std::nullopt);
        throw;
    }
}

} // namespace cerulia
