#pragma once

#include "ui/sales/logique_journal.h"

#include <QFrame>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace cerulia {

class ChampDate;

// La barre des filtres du journal : période (du, au), client, mode de paiement, statut,
// « Effacer les filtres ». Clavier d'abord : Tab de gauche à droite, Échap efface tout.
// Une date illisible est dite sous la barre et ne filtre pas.
class BarreFiltresJournal : public QFrame
{
    Q_OBJECT
public:
    explicit BarreFiltresJournal(QWidget *parent = nullptr);

    FiltresJournal filtres() const;
    void effacer();
    // Le message à montrer sous la barre (date illisible, période impossible), vide sinon.
    void definirMessage(const QString &message);
    QWidget *premierChamp() const;
    QWidget *dernierChamp() const;

Q_SIGNALS:
    void filtresChanges();

private:
    void changer();
    void montrerMessage();

    ChampDate *m_du = nullptr;
    ChampDate *m_au = nullptr;
    QLineEdit *m_client = nullptr;
    QComboBox *m_mode = nullptr;
    QComboBox *m_statut = nullptr;
    QPushButton *m_effacer = nullptr;
    QLabel *m_message = nullptr;
    QString m_messageLogique;
    bool m_enEffacement = false;
};

} // namespace cerulia
