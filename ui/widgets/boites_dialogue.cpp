/*
 * Builds window-modal boxes on the heap and returns while they are still on screen; the answer
 * comes back through a continuation connected to QDialog::finished. The two message boxes share
 * one factory, while the text prompt assembles its own QDialog with the same attributes. Each
 * continuation is moved into its lambda, so it lives as long as the connection and needs nothing
 * from the caller's stack.
 */
#include "ui/widgets/boites_dialogue.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace cerulia {

namespace {

QString titreFenetre(QWidget *parent)
{
    QWidget *fenetre = parent ? parent->window() : nullptr;
    return fenetre ? fenetre->windowTitle() : QString();
}

QMessageBox *boite(QWidget *parent, const QString &nom, const QString &texte)
{
    auto *b = new QMessageBox(parent);
    b->setObjectName(nom);
    // The box deletes itself once closed, so no pointer to it may be kept past that point.
    b->setAttribute(Qt::WA_DeleteOnClose);
    b->setWindowModality(Qt::WindowModal);
    b->setWindowTitle(titreFenetre(parent));
    b->setTextFormat(Qt::PlainText);
    b->setText(texte);
    return b;
}

} // namespace

void afficherMessage(QWidget *parent, const QString &texte, std::function<void()> suite)
{
    QMessageBox *b = boite(parent, QStringLiteral("boiteMessage"), texte);
    b->setIcon(QMessageBox::Information);
    b->setStandardButtons(QMessageBox::Ok);
    QObject::connect(b, &QDialog::finished, b, [suite = std::move(suite)](int) {
        if (suite)
            suite();
    });
    b->open();
}

void demanderConfirmation(QWidget *parent, const QString &texte, std::function<void(bool)> suite)
{
    QMessageBox *b = boite(parent, QStringLiteral("boiteConfirmation"), texte);
    b->setIcon(QMessageBox::Question);
    b->setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    b->setDefaultButton(QMessageBox::Cancel);
    b->setEscapeButton(QMessageBox::Cancel);
    QObject::connect(b, &QDialog::finished, b, [b, suite = std::move(suite)](int) {
        // Escape or closing the window counts as the escape button, Cancel, so the result is false
        // there too.
        const bool ok = b->clickedButton() == b->button(QMessageBox::Ok);
        if (suite)
            suite(ok);
    });
    b->open();
}

void demanderTexte(QWidget *parent, const QString &question, const QString &prerempli,
                   std::function<void(std::optional<QString>)> suite)
{
    auto *d = new QDialog(parent);
    d->setObjectName(QStringLiteral("boiteInvite"));
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setWindowModality(Qt::WindowModal);
    d->setWindowTitle(titreFenetre(parent));
    auto *pile = new QVBoxLayout(d);
    auto *q = new QLabel(question, d);
    q->setTextFormat(Qt::PlainText);
    q->setWordWrap(true);
    auto *champ = new QLineEdit(prerempli, d);
    champ->setObjectName(QStringLiteral("champInvite"));
    // The prefilled text starts selected, so the first key typed replaces it.
    champ->selectAll();
    q->setBuddy(champ);
    auto *boutons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, d);
    boutons->button(QDialogButtonBox::Ok)->setDefault(true);
    pile->addWidget(q);
    pile->addWidget(champ);
    pile->addWidget(boutons);
    QObject::connect(boutons, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(boutons, &QDialogButtonBox::rejected, d, &QDialog::reject);
    // champ is a child of d, and deletion on close is deferred, so the field can still be read
    // here.
    QObject::connect(d, &QDialog::finished, d, [champ, suite = std::move(suite)](int resultat) {
        if (!suite)
            return;
        // OK on an empty field gives an empty string, which stays distinct from the nullopt of a
        // cancelled box.
        if (resultat == QDialog::Accepted)
            suite(champ->text());
        else
            suite(std::nullopt);
    });
    d->setMinimumWidth(360);
    d->open();
    champ->setFocus();
}

} // namespace cerulia
