#include "core/outbox/outbox.h"

#include "core/storage/base_locale.h"
#include "core/storage/proprietaire.h"

#include <algorithm>

namespace cerulia {

namespace {

const QString cleRemap = QStringLiteral("remap");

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
    m_base.put(Magasin::Outbox, operation.versJson());
    prevenir();
    return operation;
}

QList<Operation> Outbox::operationsEnAttente()
{
    const QString proprietaire = m_proprietaire.proprietaireCourant();
    QList<Operation> resultat;
    for (const QJsonObject &o : m_base.tous(Magasin::Outbox)) {
        Operation op = Operation::depuisJson(o);
        if (op.proprietaire == proprietaire)
            resultat.append(std::move(op));
    }
    return resultat;
}

int Outbox::nombreEnAttente()
{
    return static_cast<int>(operationsEnAttente().size());
}

QList<Refus> Outbox::operationsRefusees()
{
    const QString proprietaire = m_proprietaire.proprietaireCourant();
    QList<Refus> resultat;
    for (const QJsonObject &o : m_base.tous(Magasin::Echecs)) {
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
}

TableRemap Outbox::lireRemap()
{
    TableRemap table;
    const std::optional<QJsonObject> lu = m_base.get(Magasin::Meta, cleRemap);
    if (!lu)
        return table;
    const QJsonObject brute = lu->value(QStringLiteral("table")).toObject();
    for (auto it = brute.constBegin(); it != brute.constEnd(); ++it)
        if (it.value().isString())
            table.insert(it.key(), it.value().toString());
    return table;
}

void Outbox::ecrireRemap(const TableRemap &table)
{
    QJsonObject brute;
    for (auto it = table.cbegin(); it != table.cend(); ++it)
        brute.insert(it.key(), it.value());
    m_base.put(Magasin::Meta, QJsonObject{{QStringLiteral("cle"), cleRemap}, {QStringLiteral("table"), brute}});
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
