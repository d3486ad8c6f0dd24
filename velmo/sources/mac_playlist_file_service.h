#pragma once

#include "platform/bookmark.h"
#include "platform/result.h"
#include "velmo/library/mac_track.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace velmo::MacPlaylistFileService {

// A playlist read from a file: its name (never empty) and the absolute,
// standardised paths of its entries in file order (PLS: by entry number).
// Repeats stay.
struct Parsed {
    QString name;
    QStringList entries;

    friend bool operator==(const Parsed &, const Parsed &) = default;
};

enum class PlaylistError { unreadable, unsupported };
QString errorDescription(PlaylistError error);

// A playlist file larger than this is not read: no playlist is that long,
// and reading it whole would cost the memory.
constexpr qint64 kMaximumFileSize = 64 * 1024 * 1024;

// Reads an M3U, M3U8 or PLS file: UTF-8, else Latin-1; the extension alone
// picks the reader. Only a regular file of at most kMaximumFileSize is read
// (a pipe or a device would block or never end). The error's message is the
// read failure, or errorDescription() of a PlaylistError.
Result<Parsed> importPlaylist(const QString &path);

// The extensions a playlist file is read by, lower-case.
const QStringList &playlistExtensions();
// A file whose extension, in any letter case, is a playlist's.
bool isPlaylistFile(const QString &path);

// "." removed, each ".." taking the component before it, redundant
// separators dropped; symbolic links are not resolved.
QString standardizedPath(const QString &path);

struct MatchResult {
    QList<MacTrack> matched;
    QStringList unmatched;
};

// The library's tracks by the standardised paths of their files, each
// bookmark resolved once. A track whose bookmark does not resolve is left
// out; of two tracks at one path the first keeps it.
class LibraryFileIndex {
public:
    LibraryFileIndex(const QList<MacTrack> &library, const Bookmark::Resolver &resolver);

    // Each entry to the track at its path (paths compared as canonically
    // equivalent texts, letter case kept); a track already matched drops the
    // entry silently; entries at no track's path are unmatched.
    MatchResult match(const QStringList &entries) const;

private:
    QHash<QString, MacTrack> m_tracksByPath;
};

MatchResult matchEntries(const QStringList &entries, const QList<MacTrack> &library);

// Extended M3U, lines ended by a line feed: the header, then per track its
// "#EXTINF:" line and its file's path when the bookmark resolves. A line
// break inside the name or a tag is written as a space, and a path holding
// one is left out: either would split its line.
QString exportM3U(const QString &name, const QList<MacTrack> &tracks, const Bookmark::Resolver &resolver);
QString exportM3U(const QString &name, const QList<MacTrack> &tracks);

} // namespace velmo::MacPlaylistFileService
