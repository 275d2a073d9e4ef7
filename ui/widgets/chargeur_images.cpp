#include "ui/widgets/chargeur_images.h"

#include "core/storage/droits_fichiers.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFutureWatcher>
#include <QImage>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

namespace cerulia {

namespace {

constexpr int delaiImage = 30000;
// Les vignettes visibles tiennent largement dans 4 Mio ; les autres se relisent du disque.
constexpr int coutMaxReduitesKo = 4 * 1024;

// Le format lu dans les premiers octets : donné au lecteur qui ne devine plus, il ne charge
// que son module au lieu de les essayer tous (chacun tire ses bibliothèques en mémoire).
// Vide : inconnu, le lecteur devine.
QByteArray formatDe(const QByteArray &octets)
{
    if (octets.startsWith("\x89PNG\r\n\x1a\n"))
        return QByteArrayLiteral("png");
    if (octets.startsWith("\xff\xd8\xff"))
        return QByteArrayLiteral("jpeg");
    if (octets.startsWith("GIF87a") || octets.startsWith("GIF89a"))
        return QByteArrayLiteral("gif");
    if (octets.size() >= 12 && octets.startsWith("RIFF") && octets.mid(8, 4) == "WEBP")
        return QByteArrayLiteral("webp");
    return {};
}

QString cleReduite(const QString &adresse, const QSize &taille)
{
    return adresse + QLatin1Char('#') + QString::number(taille.width()) + QLatin1Char('x') + QString::number(taille.height());
}

} // namespace

QImage decoderImage(const QByteArray &octets, const QSize &taille)
{
    QBuffer tampon;
    tampon.setData(octets);
    tampon.open(QIODevice::ReadOnly);
    const QByteArray format = formatDe(octets);
    QImageReader lecteur(&tampon, format);
    // Format reconnu : sans deviner, Qt ne charge que son module (il les essaie tous sinon).
    lecteur.setAutoDetectImageFormat(format.isEmpty());
    lecteur.setAutoTransform(true);
    QSize complete = lecteur.size();
    // L'orientation EXIF échange largeur et hauteur avant la mise à l'échelle.
    if (lecteur.transformation() & QImageIOHandler::TransformationRotate90)
        complete.transpose();
    if (complete.isValid() && taille.isValid()
        && (complete.width() > taille.width() || complete.height() > taille.height()))
        lecteur.setScaledSize(complete.scaled(taille, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    QImage image = lecteur.read();
    // Un format sans taille annoncée se décode entier, puis se réduit.
    if (!image.isNull() && taille.isValid() && (image.width() > taille.width() || image.height() > taille.height()))
        image = image.scaled(taille, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

bool imageLisible(const QByteArray &octets)
{
    QBuffer tampon;
    tampon.setData(octets);
    tampon.open(QIODevice::ReadOnly);
    const QByteArray format = formatDe(octets);
    QImageReader lecteur(&tampon, format);
    lecteur.setAutoDetectImageFormat(format.isEmpty());
    return lecteur.canRead() && !lecteur.size().isEmpty();
}

ChargeurImages::ChargeurImages(QNetworkAccessManager &reseau, QString dossierCache, int plafond, QObject *parent)
    : QObject(parent), m_reseau(reseau), m_dossier(std::move(dossierCache)), m_plafond(std::max(1, plafond)),
      m_reduites(coutMaxReduitesKo)
{
    if (!m_dossier.isEmpty())
        creerDossierPrive(m_dossier);
}

ChargeurImages::~ChargeurImages() = default;

QString ChargeurImages::dossierParDefaut()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/images");
}

quint64 ChargeurImages::empreinte(const QString &adresse)
{
    return qHash(adresse, size_t(0x9e3779b97f4a7c15ULL));
}

QString ChargeurImages::cheminDisque(const QString &adresse) const
{
    // L'adresse entière, version comprise : une nouvelle version est une autre image.
    const QByteArray empreinte = QCryptographicHash::hash(adresse.toUtf8(), QCryptographicHash::Sha1).toHex();
    return m_dossier + QLatin1Char('/') + QString::fromLatin1(empreinte);
}

QPixmap ChargeurImages::image(const QString &adresse, const QSize &taille)
{
    if (adresse.isEmpty() || m_echecs.contains(empreinte(adresse)) || m_demandees.contains(adresse))
        return {};
    const QString cle = cleReduite(adresse, taille);
    if (const QPixmap *p = m_reduites.object(cle))
        return *p;
    if (m_decodages.contains(cle))
        return {};
    const QByteArray enMemoire = m_octets.value(adresse);
    const QString chemin = m_dossier.isEmpty() ? QString() : cheminDisque(adresse);
    if (enMemoire.isEmpty() && (chemin.isEmpty() || !QFile::exists(chemin))) {
        // Pas tenue : demandée au serveur, une fois.
        m_demandees.insert(adresse);
        m_file.append(adresse);
        demarrerSuivantes();
        return {};
    }
    // Lecture du disque et décodage hors du fil de l'interface : une grande photo ne fige
    // pas la grille. chargee suit (ou echec quand l'image tenue est illisible).
    m_decodages.insert(cle);
    const quint64 generation = m_generation;
    auto *veilleur = new QFutureWatcher<QImage>(this);
    connect(veilleur, &QFutureWatcherBase::finished, this, [this, veilleur, adresse, cle, generation, enMemoire] {
        veilleur->deleteLater();
        m_decodages.remove(cle);
        // Oubliée entre-temps (photo remplacée) : ce décodage ne vaut plus rien.
        if (generation != m_generation)
            return;
        const QImage lue = veilleur->result();
        if (lue.isNull()) {
            if (m_surDisque.remove(empreinte(adresse)) || m_octets.remove(adresse)) {
                // Tenue mais illisible (fichier du cache abîmé) : elle n'est plus tenue.
                m_echecs.insert(empreinte(adresse));
                Q_EMIT echec(adresse);
                return;
            }
            if (!m_demandees.contains(adresse) && !m_echecs.contains(empreinte(adresse))) {
                m_demandees.insert(adresse);
                m_file.append(adresse);
                demarrerSuivantes();
            }
            return;
        }
        if (enMemoire.isEmpty() && !m_dossier.isEmpty())
            m_surDisque.insert(empreinte(adresse));
        auto *reduite = new QPixmap(QPixmap::fromImage(lue));
        m_reduites.insert(cle, reduite, std::max<qint64>(1, qint64(reduite->width()) * reduite->height() * 4 / 1024));
        Q_EMIT chargee(adresse);
    });
    veilleur->setFuture(QtConcurrent::run([enMemoire, chemin, taille] {
        QByteArray octets = enMemoire;
        if (octets.isEmpty() && !chemin.isEmpty()) {
            QFile f(chemin);
            if (f.open(QIODevice::ReadOnly))
                octets = f.readAll();
        }
        return octets.isEmpty() ? QImage() : decoderImage(octets, taille);
    }));
    return {};
}

void ChargeurImages::oublier(const QString &prefixe, int derniereVersion)
{
    ++m_generation;
    for (auto it = m_octets.begin(); it != m_octets.end();)
        it = it.key().startsWith(prefixe) ? m_octets.erase(it) : std::next(it);
    const QList<QString> cles = m_reduites.keys();
    for (const QString &c : cles)
        if (c.startsWith(prefixe))
            m_reduites.remove(c);
    // L'adresse nue puis chaque version, jusqu'à la dernière : sur le disque aussi celles
    // que ce chargeur n'a pas lues.
    for (int v = -1; v <= derniereVersion; ++v) {
        const QString adresse = v < 0 ? prefixe : prefixe + QStringLiteral("?v=") + QString::number(v);
        m_echecs.remove(empreinte(adresse));
        m_surDisque.remove(empreinte(adresse));
        if (!m_dossier.isEmpty())
            QFile::remove(cheminDisque(adresse));
    }
}

void ChargeurImages::demarrerSuivantes()
{
    while (m_enCours < m_plafond && !m_file.isEmpty()) {
        // La dernière demandée d'abord : ce sont les vignettes à l'écran quand on fait défiler.
        const QString adresse = m_file.takeLast();
        QNetworkRequest requete{QUrl(adresse)};
        requete.setTransferTimeout(delaiImage);
        QNetworkReply *reponse = m_reseau.get(requete);
        ++m_enCours;
        ++m_envoyees;
        ++m_parAdresse[empreinte(adresse)];
        connect(reponse, &QNetworkReply::finished, this, [this, reponse, adresse] { terminer(reponse, adresse); });
    }
}

void ChargeurImages::terminer(QNetworkReply *reponse, const QString &adresse)
{
    --m_enCours;
    m_demandees.remove(adresse);
    const int status = reponse->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray octets = reponse->error() == QNetworkReply::NoError && status >= 200 && status < 300
        ? reponse->readAll() : QByteArray();
    reponse->deleteLater();
    // Une réponse qui n'est pas une image ne s'affiche jamais : la page garde son repli.
    if (octets.isEmpty() || !imageLisible(octets)) {
        m_echecs.insert(empreinte(adresse));
        Q_EMIT echec(adresse);
    } else {
        bool ecrite = false;
        if (!m_dossier.isEmpty()) {
            QSaveFile f(cheminDisque(adresse));
            ecrite = f.open(QIODevice::WriteOnly) && f.write(octets) == octets.size() && f.commit();
        }
        // Sans disque (ou disque plein), l'image reste tenue en mémoire.
        if (ecrite)
            m_surDisque.insert(empreinte(adresse));
        else
            m_octets.insert(adresse, octets);
        Q_EMIT chargee(adresse);
    }
    demarrerSuivantes();
}

} // namespace cerulia
