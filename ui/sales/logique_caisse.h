#pragma once

#include "core/api/enregistrements_ventes.h"
#include "ui/receipt/document_resume.h"

#include <QList>
#include <QPair>
#include <QString>

#include <memory>
#include <optional>

namespace cerulia {

// Écart du comptage sur l'attendu : « +500 GNF (excédent) », « -1 500 GNF (manque) »,
// « 0 GNF (caisse juste) ».
QString texteEcart(Montant compte, Montant attendu);

// Le texte de la confirmation de clôture : attendu, compté, écart.
QString questionCloture(const Caisse &caisse, Montant compte);

// Ce qu'une clôture laisse : la caisse telle qu'au moment de clôturer et le comptage ;
// gardé pour la session jusqu'à l'ouverture suivante.
struct ResumeCloture
{
    Caisse caisse;
    Montant compte;
    QString fermeAt;
    QString pharmacie; // la tête du résumé imprimé, connue à la clôture

    // Lignes « libellé, valeur » du résumé, dans l'ordre du ticket de fin de journée.
    QList<QPair<QString, QString>> lignes() const;
    // Les mêmes, l'attendu et l'écart marqués forts pour l'impression.
    QList<ContenuResume::Ligne> lignesImprimees() const;
};

// La logique de la caisse, sans widget : la caisse lue, l'erreur, l'occupation, les
// saisies du fond et du comptage, l'écart, le résumé de la dernière clôture et ce qu'il
// imprime. La page appelle le serveur et rapporte l'issue.
class LogiqueCaisse
{
public:
    using MemoireResume = std::shared_ptr<std::optional<ResumeCloture>>;
    // memoire : le résumé gardé pour la session d'une page à l'autre (nul : gardé ici seul).
    explicit LogiqueCaisse(MemoireResume memoire = {});

    // Lecture de la caisse : réussie (rien : aucune caisse ouverte) ou non (la caisse reste).
    void caisseLue(std::optional<Caisse> caisse);
    void lectureEchouee(QString message);
    const std::optional<Caisse> &caisse() const { return m_caisse; }
    int lectures() const { return m_lectures; }
    void definirPharmacie(QString nom) { m_pharmacie = std::move(nom); }

    // Un envoi (ouverture, clôture) : occupé pendant, l'erreur de l'échec ensuite.
    void commencerEnvoi();
    void envoiFini(std::optional<QString> erreur);
    bool occupee() const { return m_occupee; }
    void effacerErreur() { m_erreur.reset(); }
    const std::optional<QString> &erreur() const { return m_erreur; }

    // Fond d'ouverture : vide vaut 0 (comme le serveur l'entend) ; illisible ou négatif : rien.
    static std::optional<Montant> lireFond(const QString &saisie);
    // Comptage : un montant de 0 ou plus ; vide, illisible ou négatif : rien (vide n'est pas 0).
    static std::optional<Montant> lireComptage(const QString &saisie);
    bool peutOuvrir(const QString &fond) const { return !m_occupee && lireFond(fond).has_value(); }
    bool peutCloturer(const QString &compte) const { return !m_occupee && m_caisse && lireComptage(compte).has_value(); }
    // « Écart : … » sous le comptage, vide tant qu'il n'est pas lisible.
    QString ligneEcart(const QString &compte) const;
    QString question(Montant compte) const { return questionCloture(*m_caisse, compte); }

    // Le résumé, fait de la caisse telle qu'à la clôture ; gardé seulement si elle réussit.
    ResumeCloture resumePour(Montant compte, QString fermeAt) const
    {
        return {*m_caisse, compte, std::move(fermeAt), m_pharmacie};
    }
    const std::optional<ResumeCloture> &resume() const { return *m_memoire; }
    // Ce qui garde le résumé : à copier avant d'attendre, la page pouvant partir.
    const MemoireResume &memoire() const { return m_memoire; }
    bool resumeMontre() const { return !m_caisse && m_memoire->has_value(); }
    // Le résumé imprimé (rien sans résumé) et son titre de document.
    std::optional<ContenuResume> contenuImprime() const;
    QString titreImprime() const;

private:
    MemoireResume m_memoire;
    std::optional<Caisse> m_caisse;
    std::optional<QString> m_erreur;
    QString m_pharmacie;
    bool m_occupee = false;
    int m_lectures = 0;
};

} // namespace cerulia
