#pragma once

#include "platform/date.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace velmo {

// What the now-playing widget shows: "nowplaying.json" in the app-group
// container. `artworkFile` is a bare file name beside the JSON file.
struct NowPlayingSnapshot {
    QString title;
    QString artist;
    bool isPlaying = false;
    std::optional<QString> artworkFile;
    Date updated;

    friend bool operator==(const NowPlayingSnapshot &, const NowPlayingSnapshot &) = default;

    // Nothing playing: empty texts, not playing, no artwork, the distant past.
    static NowPlayingSnapshot empty();

    // Compact JSON; "artworkFile" left out when absent, "updated" in seconds
    // since 2001.
    QByteArray toJson() const;
    // Unknown keys are ignored, a null "artworkFile" reads as absent; a
    // missing or mistyped required key gives nothing.
    static std::optional<NowPlayingSnapshot> fromJson(const QByteArray &json);
};

// One album of "recent.json" and "shelf.json"; `id` is the album key.
struct RecentAlbumSnapshot {
    QString id;
    QString title;
    QString artist;
    std::optional<QString> artworkFile;

    friend bool operator==(const RecentAlbumSnapshot &, const RecentAlbumSnapshot &) = default;

    // One compact JSON array.
    static QByteArray listToJson(const QList<RecentAlbumSnapshot> &albums);
    // Nothing when the document is no array or any record fails.
    static std::optional<QList<RecentAlbumSnapshot>> listFromJson(const QByteArray &json);
};

// The widgets' shared folder: $VELMO_APP_GROUP_DIR when set (set but empty:
// none), else AppPaths::appGroupContainer(); nothing unless it is a
// readable folder.
std::optional<QString> appGroupContainerPath();
// The writer's form: creates the folder (mode 0700) when it is missing, then
// as appGroupContainerPath().
std::optional<QString> makeAppGroupContainer();

} // namespace velmo
