#pragma once

#include "core/transport/delais.h"

#include <QCoroTask>
#include <QString>

class QNetworkAccessManager;

namespace cerulia {

class Parametres;


// Adresse de base normalisée d'un texte saisi, ou texte vide.
QString normaliserAdresse(const QString &saisie);

// Adresse du serveur REST : celle enregistrée sur le poste (« pharma.apiUrl »), sinon
// celle intégrée à la construction. Relue à chaque usage.
class AdresseServeur
{
public:
    explicit AdresseServeur(Parametres &parametres);
    AdresseServeur(Parametres &parametres, QString adresseDefaut);

    QString adresseServeur() const;
    bool adressePersonnalisee() const;
    // Normalise, enregistre et rend l'adresse ; lève std::runtime_error
    // « Adresse du serveur vide. » quand il ne reste rien (rien n'est écrit).
    QString enregistrerAdresse(const QString &saisie);
    void retablirAdresse();
    QString adresseDefaut() const { return m_adresseDefaut; }

private:
    Parametres &m_parametres;
    QString m_adresseDefaut;
};

// Vrai quand le serveur à cette adresse répond 2xx à GET « /health » dans le délai.
// Ne lève jamais ; ne touche pas à l'état de connexion.
QCoro::Task<bool> testerAdresse(QNetworkAccessManager &reseau, QString saisie,
                                int delai = delaiTestAdresse);
// Même contrôle sur une adresse de base déjà normalisée, avec le délai court.
QCoro::Task<bool> pingServeur(QNetworkAccessManager &reseau, QString adresseBase,
                              int delai = delaiPing);

} // namespace cerulia
