#pragma once

#include <QLabel>

namespace cerulia {

// Étiquette d'une ligne, en texte brut, qui ne réclame jamais la largeur de son texte :
// un texte trop long (un nom ou une adresse venus du serveur) finit par « … » et se lit
// en entier dans l'infobulle. text() rend toujours le texte entier.
class EtiquetteElidee : public QLabel
{
    Q_OBJECT
public:
    EtiquetteElidee(const QString &nom, QWidget *parent = nullptr);

    // Vrai quand le texte ne tient pas dans la largeur actuelle.
    bool estElidee() const;
    QString texteAffiche() const;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *evenement) override;
    bool event(QEvent *evenement) override;
};

} // namespace cerulia
