#pragma once

// Réponses par script aux boîtes de dialogue ouvertes sans boucle imbriquée (message,
// confirmation, question) : le test trouve la boîte ouverte et y répond comme l'utilisateur.
// En-tête seul : ne l'incluent que les tests qui lient les Widgets.

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

namespace cerulia::test {

// La boîte visible de ce nom (« boiteMessage », « boiteConfirmation », « boiteInvite »),
// attendue au plus délai ms ; nullptr si aucune ne s'ouvre.
inline QDialog *boiteOuverte(const QString &nom, int delai = 2000)
{
    QDialog *trouvee = nullptr;
    auto chercher = [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *d = qobject_cast<QDialog *>(w);
            if (d && d->isVisible() && d->objectName() == nom) {
                trouvee = d;
                return true;
            }
        }
        return false;
    };
    if (!QTest::qWaitFor(chercher, delai))
        return nullptr;
    return trouvee;
}

// Texte d'une boîte de message ou de confirmation, ou question d'une invite.
inline QString texteBoite(QDialog *d)
{
    if (auto *b = qobject_cast<QMessageBox *>(d))
        return b->text();
    const auto etiquettes = d->findChildren<QLabel *>();
    return etiquettes.isEmpty() ? QString() : etiquettes.first()->text();
}

// Clique « OK » (vrai) ou « Annuler » (faux) d'une boîte de message ou de confirmation.
inline bool repondreBoite(const QString &nom, bool ok)
{
    auto *b = qobject_cast<QMessageBox *>(boiteOuverte(nom));
    if (!b)
        return false;
    QAbstractButton *bouton = b->button(ok ? QMessageBox::Ok : QMessageBox::Cancel);
    if (!bouton)
        return false;
    bouton->click();
    return true;
}

// Saisit texte dans l'invite ouverte et la valide ; sans texte, l'annule.
inline bool repondreInvite(const std::optional<QString> &texte)
{
    QDialog *d = boiteOuverte(QStringLiteral("boiteInvite"));
    if (!d)
        return false;
    if (!texte) {
        d->reject();
        return true;
    }
    auto *champ = d->findChild<QLineEdit *>(QStringLiteral("champInvite"));
    if (!champ)
        return false;
    champ->setText(*texte);
    d->accept();
    return true;
}

} // namespace cerulia::test
