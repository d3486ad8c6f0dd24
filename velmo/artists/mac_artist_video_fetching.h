#pragma once

#include "platform/network_session.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace velmo {

// What a lookup found for an artist.
struct MacArtistVideoFetchResult {
    QString artist; // the name that was asked for
    QString videoID;
    QString title;
    QByteArray thumbnailData; // the image bytes as they came
};

// Finds one music video for an artist.
class MacArtistVideoFetching {
public:
    // A video, nothing (a miss), or a request the network session refused
    // (online features off, the call cancelled), which is no miss: the
    // artist was never asked about.
    struct Answer {
        std::optional<MacArtistVideoFetchResult> result;
        bool refused = false;
    };

    virtual ~MacArtistVideoFetching() = default;
    // Never throws; any thread may have the work, the answer comes back on
    // the caller's.
    virtual QCoro::Task<Answer> fetchVideo(QString artist, NetworkCall call) = 0;
};

} // namespace velmo
