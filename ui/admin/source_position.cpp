/*
 * Asks the system for the device's position and hands the answer to the callbacks waiting for it.
 * Requests made while one is pending join the queue m_attente, so a single update serves them
 * together; a valid coordinate or nothing then empties it.
 */
#include "ui/admin/source_position.h"

#include <QGeoPositionInfo>
#include <QGeoPositionInfoSource>
#include <QObject>
#include <QTimer>

#include <vector>

namespace cerulia {

SourcePosition::~SourcePosition() = default;

namespace {

class SourcePositionSysteme final : public QObject, public SourcePosition
{
public:
    void demander(Rappel rappel) override
    {
        m_attente.push_back(std::move(rappel));
        if (m_attente.size() > 1)
            return; // une demande est déjà partie : elle répondra à tous
        // Created at the first request and kept; if creation fails the pointer stays null and a
        // later request tries again.
        if (!m_source) {
            m_source = QGeoPositionInfoSource::createDefaultSource(this);
            if (m_source) {
                // Qt 6.4 : AccessError vaut 0 ; seul le signal dit qu'il y a une erreur.
                connect(m_source, &QGeoPositionInfoSource::positionUpdated, this,
                        [this](const QGeoPositionInfo &info) {
                            terminer(info.isValid() && info.coordinate().isValid()
                                         ? std::optional<QGeoCoordinate>(info.coordinate())
                                         : std::nullopt);
                        });
                connect(m_source, &QGeoPositionInfoSource::errorOccurred, this,
                        [this](QGeoPositionInfoSource::Error) { terminer(std::nullopt); });
            }
        }
        if (!m_source) {
            // Answers from the event loop, so the callback doesn't run inside demander; bound to
            // this, the timer does nothing once the source is destroyed.
            QTimer::singleShot(0, this, [this] { terminer(std::nullopt); });
            return;
        }
        m_source->requestUpdate();
    }

private:
    void terminer(std::optional<QGeoCoordinate> position)
    {
        // The queue is swapped out first so that a callback may call demander again: it finds an
        // empty queue and starts a new update, instead of growing the vector being walked.
        std::vector<Rappel> rappels;
        rappels.swap(m_attente);
        for (Rappel &r : rappels)
            if (r)
                r(position);
    }

    QGeoPositionInfoSource *m_source = nullptr;
    std::vector<Rappel> m_attente;
};

} // namespace

std::unique_ptr<SourcePosition> sourcePositionSysteme() { return std::make_unique<SourcePositionSysteme>(); }

} // namespace cerulia
