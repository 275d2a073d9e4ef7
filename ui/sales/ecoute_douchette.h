#pragma once

#include "ui/sales/detecteur_douchette.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

class QKeyEvent;
class QWidget;

namespace cerulia {

// La douchette sur les touches réelles : chaque touche passe par le détecteur ; les touches
// retenues sont rendues à leur cible dès qu'une personne est reconnue (ou le délai passé),
// une lecture complète devient codeLu et n'atteint aucun champ.
class EcouteDouchette : public QObject
{
    Q_OBJECT
public:
    // horloge nulle : une horloge monotone réelle (millisecondes).
    explicit EcouteDouchette(std::function<qint64()> horloge, QObject *parent = nullptr);

    // Vrai quand la touche est absorbée (retenue ou lue) ; faux : elle suit son cours.
    bool traiter(QWidget *cible, const QKeyEvent &touche);
    bool retient() const { return m_detecteur.retient(); }
    // Vrai pendant qu'une touche retenue est rendue : elle ne doit pas repasser ici.
    bool rejoue() const { return m_rejeu; }

Q_SIGNALS:
    void codeLu(const QString &code);

private:
    struct Retenue
    {
        QPointer<QWidget> cible;
        int touche = 0;
        Qt::KeyboardModifiers modificateurs;
        QString texte;
    };
    void rendre(const QList<DetecteurDouchette::Touche> &touches);

    std::function<qint64()> m_horloge;
    QElapsedTimer m_chrono;
    DetecteurDouchette m_detecteur;
    QHash<int, Retenue> m_retenues; // par jeton du détecteur
    int m_jetonSuivant = 0;
    bool m_rejeu = false;
    QTimer m_delai;
};

} // namespace cerulia
