#pragma once

#include "ui/admin/controle_mises_a_jour.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <functional>

class QProgressDialog;
class QWidget;

namespace cerulia {

class Parametres;

class ServiceMiseAJour;
struct MiseAJourDisponible;

// Textes du flux, aussi lus par les tests.
namespace textesMiseAJour {
inline const QString aJour = QStringLiteral("Cerulia est à jour.");
inline const QString echec =
    QStringLiteral("Impossible de vérifier les mises à jour pour le moment. Réessayez plus tard.");
inline const QString diagnostic = QStringLiteral("Mise à jour : vérification impossible.");
inline const QString telechargement = QStringLiteral("Téléchargement de la mise à jour…");
inline const QString verification = QStringLiteral("Vérification de la mise à jour…");
} // namespace textesMiseAJour

// Dernière version annoncée sans pouvoir l'installer (hors Windows) : l'avis n'est montré
// qu'une fois par version au démarrage.
inline constexpr const char *cleVersionAnnoncee = "cerulia.maj.versionAnnoncee";

// Texte de l'avis hors Windows : la version, les notes quand il y en a, et le chemin à suivre.
QString texteAvisMiseAJour(const MiseAJourDisponible &description);

// Texte de la confirmation : trois paragraphes séparés d'une ligne vide.
QString texteConfirmationMiseAJour(const MiseAJourDisponible &description);

// Le flux de l'interface : vérifier, demander, télécharger avec progression, installer.
// Un seul flux à la fois : un « Vérifier » pendant un flux ne lance ni second
// téléchargement ni seconde installation.
class FluxMiseAJour : public ControleMisesAJour
{
    Q_OBJECT
public:
    // diagnostic reçoit la ligne écrite sur la sortie de diagnostic (qWarning par défaut).
    // parametres retient la version déjà annoncée hors Windows (absent : annoncée à chaque fois).
    explicit FluxMiseAJour(ServiceMiseAJour &service, std::function<void(const QString &)> diagnostic = {},
                           Parametres *parametres = nullptr, QObject *parent = nullptr);

    // silencieux : rien n'est montré sauf la proposition d'une mise à jour. Rend la main
    // aussitôt (le premier écran n'attend pas). Faux quand un flux tournait déjà.
    bool controlerMiseAJour(QWidget *parent, bool silencieux = true) override;
    bool enCours() const override { return m_enCours; }

private:
    QCoro::Task<void> verifier(QPointer<QWidget> parent, bool silencieux);
    QCoro::Task<void> installer(QPointer<QWidget> parent, bool silencieux, int poignee);
    void echouer(QWidget *parent, bool silencieux, const QString &erreur);
    // Faux quand l'avis a déjà été donné pour cette version (rien n'est montré).
    bool annoncer(QWidget *parent, bool silencieux, const MiseAJourDisponible &description);
    void terminer();

    ServiceMiseAJour &m_service;
    std::function<void(const QString &)> m_diagnostic;
    Parametres *m_parametres;
    QPointer<QProgressDialog> m_progression;
    bool m_enCours = false;
};

} // namespace cerulia
