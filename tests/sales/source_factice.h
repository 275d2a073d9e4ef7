#pragma once

#include "ui/sales/source_images.h"

namespace cerulia::tests {

// Source d'images pilotée par le test : elle s'ouvre ou non, et livre les images qu'on lui donne.
class SourceFactice : public SourceImages
{
public:
    explicit SourceFactice(bool ouvrable = true) : m_ouvrable(ouvrable) {}

    bool ouvrir() override
    {
        ++ouvertures;
        ouverte = m_ouvrable;
        return m_ouvrable;
    }
    void arreter() override
    {
        ouverte = false;
        ++arrets;
    }
    QImage imageCourante() override
    {
        ++lectures;
        return m_image;
    }

    void fournir(const QImage &image)
    {
        m_image = image;
        Q_EMIT nouvelleImage();
    }
    void echouer() { Q_EMIT echec(); }

    bool ouverte = false;
    int ouvertures = 0;
    int arrets = 0;
    int lectures = 0;

private:
    bool m_ouvrable;
    QImage m_image;
};

} // namespace cerulia::tests
