#pragma once

#include "ui/receipt/formats_facture.h"

#include <QString>

namespace cerulia {

class Parametres;

// La logique des paramètres du poste, sans widget : le format et les options du ticket lus
// puis écrits à chaque changement dans le magasin des réglages, la récupération du logo,
// le message et la version de l'aperçu (une nouvelle valeur : l'aperçu se refait).
class LogiqueParametres
{
public:
    explicit LogiqueParametres(Parametres &parametres);

    const QString &format() const { return m_format; }
    const OptionsTicket &options() const { return m_options; }
    int versionApercu() const { return m_versionApercu; }
    const QString &message() const { return m_message; }
    bool recuperationLogo() const { return m_recuperationLogo; }
    QString noteLogo() const;
    // Largeur de la boîte d'aperçu voulue pour le format (230, 300, ou -1 : toute la largeur).
    static int largeurApercu(const QString &format);

    // Vrai quand le format est enregistré (l'aperçu suit) ; faux, avec message(), quand le
    // magasin refuse : rien n'est alors annoncé comme enregistré.
    bool choisirFormat(const QString &code);
    // En-tête et pied tels que tapés (espaces compris).
    void modifierTextes(const QString &entete, const QString &pied);
    // Case décochée : le logo quitte le ticket, sa copie reste enregistrée.
    void retirerLogo();
    // Case cochée : la récupération commence (la case reste décochée jusqu'au logo en main).
    void commencerRecuperationLogo();
    // Vrai quand le logo reçu est enregistré ; sinon les options restent celles d'avant.
    bool logoRecupere(const QString &dataUrl);
    void recuperationLogoEchouee(const QString &message);

private:
    bool enregistrerOptions();

    Parametres &m_parametres;
    QString m_format;
    OptionsTicket m_options;
    int m_versionApercu = 0;
    bool m_recuperationLogo = false;
    QString m_message;
};

} // namespace cerulia
