#pragma once

// L'interface entière dans une fenêtre de test, sur le monde de support/monde_test.h :
// aiguillage, écran de connexion ou cadre, exactement comme la racine de composition les
// monte (les pages des dossiers de fonctionnalités en moins, sauf celles que le test inscrit).

#include "core/outbox/outbox.h"
#include "core/session/auth_provider.h"
#include "core/session/offline_provider.h"
#include "core/transport/connectivite.h"
#include "support/attente.h"
#include "support/capture.h"
#include "support/monde_test.h"
#include "ui/frame/cadre_application.h"
#include "ui/frame/interface_application.h"
#include "ui/frame/page_connexion.h"
#include "ui/frame/racine_interface.h"
#include "ui/frame/registre_routes.h"
#include "ui/frame/routeur.h"
#include "ui/widgets/theme.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include <memory>

namespace cerulia::tests {

struct BancCadre
{
    MondeTest monde;
    RegistreRoutes registre;
    QWidget fenetre;
    std::unique_ptr<InterfaceApplication> interface;
    // Carte et géocodeur sur la boucle locale : aucun test ne sort vers Internet.
    ServicesCarte carte{monde.adresse() + QStringLiteral("/tuiles"), monde.adresse()};

    BancCadre()
    {
        appliquerTheme(*qApp);
        fenetre.setObjectName(QStringLiteral("main"));
        fenetre.resize(1280, 820);
    }
    ~BancCadre() { interface.reset(); }

    void demarrer()
    {
        interface = std::make_unique<InterfaceApplication>(monde.configuration(), registre, &fenetre);
        interface->servicesCarte = carte;
        fenetre.show();
        attendre(interface->demarrer());
    }

    // La lecture d'avance de l'ouverture de session est finie (le rapport en est la dernière
    // page) : plus aucune lecture ne relance la file derrière le dos du test.
    void attendreLectureDAvance()
    {
        QTRY_VERIFY(synchro().online());
        QTRY_VERIFY(monde.requetesHorsSante().filter(QStringLiteral("GET /api/officine/rapports")).size() >= 1);
    }

    Coeur &coeur() { return *interface->coeur(); }
    AuthProvider &session() { return coeur().session(); }
    OfflineProvider &synchro() { return coeur().synchro(); }
    Routeur &routeur() { return *interface->routeur(); }
    CadreApplication *cadre() { return interface->racine() ? interface->racine()->cadre() : nullptr; }
    PageConnexion *connexion() { return interface->racine() ? interface->racine()->pageConnexion() : nullptr; }

    // Une écriture faite hors ligne, en file pour le propriétaire courant.
    Operation enFile(const QString &nom)
    {
        Operation op;
        op.cle = QStringLiteral("cle-") + nom;
        op.methode = QStringLiteral("POST");
        op.chemin = QStringLiteral("/pharmacies/me/clients");
        op.corps = QJsonObject{{QStringLiteral("nom"), nom}};
        op.creeLe = QStringLiteral("2025-12-18T08:05:09.000Z");
        return coeur().outbox().mettreEnFile(op);
    }
    // Une écriture refusée par le serveur au rejeu.
    void refusee(const QString &nom, const QString &message)
    {
        coeur().outbox().refuserOperation(enFile(nom), 422, message);
    }

    // Le widget visible de ce nom sous racine (les formes cachées de la barre portent les mêmes noms).
    template <class W = QWidget>
    static W *visible(QWidget *racine, const QString &nom)
    {
        for (W *w : racine->findChildren<W *>(nom))
            if (w->isVisible())
                return w;
        return nullptr;
    }
    template <class W = QWidget>
    W *visible(const QString &nom) { return visible<W>(&fenetre, nom); }

    // Clic de souris au centre du widget, une fois qu'il est réellement sous le pointeur
    // (disposition faite, rien par-dessus) : le clic passe par la fenêtre comme pour de vrai.
    void cliquer(QWidget *w)
    {
        QVERIFY(w);
        // Comme l'utilisateur : faire défiler jusqu'au widget d'abord.
        for (QWidget *p = w->parentWidget(); p; p = p->parentWidget())
            if (auto *zone = qobject_cast<QScrollArea *>(p))
                zone->ensureWidgetVisible(w, 0, 0);
        const QPoint centre = w->rect().center();
        QTRY_VERIFY(w->isVisible() && fenetre.childAt(w->mapTo(&fenetre, centre)) == w);
        QTest::mouseClick(w, Qt::LeftButton, {}, centre);
    }

    // Les dispositions différées et les barres de défilement d'abord, puis l'image.
    QString capture(const QString &nom)
    {
        QTest::qWait(100);
        return enregistrerCapture(&fenetre, nom);
    }
};

} // namespace cerulia::tests
