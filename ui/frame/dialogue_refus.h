#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

namespace cerulia {

class Modale;
class OfflineProvider;
class Outbox;

// Boîte des opérations refusées par le serveur au rejeu : chacune décrite pour
// l'utilisateur, avec le message du serveur, « Réessayer » et « Abandonner ». Elle suit
// les refus tant qu'elle est ouverte et ne se ferme que par la boîte elle-même.
class DialogueRefus : public QObject
{
    Q_OBJECT
public:
    // La boîte se pose sur la fenêtre de hote, à la première ouverture (hote est alors
    // dans sa fenêtre définitive).
    DialogueRefus(OfflineProvider &synchro, Outbox &outbox, QWidget *hote);
    ~DialogueRefus() override;

    void ouvrir();
    void fermer();
    bool estOuvert() const;
    Modale *modale() const { return m_modale; } // nul avant la première ouverture

private:
    void reconstruire();
    void reessayer(const QString &id);
    void abandonner(const QString &id);
    QCoro::Task<void> synchroniserApresReessai();

    OfflineProvider &m_synchro;
    Outbox &m_outbox;
    QWidget *m_hote;
    QPointer<Modale> m_modale;
    QString m_erreur; // panne de la base locale pendant la dernière action
};

} // namespace cerulia
