/*
 * Asks for confirmation before an order is refused and hands the outcome to a callback. The call
 * returns at once; the answer comes later, when the dialog finishes. An empty optional means the
 * order is kept, while an empty string means it is refused without a reason.
 */
#include "ui/orders/confirmation_refus.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace cerulia {

void demanderRefus(QWidget *parent, const DemandeRefus &demande, std::function<void(std::optional<QString>)> suite)
{
    auto *d = new QDialog(parent);
    d->setObjectName(QStringLiteral("confirmationRefus"));
    // The dialog outlives this function and nobody keeps a pointer to it, so it deletes itself
    // once closed.
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setWindowModality(Qt::WindowModal);
    d->setWindowTitle(demande.libelleRefus);
    d->setMinimumWidth(420);
    auto *pile = new QVBoxLayout(d);
    pile->setSpacing(10);
    auto *question = new QLabel(demande.question, d);
    question->setObjectName(QStringLiteral("questionRefus"));
    question->setTextFormat(Qt::PlainText);
    question->setWordWrap(true);
    pile->addWidget(question);
    // Stays null when no reason is asked for; the tab order and the final handler both test it.
    QLineEdit *motif = nullptr;
    if (demande.avecMotif) {
        auto *etiquette = new QLabel(QStringLiteral("Motif (facultatif, transmis avec le refus) :"), d);
        etiquette->setTextFormat(Qt::PlainText);
        motif = new QLineEdit(d);
        motif->setObjectName(QStringLiteral("motifRefus"));
        motif->setMaxLength(1000); // ce que le serveur accepte
        motif->setPlaceholderText(QStringLiteral("Ex. : ordonnance expirée, illisible…"));
        etiquette->setBuddy(motif);
        pile->addWidget(etiquette);
        pile->addWidget(motif);
    }
    auto *ligne = new QHBoxLayout;
    ligne->addStretch(1);
    auto *refuser = new QPushButton(demande.libelleRefus, d);
    refuser->setObjectName(QStringLiteral("confirmerRefus"));
    refuser->setProperty("variante", "danger");
    // Otherwise, giving this button the focus would make it the default in place of garder.
    refuser->setAutoDefault(false);
    auto *garder = new QPushButton(QStringLiteral("Garder la commande"), d);
    garder->setObjectName(QStringLiteral("garderCommande"));
    garder->setDefault(true); // Entrée garde : rien d'irréversible par accident
    ligne->addWidget(refuser);
    ligne->addWidget(garder);
    pile->addLayout(ligne);
    if (motif)
        QWidget::setTabOrder(motif, refuser);
    QWidget::setTabOrder(refuser, garder);
    QObject::connect(garder, &QPushButton::clicked, d, &QDialog::reject);
    QObject::connect(refuser, &QPushButton::clicked, d, &QDialog::accept);
    // accept, reject, Escape and closing all arrive here. The field is read before the deferred
    // deletion, and "  illisible " is passed on as "illisible".
    QObject::connect(d, &QDialog::finished, d, [motif, suite = std::move(suite)](int resultat) {
        if (!suite)
            return;
        if (resultat == QDialog::Accepted)
            suite(motif ? motif->text().trimmed() : QString());
        else
            suite(std::nullopt);
    });
    d->open();
    garder->setFocus();
}

} // namespace cerulia
