#pragma once

#include "velmo/ai/ai_catalogue_selection.h"
#include "velmo/library/album.h"
#include "velmo/library/mix_track_requirement.h"
#include "velmo/library/music_library.h"
#include "velmo/library/playlist.h"
#include "velmo/library/track.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <optional>

namespace velmo {

// A numbered, ranked table of the tracks a request may use: the header and
// one tab-separated line per track, best first; `map` turns the row numbers
// a model answers with back into tracks.
struct TrackCatalogue {
    QString text;
    QHash<qint64, Track> map;
};

// The catalogue road from library to table, and the text keys every AI
// operation and radio share. The AI service inherits these, so they are
// called by its name.
class AIServiceCatalogue {
public:
    // What the model may know of one eligible track.
    struct CatalogueRow {
        Track track;
        QStringList tags;
        std::optional<QString> genre;
        QStringList songwriters;
        QStringList producers;
        std::optional<QString> releaseDate;
        qint64 albumTrackCount = 0;
        qint64 artistAlbumCount = 0;
        QStringList playlists;
        std::optional<QString> dateAdded;
        qint64 playCount = 0;
        bool favorite = false;
        std::optional<qint64> daysSincePlayed;
    };

    // What the row builder reads of the library, taken on the main thread as
    // shared copies so the rows can be built on another.
    struct LibrarySnapshot {
        QList<Track> tracks;
        QList<Album> albums;
        QList<Playlist> playlists;
        TrackDetailsMap details;
        MusicLibrary::ListeningEntries listening;
        QSet<QString> favoriteIDs;
        QDateTime now;

        static LibrarySnapshot of(const MusicLibrary &library);
    };

    // The 19 column names, in order.
    static const QStringList &catalogueColumns();

    // The eligible tracks as a table ranked against `query`; nothing eligible
    // gives the header alone. The filter and the table are made off the main
    // thread.
    static QCoro::Task<TrackCatalogue> trackCatalogue(const MusicLibrary &library, QSet<QUuid> excludingIDs,
        QSet<QString> excludingSongKeys, QString query, QSet<MixTrackRequirement> requirements,
        std::optional<QSet<QString>> artistKeys);

    // In library order: tracks meeting the requirements, by a kept artist,
    // neither excluded by id nor by song key.
    static QList<Track> eligibleTracks(const QList<Track> &tracks, const QSet<MixTrackRequirement> &requirements,
        const std::optional<QSet<QString>> &artistKeys, const QSet<QUuid> &excludingIDs,
        const QSet<QString> &excludingSongKeys);
    // One row per eligible track, in their order; the lookup tables are made
    // once.
    static QList<CatalogueRow> catalogueRows(const QList<Track> &eligible, const LibrarySnapshot &library);
    static AICatalogueSelection::Candidate catalogueCandidate(const CatalogueRow &row, qsizetype id);
    static TrackCatalogue makeTrackCatalogue(const QList<CatalogueRow> &rows, const QString &prompt);
    // One line of the table; the row number is `id` + 1.
    static QString catalogueLine(const CatalogueRow &row, qsizetype id);

    // The artists the request names directly, as artist keys: not those
    // named as a style ("like …", "radio around …"), and not a shorter name
    // inside a longer one named.
    static QSet<QString> namedArtistKeys(const QString &in, const QStringList &artists);
    // Whether the padded normalised request names the artist, other than as
    // a style.
    static bool promptNamesArtist(const QString &artist, const QString &in);

    // Diacritics folded, lower-cased, letters and numbers only; when nothing
    // is left, the lower-cased fold itself.
    static QString artistKey(const QString &name);
    // Diacritics and widths folded, lower-cased, words of letters and
    // numbers joined by one space.
    static QString normalizedWords(const QString &text);
    // The artist key and the title without live, remaster, edit and similar
    // notes: versions of one song share it.
    static QString songKey(const Track &track);
    // The first 240 characters, whitespace runs made one space, trimmed.
    static QString catalogueCell(const QString &text);
    // The first `limit` grapheme clusters (all of the text when shorter).
    static QString graphemePrefix(const QString &text, qsizetype limit);
    // Entries trimmed and lower-cased for comparison: blanks and repeats
    // dropped, the rest kept as given.
    static QStringList uniqueTags(const QStringList &tags);
    // Whole days from `date` to `now` in the local calendar; 0 when less.
    static qint64 daysSince(Date date, const QDateTime &now = QDateTime::currentDateTime());
};

} // namespace velmo
