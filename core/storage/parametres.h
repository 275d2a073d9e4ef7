#pragma once

#include <QHash>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

class QSettings;

namespace cerulia {

// Échec du magasin de réglages (fichier illisible ou impossible à écrire).
class ErreurParametres : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Magasin de réglages du poste : clés texte → valeurs texte. Les méthodes lèvent
// ErreurParametres quand le magasin ne répond pas.
class Parametres
{
public:
    virtual ~Parametres() = default;
    virtual std::optional<QString> lire(const QString &cle) const = 0;
    virtual void ecrire(const QString &cle, const QString &valeur) = 0;
    virtual void supprimer(const QString &cle) = 0;
    virtual bool contient(const QString &cle) const = 0;
};

// Réglages dans un fichier INI (section [General]), par défaut celui de l'utilisateur
// dans son dossier de configuration.
class ParametresIni : public Parametres
{
public:
    ParametresIni();
    explicit ParametresIni(const QString &fichier);
    ~ParametresIni() override;

    QString fichier() const;

    std::optional<QString> lire(const QString &cle) const override;
    void ecrire(const QString &cle, const QString &valeur) override;
    void supprimer(const QString &cle) override;
    bool contient(const QString &cle) const override;

private:
    void verifier() const;
    void enregistrer();
    std::unique_ptr<QSettings> m_reglages;
    bool m_dossierPropre = false; // dossier de configuration du programme (constructeur par défaut)
};

// Réglages en mémoire (tests) ; peut simuler une panne du magasin.
class ParametresMemoire : public Parametres
{
public:
    std::optional<QString> lire(const QString &cle) const override;
    void ecrire(const QString &cle, const QString &valeur) override;
    void supprimer(const QString &cle) override;
    bool contient(const QString &cle) const override;

    void definirEnPanne(bool enPanne) { m_enPanne = enPanne; }
    const QHash<QString, QString> &contenu() const { return m_valeurs; }

private:
    void verifier() const;
    QHash<QString, QString> m_valeurs;
    bool m_enPanne = false;
};

} // namespace cerulia
