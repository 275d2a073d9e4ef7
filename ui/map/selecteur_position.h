#pragma once

#include "ui/map/services_carte.h"
#include "ui/map/source_position.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QBoxLayout;
class QFrame;
class QLabel;
class QLineEdit;
class QNetworkAccessManager;
class QPushButton;
class QVBoxLayout;

namespace cerulia {

class CarteTuiles;

// Choix de l'emplacement de la pharmacie : recherche d'adresse (Nominatim, en Guinée),
// position de l'appareil, carte avec épingle. Il ne fait que rapporter les positions
// (onChange) ; l'appelant les lui repasse par setPosition, ce qui déplace l'épingle.
class SelecteurPosition : public QWidget
{
    Q_OBJECT
public:
    static constexpr double latitudeDefaut = 9.6412;
    static constexpr double longitudeDefaut = -13.5784;
    static constexpr int zoomAvecPosition = 15;
    static constexpr int zoomSansPosition = 12;

    explicit SelecteurPosition(QWidget *parent = nullptr, ServicesCarte services = {},
                               std::unique_ptr<SourcePosition> source = nullptr);
    ~SelecteurPosition() override;

    void setPosition(std::optional<double> latitude, std::optional<double> longitude);
    std::optional<double> latitude() const { return m_latitude; }
    std::optional<double> longitude() const { return m_longitude; }
    // Hauteur de la carte en pixels (300 par défaut).
    void setHauteur(int pixels);

    std::function<void(double latitude, double longitude)> onChange;

    // Accès pour les pages et les tests.
    CarteTuiles *carte() const { return m_carte; }
    QLineEdit *champRecherche() const { return m_recherche; }
    QPushButton *boutonChercher() const { return m_chercher; }
    QPushButton *boutonMaPosition() const { return m_maPosition; }
    QLineEdit *champLatitude() const { return m_latitudeSaisie; }
    QLineEdit *champLongitude() const { return m_longitudeSaisie; }
    QPushButton *boutonPlacer() const { return m_placer; }
    QString message() const;
    bool occupe() const { return m_occupe; }

    void chercher();
    void prendreMaPosition();
    // Les coordonnées tapées (virgule ou point décimal), vérifiées, rapportées par onChange ;
    // sinon un message et rien de rapporté.
    void placerCoordonnees();

    // Deux degrés lisibles et dans leurs bornes ; sinon le message à montrer.
    struct Coordonnees
    {
        double latitude = 0;
        double longitude = 0;
    };
    static std::optional<Coordonnees> lireCoordonnees(const QString &latitude, const QString &longitude,
                                                      QString *erreur = nullptr);

protected:
    void showEvent(QShowEvent *evenement) override;
    void resizeEvent(QResizeEvent *evenement) override;
    void hideEvent(QHideEvent *evenement) override;
    bool eventFilter(QObject *objet, QEvent *evenement) override;

private:
    void creerCarte();
    void definirOccupe(bool occupe);
    void definirMessage(const QString &message);
    void afficherPosition();
    void rapporter(double latitude, double longitude);

    ServicesCarte m_services;
    std::unique_ptr<SourcePosition> m_source;
    QNetworkAccessManager *m_reseau = nullptr;

    std::optional<double> m_latitude;
    std::optional<double> m_longitude;
    int m_hauteur = 300;
    bool m_occupe = false;

    QLineEdit *m_recherche = nullptr;
    QPushButton *m_chercher = nullptr;
    QPushButton *m_maPosition = nullptr;
    QBoxLayout *m_ligneRecherche = nullptr;
    QLineEdit *m_latitudeSaisie = nullptr;
    QLineEdit *m_longitudeSaisie = nullptr;
    QPushButton *m_placer = nullptr;
    QFrame *m_cadreCarte = nullptr;
    QPointer<CarteTuiles> m_carte;
    QLabel *m_position = nullptr;
    QLabel *m_message = nullptr;
};

} // namespace cerulia
