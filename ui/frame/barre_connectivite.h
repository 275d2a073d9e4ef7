#pragma once

#include "ui/frame/description_operation.h"

#include <QCoroTask>
#include <QFrame>

class QHBoxLayout;
class QLabel;
class QPushButton;

namespace cerulia {

// Hauteur commune aux trois formes de la barre.
inline constexpr int hauteurBarreConnectivite = 30;

class DialogueAttente;
class DialogueRefus;
class OfflineProvider;
class Outbox;

// Barre de connexion en haut du cadre : hors ligne, en attente de synchronisation, ou en
// ligne, avec le badge des opérations refusées qui ouvre leur boîte. Redessinée à chaque
// changement publié par le contrôleur de synchronisation.
class BarreConnectivite : public QFrame
{
    Q_OBJECT
public:
    enum class Forme { HorsLigne, Attente, EnLigne };

    BarreConnectivite(OfflineProvider &synchro, Outbox &outbox, QWidget *parent = nullptr, LectureCache cache = {});
    ~BarreConnectivite() override;

    Forme forme() const { return m_forme; }
    DialogueRefus *dialogue() const { return m_dialogue; }
    DialogueAttente *dialogueAttente() const { return m_dialogueAttente; }

private:
    void rafraichir();
    void placerBadge(QHBoxLayout *ligne, QWidget *apres);
    QCoro::Task<void> synchroniser();

    OfflineProvider &m_synchro;
    Forme m_forme = Forme::EnLigne;
    DialogueRefus *m_dialogue;
    DialogueAttente *m_dialogueAttente;
    QPushButton *m_badge;

    QFrame *m_horsLigne;
    QHBoxLayout *m_ligneHorsLigne;
    QLabel *m_pastilleAttente;
    QPushButton *m_voirAttenteHorsLigne;
    QPushButton *m_repasserEnLigne;

    QFrame *m_attente;
    QHBoxLayout *m_ligneAttente;
    QLabel *m_texteAttente;
    QPushButton *m_voirAttente;
    QPushButton *m_synchroniser;

    QFrame *m_enLigne;
    QHBoxLayout *m_ligneEnLigne;
    QLabel *m_texteSynchronise;
    QLabel *m_derniereSynchro;
    QPushButton *m_passerHorsLigne;
};

} // namespace cerulia
