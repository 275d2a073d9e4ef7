#pragma once

#include <QImage>
#include <QObject>

namespace cerulia {

// Une source d'images pour la lecture de codes : la caméra, ou une source factice en test.
class SourceImages : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~SourceImages() override = default;

    // Ouvre le flux ; faux quand l'accès est refusé ou qu'il n'y a aucune caméra.
    virtual bool ouvrir() = 0;
    // Libère la caméra ; sans effet quand elle l'est déjà.
    virtual void arreter() = 0;
    // L'image la plus récente du flux (nulle tant qu'aucune n'est arrivée).
    virtual QImage imageCourante() = 0;

Q_SIGNALS:
    // Une nouvelle image est arrivée.
    void nouvelleImage();
    // Le flux a échoué après l'ouverture (accès retiré, caméra débranchée…).
    void echec();
};

} // namespace cerulia
