#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QSet>
#include <QSize>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;

namespace cerulia {

// Décode une image à la taille où elle s'affiche (proportions gardées, jamais agrandie),
// en lisant directement à cette taille : une photo de 6000×6000 ne passe pas par une
// image entière, que Qt refuserait (plafond d'allocation). Nulle quand le contenu ne se
// décode pas du tout.
QImage decoderImage(const QByteArray &octets, const QSize &taille);
// Vrai quand l'en-tête annonce une image de taille connue (sans la décoder).
bool imageLisible(const QByteArray &octets);

// Images du serveur (photos, logo) chargées comme de simples adresses, sans jeton.
// Une image n'est demandée qu'une fois : tenue en mémoire, ou sur le disque sous son
// adresse complète (requête « ?v= » comprise), elle est rendue sans requête ; une image
// illisible ou absente n'est plus redemandée pendant la vie du chargeur. Les requêtes
// simultanées sont plafonnées, les autres attendent leur tour.
class ChargeurImages : public QObject
{
    Q_OBJECT
public:
    static constexpr int plafondParDefaut = 4;

    // dossierCache vide : aucun cache disque.
    ChargeurImages(QNetworkAccessManager &reseau, QString dossierCache, int plafond = plafondParDefaut,
                   QObject *parent = nullptr);
    ~ChargeurImages() override;

    // Le dossier du cache disque des images de la session en cours.
    static QString dossierParDefaut();

    // L'image réduite à taille (proportions gardées), si elle est déjà décodée ; sinon une
    // image nulle, et sa lecture (disque puis décodage sur un worker, ou réseau quand elle
    // n'est pas tenue) est lancée une fois : chargee ou echec suivra.
    QPixmap image(const QString &adresse, const QSize &taille);
    bool enEchec(const QString &adresse) const { return m_echecs.contains(empreinte(adresse)); }
    // Oublie l'image « prefixe » et ses versions « prefixe?v=0 » à « prefixe?v=derniereVersion »
    // (mémoire, échecs, disque) ; les images réduites tenues dont l'adresse commence par
    // prefixe aussi : après un envoi, la version 0 d'une page rouverte ne montre plus
    // l'ancienne photo.
    void oublier(const QString &prefixe, int derniereVersion);

    // Requêtes envoyées depuis la création (pour les tests et les bancs).
    int requetesEnvoyees() const { return m_envoyees; }
    int requetesEnvoyees(const QString &adresse) const { return m_parAdresse.value(empreinte(adresse)); }

Q_SIGNALS:
    void chargee(const QString &adresse);
    void echec(const QString &adresse);

private:
    // Les adresses vues (dix mille photos d'un catalogue parcouru) sont tenues par une
    // empreinte de 64 bits plutôt que par leur texte : quelques octets au lieu de
    // quelques centaines chacune.
    static quint64 empreinte(const QString &adresse);
    QString cheminDisque(const QString &adresse) const;
    void demarrerSuivantes();
    void terminer(QNetworkReply *reponse, const QString &adresse);

    QNetworkAccessManager &m_reseau;
    QString m_dossier;
    int m_plafond;
    int m_envoyees = 0;
    QHash<quint64, int> m_parAdresse;
    QHash<QString, QByteArray> m_octets; // images tenues, encodées, quand il n'y a pas de disque
    QSet<quint64> m_surDisque; // images tenues sur le disque, relues à la demande
    QCache<QString, QPixmap> m_reduites; // adresse + taille → image réduite
    QSet<quint64> m_echecs;
    QSet<QString> m_demandees; // en file ou en cours
    QSet<QString> m_decodages; // adresse + taille en cours de décodage sur un worker
    quint64 m_generation = 0; // avancée par oublier() : un décodage d'avant est ignoré
    QList<QString> m_file;
    int m_enCours = 0;
};

} // namespace cerulia
