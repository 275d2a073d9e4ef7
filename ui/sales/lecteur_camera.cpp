/*
 * Runs a barcode reading over a stream of images: demarrer() opens the source and starts the
 * timer, a new image may launch a decode on a pool thread, and its result comes back to
 * surDetection() on this object's thread. A code, the timeout or a source failure ends the
 * reading, which is stopped first and then announced, with termine() last. m_active tells whether
 * a reading runs; m_detectionEnCours holds back a second decode until the first has reported.
 */
#include "ui/sales/lecteur_camera.h"

#include "ui/sales/decodage_code_barre.h"
#include "ui/sales/source_images.h"

#include <QtConcurrent/QtConcurrentRun>

namespace cerulia {

LecteurCamera::LecteurCamera(std::unique_ptr<SourceImages> source, bool decodageDisponible,
                             std::chrono::milliseconds delai, QObject *parent)
    : QObject(parent), m_source(std::move(source)), m_decodageDisponible(decodageDisponible)
{
    m_delai.setSingleShot(true);
    m_delai.setInterval(delai);
    connect(&m_delai, &QTimer::timeout, this, &LecteurCamera::finir);
    connect(&m_detection, &QFutureWatcherBase::finished, this, &LecteurCamera::surDetection);
    if (m_source) {
        connect(m_source.get(), &SourceImages::nouvelleImage, this, &LecteurCamera::surNouvelleImage);
        connect(m_source.get(), &SourceImages::echec, this, [this] {
            // A failure signalled while ouvrir() is still running finds m_active false and is left
            // to demarrer(), so the error is not announced twice.
            if (!m_active)
                return;
            arreter();
            Q_EMIT erreur(texteAccesRefuse());
            Q_EMIT termine();
        });
    }
}

LecteurCamera::~LecteurCamera()
{
    // Une détection en cours sur un autre fil garde sa copie de l'image : rien à attendre.
    m_detection.disconnect(this);
    if (m_source)
        m_source->arreter();
}

QString LecteurCamera::texteNonSupporte()
{
    return QStringLiteral("Scan caméra non supporté par ce navigateur. Utilisez une douchette USB ou "
                          "saisissez le code.");
}

QString LecteurCamera::texteAccesRefuse()
{
    return QStringLiteral("Accès caméra refusé.");
}

void LecteurCamera::demarrer()
{
    if (m_active)
        return;
    if (!m_decodageDisponible) {
        Q_EMIT erreur(texteNonSupporte());
        Q_EMIT termine();
        return;
    }
    if (!m_source || !m_source->ouvrir()) {
        if (m_source)
            m_source->arreter();
        Q_EMIT erreur(texteAccesRefuse());
        Q_EMIT termine();
        return;
    }
    m_active = true;
    m_delai.start();
}

void LecteurCamera::arreter()
{
    // m_detectionEnCours is left alone: a decode under way cannot be recalled, and surDetection()
    // clears the flag when it ends.
    m_active = false;
    m_delai.stop();
    if (m_source)
        m_source->arreter();
}

void LecteurCamera::surNouvelleImage()
{
    // Images that come in during a decode are dropped, not queued, so the next decode works on a
    // recent one.
    if (!m_active || m_detectionEnCours)
        return;
    const QImage image = m_source->imageCourante();
    if (image.isNull())
        return;
    // Le décodage tourne hors du fil de l'interface : le comptoir reste fluide pendant la lecture.
    m_detectionEnCours = true;
    m_detection.setFuture(QtConcurrent::run([image]() -> std::optional<QString> {
        try {
            return decoderCodeBarre(image);
        } catch (...) {
            return std::nullopt; // une détection qui échoue est ignorée
        }
    }));
}

void LecteurCamera::surDetection()
{
    // Cleared before the m_active test, or a decode that ends after a stop would leave the flag
    // set and block later ones.
    m_detectionEnCours = false;
    if (!m_active)
        return;
    const std::optional<QString> code = m_detection.future().result();
    if (!code)
        return; // la prochaine image relance une détection
    arreter();
    Q_EMIT codeLu(*code);
    Q_EMIT termine();
}

void LecteurCamera::finir()
{
    if (!m_active)
        return;
    arreter();
    Q_EMIT termine();
}

} // namespace cerulia
