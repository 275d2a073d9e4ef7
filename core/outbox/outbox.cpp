#include "core/outbox/outbox.h"

#include "core/journal.h"
#include "core/storage/base_locale.h"
#include "core/storage/proprietaire.h"

#include <algorithm>

namespace cerulia {

namespace {

// Forme d'avant : toute la table sous une seule clé, réécrite à chaque création rejouée
// (des centaines de Ko après une longue coupure). Encore lue pour les bases d'avant.
const QString cleRemap = QStringLiteral("remap");
// Forme actuelle : une entrée par id local, écrite seule.
const QString prefixeRemap = QStringLiteral("remap:");

} // namespace

Outbox::Outbox(BaseLocale &base, const Proprietaire &proprietaire, Connectivite &connectivite, Horloge horloge)
    : m_base(base), m_proprietaire(proprietaire), m_connectivite(connectivite),
      m_horloge(horloge ? std::move(horloge) : Horloge(&maintenantSysteme)), m_ids(m_horloge),
      m_vivant(std::make_shared<bool>(true))
{
}

QString Outbox::nouvelIdOperation()
{
    // Le plus grand id déjà stocké (file et refus), lu une seule fois : un id neuf le
    // dépasse toujours, même si l'horloge a reculé depuis.
    if (!m_idsAmorces) {
        const std::optional<QString> file = m_base.derniereCle(Magasin::Outbox);
        const std::optional<QString> refus = m_base.derniereCle(Magasin::Echecs);
        m_ids.amorcer(std::max(file.value_or(QString()), refus.value_or(QString())));
        m_idsAmorces = true;
    }
    return m_ids.nouvelIdOperation();
}

Operation Outbox::mettreEnFile(Operation operation)
{
    operation.id = nouvelIdOperation();
    operation.proprietaire = m_proprietaire.proprietaireCourant();
    if (operation.creeLe.isEmpty())
        operation.creeLe = horodatageIso(m_horloge());
    operation.tentatives = 0;
    const quint64 avant = m_base.versionMagasin(Magasin::Outbox);
    m_base.put(Magasin::Outbox, operation.versJson());
    suivreCompte(avant, +1);
    qCInfo(journalFile) << "mise en file" << operation.id << operation.methode << journal::cheminJournal(operation.chemin);
    prevenir();
    return operation;
}

QList<Operation> Outbox::operationsEnAttente()
{
    const QString proprietaire = m_proprietaire.proprietaireCourant();
    QStringList illisibles;
    const QList<QJsonObject> enregistrements = m_base.tous(Magasin::Outbox, &illisibles);
    // Un enregistrement abîmé ne bloque pas le reste de la file : il part aux refus.
    for (const QString &id : illisibles)
        mettreDeCote(id);
    QList<Operation> resultat;
    for (const QJsonObject &o : enregistrements) {
        Operation op = Operation::depuisJson(o);
        if (op.proprietaire == proprietaire)
            resultat.append(std::move(op));
    }
    return resultat;
}

int Outbox::nombreEnAttente()
{
    // Compté une fois puis suivi : chaque changement de la file le notifie, et relire dix
    // mille opérations à chaque vente coûterait plus que la vente.
    const QString proprietaire = m_proprietaire.proprietaireCourant();
    if (m_compte && m_compte->proprietaire == proprietaire
        && m_compte->version == m_base.versionMagasin(Magasin::Outbox))
        return m_compte->nombre;
    const int nombre = static_cast<int>(operationsEnAttente().size());
    m_compte = CompteFile{proprietaire, m_base.versionMagasin(Magasin::Outbox), nombre};
    return nombre;
}

void Outbox::suivreCompte(quint64 versionAvant, int delta)
{
    // Une seule écriture de la file depuis le compte, la nôtre : le compte suit. Sinon il
    // sera refait à la prochaine demande.
    const quint64 version = m_base.versionMagasin(Magasin::Outbox);
    if (m_compte && m_compte->version == versionAvant && version == versionAvant + 1
        && m_compte->proprietaire == m_proprietaire.proprietaireCourant()) {
        m_compte->nombre += delta;
        m_compte->version = version;
    } else {
        m_compte.reset();
    }
}

void Outbox::mettreDeCote(const QString &id)
{
    qCCritical(journalFile) << "enregistrement illisible de la file mis de côté :" << id;
    Refus refus;
    refus.id = id;
    refus.operation.id = id;
    // Son propriétaire est illisible : il est montré au compte qui l'a trouvé.
    refus.operation.proprietaire = m_proprietaire.proprietaireCourant();
    refus.message = QString::fromUtf8(messageOperationIllisible);
    refus.statut = 0;
    refus.le = horodatageIso(m_horloge());
    m_base.transaction([&] {
        m_base.put(Magasin::Echecs, refus.versJson());
        m_base.supprimer(Magasin::Outbox, id);
        prevenir();
    });
}

QList<Refus> Outbox::operationsRefusees()
{
    const QString proprietaire = m_proprietaire.proprietaireCourant();
    QList<Refus> resultat;
    QStringList illisibles;
    const QList<QJsonObject> enregistrements = m_base.tous(Magasin::Echecs, &illisibles);
    for (const QString &id : illisibles)
        qCCritical(journalFile) << "refus illisible ignoré :" << id;
    for (const QJsonObject &o : enregistrements) {
        Refus r = Refus::depuisJson(o);
        if (r.operation.proprietaire == proprietaire)
            resultat.append(std::move(r));
    }
    return resultat;
}

void Outbox::reessayerRefus(const QString &idRefus)
{
    m_base.transaction([&] {
        const std::optional<QJsonObject> lu = m_base.get(Magasin::Echecs, idRefus);
        if (!lu)
            return;
        // En fin de file, avec la même clé d'idempotence : le serveur reconnaît l'écriture
        // s'il l'avait déjà reçue.
        Operation op = Refus::depuisJson(*lu).operation;
        op.id = nouvelIdOperation();
        op.tentatives = 0;
        op.essais = 0;
        op.derniereRaison.clear();
        m_base.supprimer(Magasin::Echecs, idRefus);
        m_base.put(Magasin::Outbox, op.versJson());
        prevenir();
    });
}

void Outbox::abandonnerRefus(const QString &idRefus)
{
    m_base.supprimer(Magasin::Echecs, idRefus);
    prevenir();
}

void Outbox::refuserOperation(const Operation &operation, int status, const QString &message)
{
    Refus refus;
    refus.id = operation.id;
    refus.operation = operation;
    refus.message = message;
    refus.statut = status;
    refus.le = horodatageIso(m_horloge());
    m_base.transaction([&] {
        m_base.put(Magasin::Echecs, refus.versJson());
        m_base.supprimer(Magasin::Outbox, operation.id);
        prevenir();
    });
    m_pasAvant.erase(operation.id);
}

QList<Operation> Outbox::operationsEnAttenteDans(BaseLocale &base, const QString &proprietaire)
{
    QStringList illisibles;
    QList<Operation> resultat;
    for (const QJsonObject &o : base.tous(Magasin::Outbox, &illisibles)) {
        Operation op = Operation::depuisJson(o);
        if (op.proprietaire == proprietaire)
            resultat.append(std::move(op));
    }
    return resultat;
}

TableRemap Outbox::lireRemap()
{
    return remapDans(m_base);
}

TableRemap Outbox::remapDans(BaseLocale &base)
{
    TableRemap table;
    if (const std::optional<QJsonObject> lu = base.get(Magasin::Meta, cleRemap)) {
        const QJsonObject brute = lu->value(QStringLiteral("table")).toObject();
        for (auto it = brute.constBegin(); it != brute.constEnd(); ++it)
            if (it.value().isString())
                table.insert(it.key(), it.value().toString());
    }
    const QString champ = BaseLocale::champCle(Magasin::Meta);
    for (const QJsonObject &entree : base.prefixe(Magasin::Meta, prefixeRemap)) {
        const QString local = entree.value(champ).toString().mid(prefixeRemap.size());
        const QJsonValue serveur = entree.value(QStringLiteral("serveur"));
        if (!local.isEmpty() && serveur.isString())
            table.insert(local, serveur.toString());
    }
    return table;
}

void Outbox::ajouterRemap(const QString &idLocal, const QString &idServeur)
{
    m_base.put(Magasin::Meta, QJsonObject{{BaseLocale::champCle(Magasin::Meta), prefixeRemap + idLocal},
                                          {QStringLiteral("serveur"), idServeur}});
}

void Outbox::ecrireRemap(const TableRemap &table)
{
    m_base.transaction([&] {
        m_base.supprimer(Magasin::Meta, cleRemap);
        m_base.supprimerPrefixe(Magasin::Meta, prefixeRemap);
        for (auto it = table.cbegin(); it != table.cend(); ++it)
            ajouterRemap(it.key(), it.value());
    });
}

std::function<void()> Outbox::abonnerOutbox(std::function<void()> rappel)
{
    const int id = m_prochainAbonne++;
    m_abonnes.emplace(id, std::move(rappel));
    return [vivant = std::weak_ptr<bool>(m_vivant), this, id] {
        if (!vivant.expired())
            m_abonnes.erase(id);
    };
}

void Outbox::notifierOutbox()
{
    // Copie : un abonné peut se retirer pendant l'appel.
    const auto abonnes = m_abonnes;
    for (const auto &[id, rappel] : abonnes)
        if (m_abonnes.contains(id))
            rappel();
}

void Outbox::prevenir()
{
    // Dans une transaction englobante, les abonnés ne voient le changement qu'une fois
    // validé ; rien si elle est annulée.
    m_base.apresValidation([vivant = std::weak_ptr<bool>(m_vivant), this] {
        if (!vivant.expired())
            notifierOutbox();
    });
}

} // namespace cerulia
