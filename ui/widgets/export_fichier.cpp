#include "ui/widgets/export_fichier.h"

#include <QFileDialog>
#include <QPointer>
#include <QSaveFile>

namespace cerulia {

void exporterFichier(QWidget *parent, const ChoixFichierExport &choisir, const QString &titre,
                     const QString &nomPropose, QByteArray contenu, std::function<void(const QString &chemin)> ecrit,
                     std::function<void(const QString &message)> echec)
{
    // Le choix peut revenir après la fermeture de la page : rien n'est alors touché.
    auto suite = [garde = QPointer<QWidget>(parent), contenu = std::move(contenu), ecrit = std::move(ecrit),
                  echec = std::move(echec)](const QString &chemin) {
        if (!garde || chemin.isEmpty())
            return;
        QSaveFile fichier(chemin);
        if (!fichier.open(QIODevice::WriteOnly) || fichier.write(contenu) != contenu.size() || !fichier.commit()) {
            echec(QStringLiteral("Export impossible : le fichier ne peut pas être écrit."));
            return;
        }
        ecrit(chemin);
    };
    if (choisir) {
        choisir(parent, nomPropose, suite);
        return;
    }
    // Dialogue ouvert sans boucle imbriquée ; il part quand il se ferme (ou avec parent).
    auto *dialogue = new QFileDialog(parent, titre, QString(), QStringLiteral("Fichier CSV (*.csv)"));
    dialogue->setAcceptMode(QFileDialog::AcceptSave);
    dialogue->setDefaultSuffix(QStringLiteral("csv"));
    dialogue->selectFile(nomPropose);
    dialogue->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialogue, &QFileDialog::fileSelected, parent, suite);
    dialogue->open();
}

} // namespace cerulia
