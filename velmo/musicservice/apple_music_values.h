#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <variant>

// The records of the Apple Music catalogue and library as this application
// uses them.
namespace velmo::AppleMusic {

// An item's identifier in its catalogue, as text.
struct ItemID {
    QString rawValue;

    friend bool operator==(const ItemID &, const ItemID &) = default;
};

// An image address with "{w}" and "{h}" where its width and height go.
struct Artwork {
    QString urlTemplate;

    // The address at this size in pixels.
    QUrl url(int width, int height) const;
    friend bool operator==(const Artwork &, const Artwork &) = default;
};

struct Song {
    ItemID id;
    QString title;
    QString artistName;
    std::optional<QString> albumTitle;
    // What plays [s]: for a catalogue song, its preview.
    std::optional<double> duration;
    std::optional<Artwork> artwork;
    std::optional<ItemID> artistID;
    // A short sample of the song, fetched to be played.
    std::optional<QUrl> previewURL;

    friend bool operator==(const Song &, const Song &) = default;
};

struct Album {
    ItemID id;
    QString title;
    QString artistName;
    std::optional<Artwork> artwork;
    // The catalogue's release date, as text ("2016-05-06T07:00:00Z").
    std::optional<QString> releaseDate;
    std::optional<int> trackCount;

    friend bool operator==(const Album &, const Album &) = default;
};

struct Artist {
    ItemID id;
    QString name;
    QStringList genreNames;
    std::optional<Artwork> artwork;

    friend bool operator==(const Artist &, const Artist &) = default;
};

struct Playlist {
    ItemID id;
    QString name;
    std::optional<QString> curatorName;
    std::optional<Artwork> artwork;

    friend bool operator==(const Playlist &, const Playlist &) = default;
};

// An entry of an album or a playlist: a song or a music video, which carries
// the same fields.
struct Track {
    enum class Kind { song, musicVideo };

    Kind kind = Kind::song;
    Song item;

    friend bool operator==(const Track &, const Track &) = default;
};

// What the tracks of a collection are asked of.
using Collection = std::variant<Album, Playlist>;
// What the artists of an item are asked of.
using ArtistSubject = std::variant<Album, Song>;

} // namespace velmo::AppleMusic
