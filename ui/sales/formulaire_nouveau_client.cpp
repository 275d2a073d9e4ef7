/*
 * Builds the body of a client entry form: three text fields, a hidden error line and a save
 * button, stacked vertically. Typing in a field sends out the contents of the three fields
 * together, and a click on the button is passed on as a signal, so nothing is checked or stored
 * here. Field values, button state and error text come back in through the setters.
 */
#include "ui/sales/formulaire_nouveau_client.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <optional>

namespace cerulia {

FormulaireNouveauClient::FormulaireNouveauClient(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("formulaireClient"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(10);
    auto champ = [this, v](const QString &indication, const QString &nom) {
        auto *c = new QLineEdit(this);
        c->setObjectName(nom);
        c->setPlaceholderText(indication);
        v->addWidget(c);
        // textEdited fires on user typing and not on setText(), so remplir() can write the fields
        // without sending saisie back to whoever filled them.
        connect(c, &QLineEdit::textEdited, this,
                [this] { Q_EMIT saisie(m_nom->text(), m_telephone->text(), m_adresse->text()); });
        return c;
    };
    m_nom = champ(QStringLiteral("Nom complet *"), QStringLiteral("champNomClient"));
    m_telephone = champ(QStringLiteral("Téléphone"), QStringLiteral("champTelephoneClient"));
    m_adresse = champ(QStringLiteral("Adresse"), QStringLiteral("champAdresseClient"));

    m_erreur = new QLabel(this);
    m_erreur->setObjectName(QStringLiteral("erreurClient"));
    m_erreur->setProperty("role", "erreur");
    m_erreur->setTextFormat(Qt::PlainText);
    m_erreur->setWordWrap(true);
    m_erreur->hide();
    v->addWidget(m_erreur);

    m_enregistrer = new QPushButton(QStringLiteral("Enregistrer et continuer"), this);
    m_enregistrer->setObjectName(QStringLiteral("boutonEnregistrerClient"));
    m_enregistrer->setCursor(Qt::PointingHandCursor);
    connect(m_enregistrer, &QPushButton::clicked, this, &FormulaireNouveauClient::enregistrement);
    v->addWidget(m_enregistrer);
}

void FormulaireNouveauClient::remplir(const QString &nom, const QString &telephone, const QString &adresse)
{
    m_nom->setText(nom);
    m_telephone->setText(telephone);
    m_adresse->setText(adresse);
}

void FormulaireNouveauClient::definirEnregistrable(bool possible)
{
    m_enregistrer->setEnabled(possible);
}

void FormulaireNouveauClient::definirErreur(const std::optional<QString> &message)
{
    m_erreur->setText(message.value_or(QString()));
    // Only nullopt hides the line: a message that is present but empty still shows it.
    m_erreur->setVisible(message.has_value());
}

} // namespace cerulia
