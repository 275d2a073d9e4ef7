/*
 * Drives a camera through a capture session whose sink keeps only the latest frame and signals
 * each arrival. imageCourante() converts that frame on demand, so frames nobody asks for cost no
 * conversion. A non-null m_camera means open, and arreter() undoes ouvrir().
 */
#include "ui/sales/source_camera.h"

#include <QCamera>
#include <QCameraDevice>
#include <QMediaDevices>

namespace cerulia {

namespace {

QCameraDevice choisirCamera()
{
    const QList<QCameraDevice> entrees = QMediaDevices::videoInputs();
    for (const QCameraDevice &c : entrees) {
        if (c.position() == QCameraDevice::BackFace)
            return c;
    }
    // Without a back-facing camera, take the system default, then the first listed; a null device
    // means there is none.
    const QCameraDevice parDefaut = QMediaDevices::defaultVideoInput();
    if (!parDefaut.isNull())
        return parDefaut;
    return entrees.isEmpty() ? QCameraDevice() : entrees.first();
}

} // namespace

SourceCamera::SourceCamera(QObject *parent) : SourceImages(parent)
{
    m_session.setVideoSink(&m_puits);
    connect(&m_puits, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame &image) {
        m_derniere = image;
        Q_EMIT nouvelleImage();
    });
}

SourceCamera::~SourceCamera()
{
    // The session and sink members still exist here; the QObject base would delete the child
    // camera only after them.
    arreter();
}

bool SourceCamera::ouvrir()
{
    if (m_camera)
        return true;
    const QCameraDevice appareil = choisirCamera();
    if (appareil.isNull())
        return false;
    auto *camera = new QCamera(appareil, this);
    if (!camera->isAvailable() || camera->error() != QCamera::NoError) {
        delete camera;
        return false;
    }
    // Set before start() so that arreter() can undo a failed start.
    m_camera = camera;
    connect(camera, &QCamera::errorOccurred, this, [this](QCamera::Error e) {
        if (e != QCamera::NoError)
            Q_EMIT echec();
    });
    m_session.setCamera(camera);
    camera->start();
    if (camera->error() != QCamera::NoError) {
        arreter();
        return false;
    }
    return true;
}

void SourceCamera::arreter()
{
    if (!m_camera)
        return;
    QCamera *camera = m_camera;
    // Cleared first, so a nested call returns at once.
    m_camera = nullptr;
    camera->disconnect(this);
    camera->stop();
    m_session.setCamera(nullptr);
    // Deferred deletion lets a stop requested from one of the camera's own signals finish safely.
    camera->deleteLater();
    m_derniere = QVideoFrame();
}

QImage SourceCamera::imageCourante()
{
    return m_derniere.isValid() ? m_derniere.toImage() : QImage();
}

} // namespace cerulia
