/*
 * Holds the state behind the till: the till last read, the last error, whether a request is
 * running, and the summary left by a closing. Readings come in through caisseLue or
 * lectureEchouee, while commencerEnvoi and envoiFini bracket a request. A typed count goes through
 * lireComptage before ligneEcart compares it with attenduTiroir. question and resumePour
 * dereference the till unchecked, so they need one to be open. The summary sits behind a shared
 * pointer, so several instances can show and print the same one.
 */
#include "ui/sales/logique_caisse.h"

#include "ui/widgets/formats.h"
#include "ui/widgets/saisie_nombres.h"

#include <QDateTime>

namespace cerulia {

QString texteEcart(Montant compte, Montant attendu)
{
    const Montant ecart = compte - attendu;
    if (ecart.estNul())
        return formaterMontant(ecart) + QStringLiteral(" (caisse juste)");
    // With 10 000 expected, a count of 10 500 gives +500 and a count of 8 500 gives -1 500. Only
    // the plus is added by hand; the minus comes from formaterMontant.
    if (ecart > Montant())
        return QStringLiteral("+") + formaterMontant(ecart) + QStringLiteral(" (excédent)");
    return formaterMontant(ecart) + QStringLiteral(" (manque)");
}

QString questionCloture(const Caisse &caisse, Montant compte)
{
    return QStringLiteral("Clôturer la caisse ?\n\nEspèces attendues dans le tiroir : %1\nMontant compté : %2\nÉcart : %3")
        .arg(formaterMontant(caisse.attenduTiroir()), formaterMontant(compte), texteEcart(compte, caisse.attenduTiroir()));
}

QList<ContenuResume::Ligne> ResumeCloture::lignesImprimees() const
{
    QList<ContenuResume::Ligne> l;
    l.append({QStringLiteral("Ouverte le"), formaterDateHeure(caisse.ouvertAt)});
    l.append({QStringLiteral("Clôturée le"), formaterDateHeure(fermeAt)});
    l.append({QStringLiteral("Fond initial"), formaterMontant(caisse.fondInitial)});
    l.append({QStringLiteral("Ventes encaissées"),
              QString::number(caisse.nombreVentes) + QStringLiteral(" · ") + formaterMontant(caisse.totalEncaisse)});
    // The optional totals print a line only when they are present: an absent total is left out
    // rather than shown as 0.
    if (caisse.totalEspeces)
        l.append({QStringLiteral("Espèces reçues"), formaterMontant(*caisse.totalEspeces)});
    if (caisse.totalReglements)
        l.append({QStringLiteral("dont remboursements de crédits"), formaterMontant(*caisse.totalReglements)});
    if (caisse.totalCarte)
        l.append({QStringLiteral("Carte"), formaterMontant(*caisse.totalCarte)});
    if (caisse.totalMobileMoney)
        l.append({QStringLiteral("Mobile Money"), formaterMontant(*caisse.totalMobileMoney)});
    l.append({QStringLiteral("Espèces attendues dans le tiroir"), formaterMontant(caisse.attenduTiroir()), true});
    l.append({QStringLiteral("Montant compté"), formaterMontant(compte)});
    l.append({QStringLiteral("Écart"), texteEcart(compte, caisse.attenduTiroir()), true});
    return l;
}

QList<QPair<QString, QString>> ResumeCloture::lignes() const
{
    QList<QPair<QString, QString>> l;
    // Derived from the printed lines, so both forms keep the same content and order; only the
    // strong flag is dropped.
    for (const ContenuResume::Ligne &ligne : lignesImprimees())
        l.append({ligne.libelle, ligne.valeur});
    return l;
}

LogiqueCaisse::LogiqueCaisse(MemoireResume memoire)
    : m_memoire(memoire ? std::move(memoire) : std::make_shared<std::optional<ResumeCloture>>())
{
}

void LogiqueCaisse::caisseLue(std::optional<Caisse> caisse)
{
    m_caisse = std::move(caisse);
    ++m_lectures;
}

void LogiqueCaisse::lectureEchouee(QString message)
{
    // m_caisse is left alone, so the last known till stays usable after a failed reading.
    m_erreur = std::move(message);
    ++m_lectures;
}

void LogiqueCaisse::commencerEnvoi()
{
    m_occupee = true;
    m_erreur.reset();
}

void LogiqueCaisse::envoiFini(std::optional<QString> erreur)
{
    m_occupee = false;
    // An empty optional means success and leaves no error.
    m_erreur = std::move(erreur);
}

std::optional<Montant> LogiqueCaisse::lireFond(const QString &saisie)
{
    // Blank text becomes 0 before lireMontant sees it; lireComptage has no such shortcut, because
    // an omitted count must not pass for an empty drawer.
    const std::optional<Montant> fond = saisie.trimmed().isEmpty() ? std::optional<Montant>(Montant()) : lireMontant(saisie);
    if (!fond || *fond < Montant())
        return std::nullopt;
    return fond;
}

std::optional<Montant> LogiqueCaisse::lireComptage(const QString &saisie)
{
    const std::optional<Montant> compte = lireMontant(saisie);
    if (!compte || *compte < Montant())
        return std::nullopt;
    return compte;
}

QString LogiqueCaisse::ligneEcart(const QString &compte) const
{
    const std::optional<Montant> lu = lireComptage(compte);
    if (!m_caisse || !lu)
        return {};
    return QStringLiteral("Écart : ") + texteEcart(*lu, m_caisse->attenduTiroir());
}

std::optional<ContenuResume> LogiqueCaisse::contenuImprime() const
{
    if (!m_memoire->has_value())
        return std::nullopt;
    ContenuResume c;
    // The name stored at closing wins, then the current one, then the generic word.
    const QString &nom = (*m_memoire)->pharmacie.isEmpty() ? m_pharmacie : (*m_memoire)->pharmacie;
    c.nomPharmacie = nom.isEmpty() ? QStringLiteral("Pharmacie") : nom;
    c.titre = QStringLiteral("CLÔTURE DE CAISSE");
    c.lignes = (*m_memoire)->lignesImprimees();
    return c;
}

QString LogiqueCaisse::titreImprime() const
{
    if (!m_memoire->has_value())
        return {};
    // Le jour de la clôture, en heure locale : le nom de fichier que le système propose.
    const QDateTime ferme = QDateTime::fromString((*m_memoire)->fermeAt, Qt::ISODateWithMs).toLocalTime();
    return QStringLiteral("Clôture de caisse ") + ferme.date().toString(Qt::ISODate);
}

} // namespace cerulia
