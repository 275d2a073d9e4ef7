#pragma once

#include <QProcess>
#include <QString>

namespace banc {

// Un écran X virtuel (Xvfb) à soi, au premier numéro libre : Chromium et le programme y
// ouvrent de vraies fenêtres, vues de l'extérieur de la même façon.
class EcranVirtuel
{
public:
    EcranVirtuel();
    ~EcranVirtuel();
    bool pret() const { return !m_affichage.isEmpty(); }
    QString affichage() const { return m_affichage; } // « :N »
    // Vrai dès qu'une fenêtre visible porte ce titre (xdotool).
    bool fenetreVisible(const QString &titre) const;

private:
    QProcess m_xvfb;
    QString m_affichage;
};

} // namespace banc
