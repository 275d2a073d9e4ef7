/*
 * Declares a page that holds its own copy of the supplier list and offers read-only state, with
 * signals telling when a read or an addition has ended.
 */
#pragma once

#include "core/api/enregistrements.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>

#include <optional>

class QLabel;
class QVBoxLayout;

namespace cerulia {

class Api;
class FormulaireFournisseur;

// Les fournisseurs (« /fournisseurs ») : la liste et l'ajout d'un fournisseur.
class PageFournisseurs : public QWidget
{
    Q_OBJECT
public:
    explicit PageFournisseurs(Api &api, QWidget *parent = nullptr);

    // The reference lasts as long as the page, but a successful read replaces the contents.
    const QList<Fournisseur> &fournisseurs() const { return m_fournisseurs; }
    std::optional<QString> message() const { return m_message; }
    bool occupe() const { return m_occupe; }
    bool chargementEnCours() const { return m_chargements > 0; }

Q_SIGNALS:
    void charge();
    // Also emitted when the server refuses the addition; message() then holds the reason.
    void ajoutTermine();

private:
    QCoro::Task<void> charger();
    QCoro::Task<void> ajouter();
    void definirMessage(std::optional<QString> message);
    void actualiserListe();

    // Held by reference: it must outlive the page.
    Api &m_api;
    QList<Fournisseur> m_fournisseurs;
    std::optional<QString> m_message;
    bool m_occupe = false;
    int m_chargements = 0;
    quint64 m_generation = 0;

    QLabel *m_banniere = nullptr;
    FormulaireFournisseur *m_formulaire = nullptr;
    QWidget *m_liste = nullptr;
    QVBoxLayout *m_lignes = nullptr;
    QLabel *m_aucun = nullptr;
};

} // namespace cerulia
