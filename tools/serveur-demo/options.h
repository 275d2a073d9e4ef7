#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace cerulia::demo {

// Réglages du serveur, tous donnés en ligne de commande (valeurs par défaut dans --help).
struct Options
{
    quint16 port = 8787;
    QString base = QStringLiteral("serveur-demo.sqlite");
    bool donneesDemo = false;
    QString telephoneDemo = QStringLiteral("+224620000001");
    QString emailDemo = QStringLiteral("admin@corniche.demo");
    QString motDePasseDemo = QStringLiteral("demo1234");
    QString telephoneSecond = QStringLiteral("+224620000002");
    QString motDePasseSecond = QStringLiteral("demo1234");
    QString codeOtp = QStringLiteral("123456");
    qint64 dureeAccesS = 900;
    qint64 dureeRafraichissementS = 30LL * 24 * 3600;
    int latenceMs = 0;
    bool verificationManuelle = false;
    QString perdreReponse; // motif « MÉTHODE /api/chemin » ou nombre de réponses
    bool perteTronquee = false;
    qint64 tailleMaxOctets = 10LL * 1024 * 1024;
    bool hachageLeger = false;
    int conservationClesJours = 120;
    int produits = 0; // > 0 : catalogue de cette taille au lieu du catalogue usuel
    bool listerRoutes = false;
};

// Lit la ligne de commande ; un texte d'erreur (en français) quand elle est invalide.
std::optional<QString> lireOptions(const QStringList &arguments, Options &options, bool &aide,
                                   QString &texteAide);

} // namespace cerulia::demo
