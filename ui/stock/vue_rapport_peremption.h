#pragma once

#include "core/api/enregistrements.h"
#include "ui/widgets/export_fichier.h"
#include "ui/stock/rapport_peremption.h"

#include <QDate>
#include <QList>
#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QPrinter;
class QPushButton;
class QStandardItemModel;
class QTableView;

namespace cerulia {

// Le contenu de la boîte « Rapport de péremption » : la période, les lots qui périment
// d'ici là (les périmés en rouge), l'export CSV et l'impression sur A4.
class VueRapportPeremption : public QWidget
{
    Q_OBJECT
public:
    using ChoixFichier = ChoixFichierExport; // nul : le dialogue du système

    VueRapportPeremption(QList<Lot> lots, QDate aujourdhui, QWidget *parent = nullptr);

    ChoixFichier choisirFichier = nullptr;
    // Remplace le dialogue d'impression du système (tests) : reçoit l'imprimante à remplir.
    std::function<void(std::function<void(QPrinter &)> imprimer)> choisirImprimante = nullptr;

    const QList<peremption::LigneRapport> &lignes() const { return m_lignes; }
    QDate au() const { return m_au; }
    void choisirPeriode(int index);
    void exporter();
    void imprimer();
    // Met le rapport sur l'imprimante donnée : A4 portrait, marges de 14 mm.
    void imprimerSur(QPrinter &imprimante) const;

Q_SIGNALS:
    void exporte(const QString &chemin);

private:
    void actualiser();

    QList<Lot> m_lots;
    QDate m_aujourdhui;
    QDate m_au;
    QList<peremption::LigneRapport> m_lignes;
    QComboBox *m_periode = nullptr;
    QLabel *m_resume = nullptr;
    QLabel *m_message = nullptr;
    QStandardItemModel *m_modele = nullptr;
    QTableView *m_table = nullptr;
};

} // namespace cerulia
