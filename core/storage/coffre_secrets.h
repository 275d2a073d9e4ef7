#pragma once

#include <QCoroTask>
#include <QHash>
#include <QString>

#include <optional>
#include <stdexcept>

namespace cerulia {

// Le coffre de secrets du système ne répond pas (pas de service, trousseau verrouillé…).
class ErreurCoffre : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Coffre de secrets : nom → secret texte. Les opérations sont asynchrones ; une entrée
// absente se lit comme « rien » ; toute autre panne lève ErreurCoffre.
class CoffreSecrets
{
public:
    virtual ~CoffreSecrets() = default;
    virtual QCoro::Task<std::optional<QString>> lire(QString nom) = 0;
    virtual QCoro::Task<void> ecrire(QString nom, QString valeur) = 0;
    virtual QCoro::Task<void> supprimer(QString nom) = 0;
};

// Coffre du système par QtKeychain (Gestionnaire d'identification de Windows, Secret
// Service) ; jamais de repli en clair sur le disque.
class CoffreTrousseau : public CoffreSecrets
{
public:
    static constexpr const char *serviceParDefaut = "com.orvalis.pharmacie";

    explicit CoffreTrousseau(QString service = QString::fromLatin1(serviceParDefaut));

    QCoro::Task<std::optional<QString>> lire(QString nom) override;
    QCoro::Task<void> ecrire(QString nom, QString valeur) override;
    QCoro::Task<void> supprimer(QString nom) override;

private:
    QString m_service;
};

// Coffre en mémoire pour les tests ; peut jouer l'absence de service.
class CoffreMemoire : public CoffreSecrets
{
public:
    QCoro::Task<std::optional<QString>> lire(QString nom) override;
    QCoro::Task<void> ecrire(QString nom, QString valeur) override;
    QCoro::Task<void> supprimer(QString nom) override;

    void definirIndisponible(bool indisponible) { m_indisponible = indisponible; }
    const QHash<QString, QString> &contenu() const { return m_contenu; }
    int ecritures() const { return m_ecritures; }

private:
    QHash<QString, QString> m_contenu;
    bool m_indisponible = false;
    int m_ecritures = 0;
};

} // namespace cerulia
