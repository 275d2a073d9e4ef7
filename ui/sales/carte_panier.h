#pragma once

#include <QFrame>
#include <QHash>
#include <QList>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace cerulia {

class ComboCreation;
class LogiquePointDeVente;
class VuePanier;

// La carte « Panier » du comptoir : lignes, total, client, modes de paiement, acompte,
// espèces reçues, messages et « Encaisser ». Elle ne décide rien : chaque geste part vers
// la page, qui passe par la logique puis rappelle actualiser().
class CartePanier : public QFrame
{
    Q_OBJECT
public:
    static constexpr int largeur = 400;

    explicit CartePanier(QWidget *parent = nullptr);

    void actualiser(const LogiquePointDeVente &logique);
    // Le lot à prendre d'abord, par id de produit, écrit sous le libellé de sa ligne.
    void definirLots(const QHash<QString, QString> &textes);

Q_SIGNALS:
    void quantiteSaisie(const QString &id, const QString &texte);
    void quantiteQuittee(const QString &id);
    void retrait(const QString &id);
    // Un client choisi (rien : choix vidé), ou le texte d'un client à créer.
    void clientChoisi(const std::optional<QString> &id);
    void creationClient(const QString &texte);
    void modeChoisi(const QString &code);
    void acompteSaisi(const QString &texte);
    void montantRecuSaisi(const QString &texte);
    void encaissement();

private:
    QWidget *construireBlocSaisie(const QString &libelle, const QString &nomLibelle, const QString &nomChamp,
                                  const QString &indication, const QString &nomApercu, QLineEdit *&champ,
                                  QLabel *&apercu);

    VuePanier *m_panier = nullptr;
    QLabel *m_panierVide = nullptr;
    QLabel *m_total = nullptr;
    QLabel *m_obligatoire = nullptr;
    ComboCreation *m_choixClient = nullptr;
    QList<QPushButton *> m_modes;
    QWidget *m_blocAcompte = nullptr;
    QLineEdit *m_acompte = nullptr;
    QLabel *m_apercuReste = nullptr;
    QWidget *m_blocRecu = nullptr;
    QLineEdit *m_montantRecu = nullptr;
    QLabel *m_apercuMonnaie = nullptr;
    QLabel *m_erreur = nullptr;
    QLabel *m_info = nullptr;
    QPushButton *m_encaisser = nullptr;
};

} // namespace cerulia
