#pragma once

// Outils communs des bancs d'échelle : le vrai programme piloté dans un profil neuf, face
// au serveur de démonstration d'une grande officine, mesuré de l'intérieur (blocages de
// la boucle, temps, mémoire) et comparé à une base mesurée dans la même passe.

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

namespace cerulia {
class ApplicationHote;
class Coeur;
namespace outils {
class ServeurDemo;
}
} // namespace cerulia

namespace banc {

// PSS (Kio) d'un processus (0 : celui-ci), ou de lui et de tous ses descendants.
qint64 pssKo(qint64 pid = 0);
qint64 pssArbreKo(qint64 pid);

// Fait tourner la boucle par tranches de 5 ms jusqu'à la condition ou au délai.
bool attendre(const std::function<bool()> &condition, int ms);

// Serveur de démonstration de n produits, base neuve ; nul (et un message) s'il est muet.
std::unique_ptr<cerulia::outils::ServeurDemo> lancerServeur(int produits, const QString &dossier);

// Relance ce banc dans le mode donné, dans un profil neuf qui vise adresseApi, et rend les
// lignes de sa sortie standard (vide : échec). Sa sortie d'erreur passe telle quelle.
QList<QByteArray> relancer(const QString &mode, const QString &adresseApi, int delaiMs = 900000);
// La valeur « cle=<nombre> » d'une des lignes, ou -1.
double valeur(const QList<QByteArray> &lignes, const QByteArray &cle);

// Le plus long retard d'un minuteur de 1 ms : le plus long moment où la boucle n'a pas
// tourné, depuis le dernier remettreAZero. Son début et sa fin sont gardés en horloge
// monotone (secondes) : « perf script --time debut,fin » montre ce que faisait le fil.
class Sonde
{
public:
    Sonde();
    void remettreAZero() { m_pire = 0; m_dernier = maintenantNs(); m_debutPire = m_dernier; }
    double pireMs() const { return double(m_pire) / 1e6; }
    double debutPireS() const { return double(m_debutPire) / 1e9; }
    double finPireS() const { return double(m_debutPire + m_pire + 1000000) / 1e9; }
    static qint64 maintenantNs();

private:
    QTimer m_minuteur;
    qint64 m_dernier = 0;
    qint64 m_pire = 0;
    qint64 m_debutPire = 0;
};

// Dans le mode enfant : l'hôte démarré, l'interface prête, la session ouverte avec le
// compte de démonstration. Faux (et un message) sinon.
bool demarrerEtConnecter(cerulia::ApplicationHote &hote);
// La lecture d'avance de la connexion finie et plus aucun échange en cours.
bool attendreLectureAvance(cerulia::Coeur &coeur, int ms);
// Plus aucun échange en cours pendant calmeMs d'affilée.
bool attendreRepos(cerulia::Coeur &coeur, int calmeMs, int ms);

// Les routes du cadre, tableau de bord en dernier.
QStringList routesPages();

} // namespace banc
