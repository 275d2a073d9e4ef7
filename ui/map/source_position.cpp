#include "ui/map/source_position.h"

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
    explicit SourcePositionSysteme(int delaiMs) : m_delaiMs(delaiMs)
    {
        m_garde.setSingleShot(true);
        connect(&m_garde, &QTimer::timeout, this, [this] { terminer(std::nullopt); });
    }

    void demander(Rappel rappel) override
    {
        m_attente.push_back(std::move(rappel));
        if (m_attente.size() > 1)
            return; // une demande est déjà partie : elle répondra à tous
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
            QTimer::singleShot(0, this, [this] { terminer(std::nullopt); });
            return;
        }
        // Sans délai explicite, geoclue2 sans service système ne répond jamais : les boutons
        // resteraient éteints. La garde couvre un greffon qui ignorerait son délai.
        m_source->requestUpdate(m_delaiMs);
        m_garde.start(m_delaiMs + 2000);
    }

private:
    void terminer(std::optional<QGeoCoordinate> position)
    {
        m_garde.stop();
        std::vector<Rappel> rappels;
        rappels.swap(m_attente);
        for (Rappel &r : rappels)
            if (r)
                r(position);
    }

    int m_delaiMs;
    QTimer m_garde;
    QGeoPositionInfoSource *m_source = nullptr;
    std::vector<Rappel> m_attente;
};

} // namespace

std::unique_ptr<SourcePosition> sourcePositionSysteme(int delaiMs)
{
    return std::make_unique<SourcePositionSysteme>(delaiMs);
}

} // namespace cerulia
