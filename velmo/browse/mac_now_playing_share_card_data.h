#pragma once

#include "velmo/library/mac_album.h"

#include <QColor>
#include <QImage>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <optional>

namespace velmo {

// A colour that follows the appearance it is drawn in.
struct AppearanceColor {
    QColor light;
    QColor dark;

    QColor resolved(bool darkAppearance) const { return darkAppearance ? dark : light; }
    friend bool operator==(const AppearanceColor &, const AppearanceColor &) = default;
};

// What a share card shows: of the track playing, or of an album. Views hold
// it as a value (a QVariant).
struct MacNowPlayingShareCardData {
    Q_GADGET
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString artist MEMBER artist)
    Q_PROPERTY(QString quality MEMBER quality)
    Q_PROPERTY(double elapsed MEMBER elapsed)
    Q_PROPERTY(double duration MEMBER duration)
    Q_PROPERTY(bool album READ isAlbum)

public:
    enum class Kind { nowPlaying, album };

    QString title;
    QString artist;
    // A short line of facts, shown upper-cased in the card's badge.
    QString quality;
    double elapsed = 0; // [s]
    double duration = 0; // [s]
    // None: the card draws its placeholder.
    std::optional<QImage> artwork;
    AppearanceColor accent;
    Kind kind = Kind::nowPlaying;

    bool isAlbum() const { return kind == Kind::album; }

    // An album's card: "1999 · 3 songs · Local album" (no year part for year
    // 0), no time, the album's cover when it decodes.
    static MacNowPlayingShareCardData album(const MacAlbum &album, const AppearanceColor &accent);
    static QString albumQuality(qint64 year, qsizetype songCount);
};

} // namespace velmo

Q_DECLARE_METATYPE(velmo::MacNowPlayingShareCardData)
