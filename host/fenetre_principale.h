#pragma once

#include <QMainWindow>

class QStackedWidget;

namespace cerulia {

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

private:
    QStackedWidget *m_zonePages;
};

} // namespace cerulia
