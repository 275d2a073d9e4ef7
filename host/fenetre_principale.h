#pragma once

#include <QMainWindow>

#include <functional>

class QStackedWidget;

namespace cerulia {

inline constexpr QSize tailleOuvertureVoulue{1280, 820};
inline constexpr QSize tailleMinimaleVoulue{900, 600};

// Taille d'ouverture sur un écran dont la zone disponible (barre des tâches ôtée) est
// donnée : jamais plus grande que cette zone, et agrandie quand la zone est plus petite
// que la taille voulue (un portable de 1366 × 768 ou de 1024 × 768).
struct OuvertureFenetre
{
    QSize taille;
    QSize minimum;
    bool agrandie = false;
};
OuvertureFenetre ouvertureFenetre(const QSize &disponible);

// L'unique fenêtre du programme, de l'ouverture à la sortie.
class FenetrePrincipale : public QMainWindow
{
    Q_OBJECT
public:
    explicit FenetrePrincipale(QWidget *parent = nullptr);

    // Zone où le cadre de l'application monte ses pages.
    QStackedWidget *zonePages() const { return m_zonePages; }

    // Avis discret, en petit au pied de la fenêtre, jusqu'à la fermeture.
    void afficherAvis(const QString &texte);

    // Montre la fenêtre à la taille qui convient à l'écran où elle s'ouvre ; premiereImage suit.
    void montrer();

    // Nombre d'opérations en file qui ne pourraient plus partir après la fermeture (session
    // non mémorisée) ; au-dessus de 0, la fermeture est d'abord confirmée.
    std::function<int()> operationsBloqueesALaFermeture;

Q_SIGNALS:
    // Une fois, au retour à la boucle qui suit la première image peinte (ou, fenêtre jamais
    // peinte parce qu'ouverte réduite…, un quart de seconde après montrer()). L'icône du
    // programme n'est posée qu'à ce moment : elle ne retarde pas l'ouverture.
    void premiereImage();

protected:
    void closeEvent(QCloseEvent *evenement) override;
    void paintEvent(QPaintEvent *evenement) override;

private:
    void signalerPremiereImage();

    QStackedWidget *m_zonePages;
    bool m_fermetureConfirmee = false;
    bool m_confirmationOuverte = false;
    bool m_premiereImage = false;
};

} // namespace cerulia
