#include "ui/admin/logique_profil.h"

#include "ui/widgets/chargeur_images.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>

namespace cerulia {

void LogiqueProfil::recevoir(const Pharmacie &p)
{
    m_pharmacie = p;
    m_formulaire.nom = p.nom;
    m_formulaire.adresse = p.adresse.value_or(QString());
    m_formulaire.telephone = p.telephone.value_or(QString());
    m_formulaire.email = p.email.value_or(QString());
    m_formulaire.description = p.description.value_or(QString());
    m_formulaire.horaires = p.horaires.value_or(QString());
    m_formulaire.numeroAutorisation = p.numeroAutorisation.value_or(QString());
    m_formulaire.gardePermanente = p.gardePermanente;
    m_formulaire.latitude = p.latitude;
    m_formulaire.longitude = p.longitude;
}

QString LogiqueProfil::ligneAttente() const
{
    return m_messageLecture.isEmpty() ? QStringLiteral("Chargement…") : m_messageLecture;
}

void LogiqueProfil::placer(double latitude, double longitude)
{
    m_formulaire.latitude = latitude;
    m_formulaire.longitude = longitude;
}

bool LogiqueProfil::peutEnregistrer() const
{
    // Seul le nom est contrôlé, et rogné pour ce contrôle seulement.
    return !m_occupe && m_formulaire.nom.trimmed().size() >= longueurMinNom;
}

std::optional<QJsonObject> LogiqueProfil::commencerEnregistrement()
{
    if (!peutEnregistrer())
        return std::nullopt;
    m_occupe = true;
    m_enregistre = false;
    m_message.clear();
    // Textes tels que tapés (vides compris) ; la position seulement quand elle est posée.
    return m_formulaire.versJson();
}

void LogiqueProfil::enregistrementReussi(const Pharmacie &reponse)
{
    m_pharmacie = reponse;
    m_enregistre = true;
    m_occupe = false;
}

void LogiqueProfil::enregistrementEchoue(const QString &message)
{
    m_message = message;
    m_occupe = false;
}

std::optional<FichierEnvoye> LogiqueProfil::controlerLogo(const QString &chemin)
{
    if (m_occupe)
        return std::nullopt;
    if (QFileInfo(chemin).size() > poidsMaxLogo) {
        m_messageLogo = QStringLiteral("Image trop lourde : 5 Mo au plus.");
        return std::nullopt;
    }
    QFile fichier(chemin);
    if (!fichier.open(QIODevice::ReadOnly)) {
        m_messageLogo = QStringLiteral("Fichier illisible.");
        return std::nullopt;
    }
    const QByteArray donnees = fichier.readAll();
    // Le contenu en juge, pas l'extension ; l'en-tête suffit : une photo de 5 Mo n'est pas
    // décodée entière sur le fil de l'interface pour un simple contrôle.
    if (!imageLisible(donnees)) {
        m_messageLogo = QStringLiteral("Ce fichier n’est pas une image (PNG ou JPG).");
        return std::nullopt;
    }
    return FichierEnvoye{QFileInfo(chemin).fileName(), QMimeDatabase().mimeTypeForData(donnees).name(), donnees};
}

void LogiqueProfil::commencerEnvoiLogo()
{
    m_occupe = true;
    m_messageLogo.clear();
}

void LogiqueProfil::logoEnvoye()
{
    ++m_versionLogo;
    m_enregistre = true;
    m_occupe = false;
}

void LogiqueProfil::envoiLogoEchoue(const QString &message)
{
    // Un vert d'un enregistrement d'avant ne contredit pas l'échec.
    m_enregistre = false;
    m_messageLogo = message;
    m_occupe = false;
}

QString LogiqueProfil::adresseLogo(const QString &logoUrl) const
{
    return logoUrl + QStringLiteral("?v=") + QString::number(m_versionLogo);
}

} // namespace cerulia
