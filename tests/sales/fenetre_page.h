#pragma once

// Ce que les tests de la caisse et du journal partagent : une fenêtre qui porte une page
// (les boîtes se posent sur elle) et de quoi y lire ce qui est montré.

#include "support/capture.h"
#include "support/faux_serveur.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace cerulia::tests {

inline const QString aucun = QStringLiteral("<aucun>");

// Une fenêtre qui porte une page ; les boîtes se posent sur elle.
struct Fenetre
{
    QWidget fenetre;
    explicit Fenetre(QWidget *page)
    {
        fenetre.resize(1100, 800);
        auto *v = new QVBoxLayout(&fenetre);
        v->setContentsMargins(16, 24, 16, 24);
        page->setParent(&fenetre);
        v->addWidget(page);
        fenetre.show();
    }
    // Le premier widget montré de ce nom : ceux d'une boîte refermée attendent leur
    // destruction différée.
    template <typename T>
    T *enfant(const QString &nom) const
    {
        for (T *w : fenetre.findChildren<T *>(nom))
            if (w->isVisibleTo(&fenetre))
                return w;
        return nullptr;
    }
    // Le texte de la première étiquette montrée de ce nom.
    QString texte(const QString &nom) const
    {
        for (const QLabel *l : fenetre.findChildren<QLabel *>(nom))
            if (l->isVisibleTo(&fenetre))
                return l->text();
        return aucun;
    }
    // Les textes des étiquettes montrées de ce nom, dans l'ordre.
    QStringList textes(const QString &nom) const
    {
        QStringList t;
        for (const QLabel *l : fenetre.findChildren<QLabel *>(nom))
            if (l->isVisibleTo(&fenetre))
                t << l->text();
        return t;
    }
    void saisir(const QString &champ, const QString &texte)
    {
        auto *c = enfant<QLineEdit>(champ);
        c->selectAll();
        QTest::keyClicks(c, texte);
        if (texte.isEmpty())
            c->clear();
    }
    void cliquer(const QString &bouton) { QTest::mouseClick(enfant<QPushButton>(bouton), Qt::LeftButton); }
};

inline bool capturer(QWidget *w, const QString &nom)
{
    QTest::qWait(50);
    return !enregistrerCapture(w, nom).isEmpty();
}

inline QJsonObject dernierCorps(const FauxServeur &serveur, const QByteArray &methode, const QString &chemin)
{
    const auto r = serveur.requetes(methode, chemin);
    return r.isEmpty() ? QJsonObject() : QJsonDocument::fromJson(r.last().corps).object();
}

// Le bouton montré d'une ligne (journal ou panneau) portant l'id de la vente ; ceux d'une
// lecture précédente, cachés, attendent leur destruction différée.
inline QPushButton *boutonDe(const QWidget &fenetre, const QString &nom, const QString &id)
{
    for (QPushButton *b : fenetre.findChildren<QPushButton *>(nom))
        if (b->property("ligneId").toString() == id && b->isVisibleTo(&fenetre))
            return b;
    return nullptr;
}


} // namespace cerulia::tests
