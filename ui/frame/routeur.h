#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace cerulia {

// Navigation par chemins, avec son historique. Les pages y vont d'un écran à l'autre
// sans se connaître ; l'aiguillage (racine_interface.h) écoute cheminChange.
class Routeur : public QObject
{
    Q_OBJECT
public:
    explicit Routeur(QString cheminInitial = QStringLiteral("/"), QObject *parent = nullptr);

    QString chemin() const { return m_historique.at(m_position); }
    // Ajoute le chemin après le courant (l'éventuel « suivant » est oublié).
    void naviguer(const QString &chemin);
    // Le chemin prend la place du courant dans l'historique.
    void remplacer(const QString &chemin);
    bool peutRevenir() const { return m_position > 0; }
    void revenir();

    const QStringList &historique() const { return m_historique; }

Q_SIGNALS:
    void cheminChange(const QString &chemin);

private:
    QStringList m_historique;
    qsizetype m_position = 0;
};

} // namespace cerulia
