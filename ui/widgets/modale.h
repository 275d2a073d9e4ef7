#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace cerulia {

// Boîte modale dessinée dans la fenêtre : un voile noir à 40 % couvre toute la fenêtre,
// un panneau blanc centré porte le titre, le bouton « × » et le contenu qui défile.
// Le voile, « × » et Échap appellent onClose ; l'appelant ferme alors la boîte (setOpen(false)).
// Ouverte, elle garde le clavier : Tab et Maj+Tab tournent dans le panneau, rien sous le
// voile ne reçoit le focus ; fermée, le focus revient où il était avant l'ouverture.
class Modale : public QWidget
{
    Q_OBJECT
public:
    // La boîte se pose sur la fenêtre de hote.
    explicit Modale(QWidget *hote);
    ~Modale() override;

    void setOpen(bool ouverte);
    bool isOpen() const { return m_ouverte; }
    void setTitre(const QString &titre);
    QString titre() const;
    void setLarge(bool large);
    bool large() const { return m_large; }

    // Le contenu du corps, construit par l'appelant à chaque ouverture ; la boîte en prend
    // possession et détruit le précédent.
    void setContenu(QWidget *contenu);
    QWidget *contenu() const { return m_contenu; }
    // Un pied (les boutons d'action) sous le corps, hors de sa zone de défilement : toujours
    // en vue, si long que soit le contenu. La boîte en prend possession ; nul : aucun pied.
    void setPied(QWidget *pied);
    QWidget *pied() const { return m_pied; }

    QFrame *panneau() const { return m_panneau; }
    QPushButton *boutonFermer() const { return m_fermer; }
    QScrollArea *zoneCorps() const { return m_zone; }

    std::function<void()> onClose;

Q_SIGNALS:
    void fermetureDemandee();

protected:
    bool eventFilter(QObject *objet, QEvent *evenement) override;
    void mousePressEvent(QMouseEvent *evenement) override;
    void mouseReleaseEvent(QMouseEvent *evenement) override;
    void keyPressEvent(QKeyEvent *evenement) override;
    bool focusNextPrevChild(bool suivant) override;

private:
    void demanderFermeture();
    void disposer();
    QList<QWidget *> arretsClavier() const;
    void garderFocus(QWidget *ancien, QWidget *nouveau);
    bool auPremierPlan() const;

    bool m_ouverte = false;
    bool m_large = false;
    bool m_appuiSurVoile = false;
    QFrame *m_panneau = nullptr;
    QLabel *m_titre = nullptr;
    QPushButton *m_fermer = nullptr;
    QScrollArea *m_zone = nullptr;
    QWidget *m_corps = nullptr; // porte les marges de 20 px autour du contenu
    QWidget *m_contenu = nullptr;
    QWidget *m_piedCadre = nullptr; // porte les marges du pied
    QWidget *m_pied = nullptr;
    QPointer<QWidget> m_focusAvant; // rendu à la fermeture
};

} // namespace cerulia
