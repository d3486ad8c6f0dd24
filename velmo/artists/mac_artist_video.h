#pragma once

#include "platform/date.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace velmo {

// The music video found for one artist, as cached.
struct MacArtistVideo {
    QString artist; // the name as it was queued: trimmed, case as written
    QString videoID;
    QString title; // or "<artist> on YouTube" when the page gave none
    QString thumbnailFile; // a file name inside the image store's folder
    Date fetched;

    QJsonObject toJson() const;
    // Every member required, each of its type; nothing otherwise.
    static std::optional<MacArtistVideo> fromJson(const QJsonValue &value);

    friend bool operator==(const MacArtistVideo &, const MacArtistVideo &) = default;
};

} // namespace velmo
