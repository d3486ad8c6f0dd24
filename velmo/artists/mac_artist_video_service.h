#pragma once

#include "platform/date.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace velmo {

// One music video per library artist, cached with its thumbnail. Until the
// lookup exists nothing is queued or fetched.
class MacArtistVideoService {
public:
    struct Options {
        // Where the cache lives; none: the service's own folder.
        std::optional<QString> directory;
        std::function<Date()> now;
        double refreshInterval = 0; // age after which a found video is looked up again [s]
        double missRetryInterval = 0; // age after which a miss is tried again [s]
        double interRequestDelay = 0; // pause between two artists [s]
    };

    explicit MacArtistVideoService(Options options) : m_options(std::move(options)) { }
    virtual ~MacArtistVideoService() = default;

    const Options &options() const { return m_options; }

    // Queues the artists that are due; the lookups run only when `online`.
    virtual void refresh(const QStringList &artists, bool online)
    {
        Q_UNUSED(artists);
        Q_UNUSED(online);
    }

private:
    Options m_options;
};

} // namespace velmo
