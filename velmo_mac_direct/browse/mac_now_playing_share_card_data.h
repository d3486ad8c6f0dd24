#pragma once

#include "velmo_mac_direct/library/mac_album.h"

#include <QColor>
#include <QImage>
#include <QString>

#include <optional>

namespace velmo {

// What a share card shows: of the track playing, or of an album.
struct MacNowPlayingShareCardData {
    enum class Kind { nowPlaying, album };

    QString title;
    QString artist;
    // A short line of facts, shown upper-cased in the card's badge.
    QString quality;
    double elapsed = 0; // [s]
    double duration = 0; // [s]
    // None: the card draws its placeholder.
    std::optional<QImage> artwork;
    QColor accent;
    Kind kind = Kind::nowPlaying;

    // An album's card: "1999 · 3 songs · Local album" (no year part for year
    // 0), no time, the album's cover when it decodes.
    static MacNowPlayingShareCardData album(const MacAlbum &album, const QColor &accent);
    static QString albumQuality(qint64 year, qsizetype songCount);
};

} // namespace velmo
