#include "core/outbox/identifiants.h"

#include <QRegularExpression>
#include <QUuid>

namespace cerulia {

namespace {

constexpr qint64 compteurMax = 999999;

QString formerId(qint64 ms, qint64 compteur)
{
    return QStringLiteral("%1-%2").arg(ms, 15, 10, QLatin1Char('0')).arg(compteur, 6, 10, QLatin1Char('0'));
}

// Décompose un id de la forme « 15 chiffres - 6 chiffres » ; faux sinon.
bool decomposer(const QString &id, qint64 &ms, qint64 &compteur)
{
    static const QRegularExpression forme(QStringLiteral("^([0-9]{15})-([0-9]{6})$"));
    const QRegularExpressionMatch m = forme.match(id);
    if (!m.hasMatch())
        return false;
    ms = m.captured(1).toLongLong();
    compteur = m.captured(2).toLongLong();
    return true;
}

} // namespace

QString nouvelUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

QString nouvelIdLocal()
{
    return QString::fromLatin1(prefixeIdLocal) + nouvelUuid();
}

bool contientIdLocal(const QString &texte)
{
    static const QRegularExpression motif(
        QStringLiteral("off-[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}"));
    return texte.contains(motif);
}

GenerateurIdsOperation::GenerateurIdsOperation(Horloge horloge)
    : m_horloge(horloge ? std::move(horloge) : Horloge(&maintenantSysteme))
{
}

void GenerateurIdsOperation::amorcer(const QString &plusGrandStocke)
{
    qint64 ms = 0;
    qint64 compteur = 0;
    // Un id d'une autre forme ne peut pas servir de borne : on l'ignore.
    if (decomposer(plusGrandStocke, ms, compteur) && plusGrandStocke > m_dernier)
        m_dernier = plusGrandStocke;
}

QString GenerateurIdsOperation::nouvelIdOperation()
{
    const qint64 ms = qMax<qint64>(0, m_horloge().toMSecsSinceEpoch());
    QString id = formerId(ms, m_compteur % (compteurMax + 1));
    ++m_compteur;
    // L'horloge du poste peut reculer (réglage à la main, synchronisation) : l'id suit
    // alors le dernier émis ou stocké, pour que l'ordre de la file reste celui du travail.
    qint64 dernierMs = 0;
    qint64 dernierCompteur = 0;
    if (!m_dernier.isEmpty() && id <= m_dernier && decomposer(m_dernier, dernierMs, dernierCompteur))
        id = dernierCompteur < compteurMax ? formerId(dernierMs, dernierCompteur + 1) : formerId(dernierMs + 1, 0);
    m_dernier = id;
    return id;
}

} // namespace cerulia
