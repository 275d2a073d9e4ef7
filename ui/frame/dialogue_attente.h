#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include "ui/frame/description_operation.h"

class QWidget;

namespace cerulia {

class Modale;
class OfflineProvider;
class Outbox;
struct Operation;

// Boîte en lecture seule des opérations encore en file pour ce compte, la plus ancienne
// d'abord : ce qu'est chacune (les mots de la boîte des refus), quand elle a été faite,
// combien d'essais et la dernière raison de l'échec. Elle suit la file tant qu'elle est
// ouverte, si bien qu'un rejeu la vide sous les yeux de l'utilisateur.
class DialogueAttente : public QObject
{
    Q_OBJECT
public:
    // La boîte se pose sur la fenêtre de hote, à la première ouverture.
    // cache : les noms des objets des opérations (produits, clients) ; vide : les mots seuls.
    DialogueAttente(OfflineProvider &synchro, Outbox &outbox, QWidget *hote, LectureCache cache = {});
    ~DialogueAttente() override;

    void ouvrir();
    void fermer();
    bool estOuvert() const;
    Modale *modale() const { return m_modale; } // nul avant la première ouverture

private:
    void reconstruire();

    Outbox &m_outbox;
    LectureCache m_cache;
    QWidget *m_hote;
    QPointer<Modale> m_modale;
};

// Ligne de détail d'une opération en file : moment, essais, dernière raison.
QString detailAttente(const Operation &operation);

} // namespace cerulia
