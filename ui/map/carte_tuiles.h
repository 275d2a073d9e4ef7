#pragma once

#include <QCache>
#include <QColor>
#include <QGeoCoordinate>
#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QWidget>

class QLabel;
class QNetworkAccessManager;
class QNetworkReply;

namespace cerulia {

// Carte glissante de tuiles raster (256 px, Mercator web) avec une épingle déplaçable.
// Glisser déplace la carte, la molette zoome autour du curseur une fois la carte cliquée
// (ou avec Ctrl) — sinon elle fait défiler le formulaire —, un clic pose l'épingle ;
// un clic ou la fin d'un glissé de l'épingle émet positionChoisie. Les tuiles vues une
// fois restent sur disque (dossier de cache de l'application) et reviennent hors ligne.
class CarteTuiles : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QColor couleurFond MEMBER m_couleurFond)
    Q_PROPERTY(QColor couleurBordure MEMBER m_couleurBordure)
public:
    static constexpr int zoomMin = 1;
    static constexpr int zoomMax = 19;

    explicit CarteTuiles(const QString &modeleTuiles, QWidget *parent = nullptr);
    ~CarteTuiles() override;

    void centrerSur(const QGeoCoordinate &centre, int zoom);
    void placerEpingle(const QGeoCoordinate &position);

    QGeoCoordinate centre() const { return m_centre; }
    int zoom() const { return m_zoom; }
    QGeoCoordinate epingle() const { return m_epingle; }
    // Point de l'écran (coordonnées du widget) d'une position, et l'inverse.
    QPointF pointEcran(const QGeoCoordinate &position) const;
    QGeoCoordinate coordonnee(const QPointF &point) const;
    // Nombre de tuiles du zoom courant prêtes à l'affichage.
    int tuilesChargees() const;
    // Tuiles demandées dont la réponse n'est pas encore arrivée.
    int tuilesEnCours() const { return int(m_enCours.size()); }
    // La molette zoome (la carte a été cliquée et le pointeur ne l'a pas quittée depuis).
    bool moletteArmee() const { return m_moletteArmee; }
    // Rien à montrer : aucune tuile de la vue (ni parente) n'est là, et aucune n'est venue
    // (toutes en échec, ou en route depuis plus d'une seconde et demie : un réseau sans
    // réponse). La carte le dit par-dessus son fond.
    bool sansTuiles() const;

    inline static const QString texteSansTuiles = QStringLiteral(
        "La carte apparaîtra avec une connexion. En attendant, placez l’épingle ou saisissez les coordonnées.");

Q_SIGNALS:
    void positionChoisie(double latitude, double longitude);

protected:
    void paintEvent(QPaintEvent *evenement) override;
    void resizeEvent(QResizeEvent *evenement) override;
    void showEvent(QShowEvent *evenement) override;
    void mousePressEvent(QMouseEvent *evenement) override;
    void mouseMoveEvent(QMouseEvent *evenement) override;
    void mouseReleaseEvent(QMouseEvent *evenement) override;
    void wheelEvent(QWheelEvent *evenement) override;
    void leaveEvent(QEvent *evenement) override;

private:
    struct Tuile
    {
        int z, x, y;
    };
    // Les tuiles que couvre la vue : colonnes x0..x1 (à replier modulo n), rangées y0..y1.
    struct Plage
    {
        QPointF origine; // pixel « monde » du coin haut-gauche du widget
        int n = 1, x0 = 0, x1 = -1, y0 = 0, y1 = -1;
    };
    static QString cle(int z, int x, int y);
    Plage plageVisible() const;

    QPointF pixelCentre() const;
    QRectF rectEpingle() const;
    void demanderTuilesVisibles();
    void telecharger(const Tuile &t);
    void tuileRecue(QNetworkReply *reponse, const Tuile &t, const QByteArray &copie);
    bool retenirImage(const QString &k, const QByteArray &octets);
    bool dessinerTuile(class QPainter &p, const Tuile &t, const QRectF &cible);
    bool tuileOuParente(const Tuile &t) const;
    void chargerParentesDuDisque(const Tuile &t);
    void placerAttribution();
    void zoomer(int nouveauZoom, const QPointF &autour);

    QString m_modele;
    QGeoCoordinate m_centre;
    int m_zoom = 12;
    QGeoCoordinate m_epingle;

    QNetworkAccessManager *m_reseau = nullptr;
    QCache<QString, QPixmap> m_images;
    QHash<QString, QPointer<QNetworkReply>> m_enCours;
    QSet<QString> m_echecs;

    QPixmap m_imageEpingle;
    QLabel *m_attribution = nullptr;
    QColor m_couleurFond{0xe5, 0xe7, 0xeb};
    QColor m_couleurBordure{0xcb, 0xd5, 0xe1};

    // Geste en cours du bouton gauche.
    bool m_appuye = false;
    bool m_glisse = false;
    bool m_surEpingle = false;
    QPointF m_pointAppui;
    QPointF m_dernierPoint;
    QPointF m_decalageEpingle;
    int m_molette = 0;
    bool m_moletteArmee = false;
    class QTimer *m_attente = nullptr; // les tuiles demandées tardent
    bool m_attenteLongue = false;
};

} // namespace cerulia
