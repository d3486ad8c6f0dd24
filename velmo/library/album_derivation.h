#pragma once

#include "platform/text_folding.h"
#include "velmo/library/mac_album.h"
#include "velmo/library/mac_artist_summary.h"
#include "velmo/library/mac_track.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmo {

// Albums and artists are views of the track list, derived on demand by these
// pure functions. The library service keeps the album list and the artist
// summaries in caches that it empties whenever its tracks change, and derives
// everything else on each call.
//
// "Current locale" parameters decide the album-key folding and the file
// manager's ordering; compilations fold in en_US_POSIX whatever the locale.
// Texts that must be "equal" (map keys, names asked for) are compared in NFC,
// so composed and decomposed spellings are one text; stored text is never
// normalised.
class AlbumDerivation {
public:
    AlbumDerivation() = delete;

    // One entry of a grouping: the key as its first member writes it and the
    // members in input order. Groupings list their groups in order of first
    // appearance, so nothing depends on hash order.
    template<typename T> struct Group {
        QString key;
        QList<T> members;
        friend bool operator==(const Group &, const Group &) = default;
    };

    // The album artist the inference gives a compilation's tracks.
    static const QString kVariousArtists;

    // What the user sees: the edit's values when there is one. The album
    // artist is the edit's, trimmed, when not blank, else the tag's; without an
    // edit the inferred one, else the tag's. Nothing else is trimmed.
    static const QString &effectiveTitle(const MacTrack &track);
    static const QString &effectiveArtist(const MacTrack &track);
    static const QString &effectiveAlbum(const MacTrack &track);
    static QString effectiveAlbumArtist(const MacTrack &track);
    // The same without a copy: a reference into the track, or to `trimmed`,
    // which receives a trimmed edited album artist.
    static const QString &effectiveAlbumArtist(const MacTrack &track, QString &trimmed);

    // Effective album artist and album, each folded for case and diacritics in
    // the locale, joined by U+001F.
    static QString albumKey(const MacTrack &track, const QString &localeName = Text::currentLocaleName());
    // The key of an album artist and album given as texts.
    static QString albumKey(
        const QString &albumArtist, const QString &album, const QString &localeName = Text::currentLocaleName());

    // Tracks by album key.
    static QList<Group<MacTrack>> albumGroups(
        const QList<MacTrack> &tracks, const QString &localeName = Text::currentLocaleName());
    // Tracks by effective album artist (exact text).
    static QList<Group<MacTrack>> albumArtistGroups(const QList<MacTrack> &tracks);
    // Albums by their `artist` (exact text).
    static QList<Group<MacAlbum>> albumsByArtist(const QList<MacAlbum> &albums);

    // One album per album key, in album order. Title and artist come from the
    // album's first track in `tracks`, which is taken to be in library order.
    static QList<MacAlbum> albums(const QList<MacTrack> &tracks, const QString &localeName = Text::currentLocaleName());
    // One summary per effective album artist, in artist order; each lists the
    // albums of `albums` (the album list) whose `artist` is exactly its name.
    static QList<MacArtistSummary> artistSummaries(const QList<MacTrack> &tracks, const QList<MacAlbum> &albums,
        const QString &localeName = Text::currentLocaleName());
    // The summary of one album artist, with every album of `albums` that holds
    // one of its tracks (album keys are folded, so an album written "Étoile"
    // is found for "etoile"); nothing when no track has that exact name.
    static std::optional<MacArtistSummary> artistSummary(const QList<MacTrack> &tracks, const QString &name,
        const QList<MacAlbum> &albums, const QString &localeName = Text::currentLocaleName());
    // The tracks whose effective album artist is exactly `name`, in library
    // track order.
    static QList<MacTrack> tracksForAlbumArtist(
        const QList<MacTrack> &tracks, const QString &name, const QString &localeName = Text::currentLocaleName());
    // The distinct effective album artists (an empty one included), in artist
    // order.
    static QStringList artistNames(
        const QList<MacTrack> &tracks, const QString &localeName = Text::currentLocaleName());

    // The same records in the same order, the tracks of a compilation (decided
    // by VelmoAlbumGroupingPolicy over the raw tags of the unedited tracks)
    // given the automatic album artist "Various Artists". Every other record
    // is unchanged: an edited track is never marked, and a mark from an
    // earlier run stays.
    static QList<MacTrack> inferAutomaticAlbumArtists(const QList<MacTrack> &tracks);

    // Library track order: see LibraryTrackOrder. Stable.
    static QList<MacTrack> libraryTrackOrder(
        const QList<MacTrack> &tracks, const QString &localeName = Text::currentLocaleName());
    // Album track order: by disc, then track number (as signed integers, so 0
    // comes first), then effective title by code point of its NFC form.
    // Stable.
    static QList<MacTrack> albumTrackOrder(const QList<MacTrack> &tracks);
    // Album order: by title in the file manager's ordering; titles that
    // compare equal are ordered by key.
    static QList<MacAlbum> albumOrder(
        const QList<MacAlbum> &albums, const QString &localeName = Text::currentLocaleName());
    // Artist order: by name in the file manager's ordering; names that
    // compare equal are ordered by code point.
    static QStringList artistOrder(const QStringList &names, const QString &localeName = Text::currentLocaleName());
};

} // namespace velmo
