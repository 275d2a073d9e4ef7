/*
 * Connects the detector to real Qt key events. traiter() gives each key a token and a time, and
 * keeps what is needed to rebuild the event under that token while the detector holds it. Keys
 * handed back, by the next key or by the timer, are sent again to their original widget through
 * rendre().
 */
#include "ui/sales/ecoute_douchette.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

namespace cerulia {

EcouteDouchette::EcouteDouchette(std::function<qint64()> horloge, QObject *parent)
    : QObject(parent), m_horloge(std::move(horloge))
{
    m_chrono.start();
    m_delai.setSingleShot(true);
    // 60 ms, just beyond the 50 ms the detector tolerates, so the timer does not cut a burst it
    // would still accept.
    m_delai.setInterval(int(DetecteurDouchette::ecartMaxMs) + 10);
    connect(&m_delai, &QTimer::timeout, this, [this] { rendre(m_detecteur.expirer()); });
}

bool EcouteDouchette::traiter(QWidget *cible, const QKeyEvent &touche)
{
    const int k = touche.key();
    const bool entree = k == Qt::Key_Return || k == Qt::Key_Enter;
    const bool modificateur = touche.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    DetecteurDouchette::Touche t;
    t.genre = DetecteurDouchette::genre(touche.text(), entree, modificateur);
    t.texte = touche.text();
    t.ms = m_horloge ? m_horloge() : m_chrono.elapsed();
    t.jeton = ++m_jetonSuivant;
    const DetecteurDouchette::Decision d = m_detecteur.recevoir(t);
    // Held keys go out before the current one is handled, which preserves typing order.
    rendre(d.aRendre);
    switch (d.action) {
    case DetecteurDouchette::Action::Retenir:
        m_retenues.insert(t.jeton, {cible, k, touche.modifiers(), touche.text()});
        m_delai.start();
        return true;
    case DetecteurDouchette::Action::Code:
        m_delai.stop();
        m_retenues.clear();
        Q_EMIT codeLu(d.code);
        return true;
    case DetecteurDouchette::Action::Passer:
        break;
    }
    return false;
}

void EcouteDouchette::rendre(const QList<DetecteurDouchette::Touche> &touches)
{
    for (const DetecteurDouchette::Touche &t : touches) {
        const Retenue r = m_retenues.take(t.jeton);
        // The target may have been destroyed while its key was held; the QPointer is then null.
        if (!r.cible)
            continue;
        QKeyEvent appui(QEvent::KeyPress, r.touche, r.modificateurs, r.texte);
        m_rejeu = true;
        QCoreApplication::sendEvent(r.cible, &appui);
        m_rejeu = false;
    }
}

} // namespace cerulia
