#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

namespace cerulia {

// Une seule instance par utilisateur : deux copies partageraient la base locale et
// rejoueraient toutes deux la file. La première écoute sur un nom propre au dossier de
// données de l'utilisateur ; la seconde la prie de montrer sa fenêtre et s'arrête.
class InstanceUnique : public QObject
{
    Q_OBJECT
public:
    // Nom propre au dossier de données de l'utilisateur (un profil séparé, comme celui de
    // la démonstration, a le sien).
    static QString nomParDefaut();

    explicit InstanceUnique(QString nom = nomParDefaut(), QObject *parent = nullptr);
    ~InstanceUnique() override;

    // Vrai : cette instance est la première et écoute désormais. Faux : une autre tourne
    // déjà, a reçu la demande de se montrer et l'a confirmée. Une instance qui ne répond
    // pas (en train de s'arrêter, pour une relance) est attendue jusqu'à 5 s ; une prise
    // laissée par une instance tombée (arrêt brutal) est reconnue et reprise.
    bool prendre();

Q_SIGNALS:
    // Une autre copie a été lancée : montrer la fenêtre au premier plan.
    void activationDemandee();

private:
    void accueillir();

    QString m_nom;
    QLocalServer m_serveur; // enfant : suit l'objet s'il change de fil
};

} // namespace cerulia
