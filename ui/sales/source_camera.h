#pragma once

#include "ui/sales/source_images.h"

#include <QMediaCaptureSession>
#include <QPointer>
#include <QVideoFrame>
#include <QVideoSink>

class QCamera;

namespace cerulia {

// La caméra du poste par Qt Multimedia, sans aperçu ; la caméra arrière est préférée.
class SourceCamera : public SourceImages
{
    Q_OBJECT
public:
    explicit SourceCamera(QObject *parent = nullptr);
    ~SourceCamera() override;

    bool ouvrir() override;
    void arreter() override;
    QImage imageCourante() override;

private:
    QMediaCaptureSession m_session;
    QVideoSink m_puits;
    QPointer<QCamera> m_camera;
    QVideoFrame m_derniere;
};

} // namespace cerulia
