/*
 * Builds the client form and keeps its own copy of the data in step with the fields. Each edit
 * updates one member of that copy, then emits saisie with the whole form. A click on the button,
 * or Enter in a single-line field, emits enregistrement; nothing is stored here. After
 * construction the button changes state only through definirEnregistrable, so the owner has to
 * answer saisie with it.
 */
#include "ui/widgets/vue_formulaire_client.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace cerulia {

VueFormulaireClient::VueFormulaireClient(const FormulaireClient &depart, bool avecNotes, const QString &texteBouton,
                                         QWidget *parent)
    : QWidget(parent), m_formulaire(depart)
{
    setObjectName(QStringLiteral("formulaireClient"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(10);
    auto champ = [this, v](const QString &nom, const QString &indication, QString FormulaireClient::*membre) {
        // The starting text is set before the signals are connected, so prefilling emits no
        // saisie.
        auto *c = new QLineEdit(m_formulaire.*membre, this);
        c->setObjectName(nom);
        c->setPlaceholderText(indication);
        connect(c, &QLineEdit::textChanged, this, [this, membre](const QString &texte) {
            m_formulaire.*membre = texte;
            Q_EMIT saisie(m_formulaire);
        });
        connect(c, &QLineEdit::returnPressed, this, [this] {
            // Enter bypasses the button, so its enabled state must be checked here. The button is
            // created after the fields, but this runs only on a key press, once it exists.
            if (m_enregistrer->isEnabled())
                Q_EMIT enregistrement();
        });
        v->addWidget(c);
        return c;
    };
    m_nom = champ(QStringLiteral("champNom"), QStringLiteral("Nom complet *"), &FormulaireClient::nom);
    champ(QStringLiteral("champTelephone"), QStringLiteral("Téléphone"), &FormulaireClient::telephone);
    champ(QStringLiteral("champAdresse"), QStringLiteral("Adresse"), &FormulaireClient::adresse);
    if (avecNotes) {
        auto *notes = new QPlainTextEdit(m_formulaire.notes, this);
        notes->setObjectName(QStringLiteral("champNotes"));
        notes->setPlaceholderText(QStringLiteral("Notes (allergies, remarques…)"));
        notes->setTabChangesFocus(true); // Tab quitte le champ au lieu d'écrire une tabulation
        notes->setFixedHeight(84);
        // This textChanged carries no text, unlike the QLineEdit one, hence the read from the
        // widget.
        connect(notes, &QPlainTextEdit::textChanged, this, [this, notes] {
            m_formulaire.notes = notes->toPlainText();
            Q_EMIT saisie(m_formulaire);
        });
        v->addWidget(notes);
    }

    m_erreur = new QLabel(this);
    m_erreur->setObjectName(QStringLiteral("erreurClient"));
    m_erreur->setProperty("role", "erreur");
    // Plain text keeps a message containing « < » from being rendered as markup.
    m_erreur->setTextFormat(Qt::PlainText);
    m_erreur->setWordWrap(true);
    m_erreur->hide();
    v->addWidget(m_erreur);

    m_enregistrer = new QPushButton(texteBouton, this);
    m_enregistrer->setObjectName(QStringLiteral("boutonEnregistrerClient"));
    m_enregistrer->setCursor(Qt::PointingHandCursor);
    // Covers the opening state only: a form opened with a valid name can be saved without any
    // edit.
    m_enregistrer->setEnabled(m_formulaire.nomValable());
    connect(m_enregistrer, &QPushButton::clicked, this, &VueFormulaireClient::enregistrement);
    v->addWidget(m_enregistrer);
}

void VueFormulaireClient::definirEnregistrable(bool possible)
{
    m_enregistrer->setEnabled(possible);
}

void VueFormulaireClient::definirErreur(const std::optional<QString> &message)
{
    m_erreur->setText(message.value_or(QString()));
    // Visibility follows the presence of a message, not its content: an empty string still shows
    // the label.
    m_erreur->setVisible(message.has_value());
}

} // namespace cerulia
