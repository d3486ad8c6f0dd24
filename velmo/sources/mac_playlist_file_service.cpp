/*
 * Turns M3U, M3U8 and PLS files into a name and a list of standardised paths, finds the library
 * tracks at those paths, and writes tracks out again as extended M3U. An import runs in one
 * direction: bytes, text, trimmed lines, the reader for the extension, then one path per usable
 * entry. Matching works on text alone: the index and the lookup must build their keys the same
 * way, from a standardised path in NFC. The index resolves its bookmarks once, when it is
 * constructed, so later moves of files are not seen by it.
 */
#include "velmo/sources/mac_playlist_file_service.h"

#include "platform/text_folding.h"
#include "velmo/library/album_derivation.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmo::MacPlaylistFileService {

namespace {

// Only the file name goes into the message, not its folder. Both arguments are filled in one call,
// so a "%2" within a file name stays as it is.
Error readFailure(const QString &path, const QString &reason)
{
    return Error::failure(QStringLiteral("Could not read %1: %2").arg(QFileInfo(path).fileName(), reason));
}

// Opened without blocking, so that a pipe named like a playlist cannot hold
// the caller; judged by what was opened, not by the name.
Result<QByteArray> readRegularFile(const QString &path)
{
    const QByteArray encoded = QFile::encodeName(path);
    // A NUL inside the name would end the C string early and open a different path.
    if (encoded.isEmpty() || encoded.contains('\0'))
        return readFailure(path, QStringLiteral("no such file"));
    const int fd = ::open(encoded.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return readFailure(path, QString::fromLocal8Bit(std::strerror(errno)));
    // Closes the descriptor on every return below, the error ones included.
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer {fd};
    struct stat info { };
    // Asks the open descriptor and not the path, so the type and size belong to the very file that
    // is read.
    if (::fstat(fd, &info) != 0)
        return readFailure(path, QString::fromLocal8Bit(std::strerror(errno)));
    if (!S_ISREG(info.st_mode))
        return readFailure(path, QStringLiteral("it is not a regular file"));
    if (info.st_size > kMaximumFileSize)
        return readFailure(path, QStringLiteral("it is larger than 64 MiB"));

    QByteArray bytes;
    // One byte more than allowed tells a file that grew meanwhile.
    bytes.resize(qsizetype(info.st_size) + 1);
    qsizetype filled = 0;
    for (;;) {
        // A full buffer must grow before the next read, since a read of zero bytes would look like
        // the end of the file. An unchanged 10-byte file gets 11 bytes: one read fills 10, the
        // next returns 0. If it grew, the buffer doubles, up to one byte over the limit; filling
        // that byte proves the file too large.
        if (filled == bytes.size()) {
            if (bytes.size() > kMaximumFileSize)
                return readFailure(path, QStringLiteral("it is larger than 64 MiB"));
            bytes.resize(std::min<qsizetype>(bytes.size() * 2, kMaximumFileSize + 1));
        }
        const ssize_t count = ::read(fd, bytes.data() + filled, size_t(bytes.size() - filled));
        if (count < 0) {
            // Interrupted before any byte arrived; `filled` is unchanged, so the same read is
            // simply repeated.
            if (errno == EINTR)
                continue;
            return readFailure(path, QString::fromLocal8Bit(std::strerror(errno)));
        }
        if (count == 0)
            break;
        filled += count;
    }
    bytes.truncate(filled);
    return bytes;
}

// Strict UTF-8 (an initial byte-order mark dropped), else Latin-1, which
// takes any bytes.
QString decode(const QByteArray &bytes)
{
    // Stateless makes a sequence cut off at the end of the bytes an error, where it would
    // otherwise be held back for a further call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    // Decoding happens on the conversion to QString above, so the error can only be asked for
    // after it. One bad byte sends the whole file to Latin-1, not just its line.
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(bytes);
}

// The last extension of a file name as the file manager sees it: none for a
// name that only starts with a dot, or ends with one.
QString pathExtension(const QString &fileName)
{
    // "mix.old.pls" gives "pls"; ".m3u" and "mix." give nothing.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == fileName.size() - 1)
        return {};
    return fileName.mid(dot + 1);
}

// Shared by the reader and the export, so that what the export writes as one line is read back as
// one line.
bool isLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

QStringList nonEmptyTrimmedLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    // Runs one step past the last character so that a final line without a break is also taken.
    // "a\r\nb" splits into "a", an empty piece and "b"; the empty piece is dropped.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isLineBreak(text[i]))
            continue;
        const QString line = Text::trimmedWhitespace(text.mid(start, i - start));
        if (!line.isEmpty())
            lines.append(line);
        start = i + 1;
    }
    return lines;
}

struct Reading {
    QStringList entryTexts;
    std::optional<QString> nameCandidate;
};

Reading readM3U(const QStringList &lines)
{
    Reading reading;
    for (const QString &line : lines) {
        if (!line.startsWith(QLatin1Char('#'))) {
            // The first such line wins even if its name is empty; the import then falls back to
            // the file name. Other lines starting with "#" are skipped.
            reading.entryTexts.append(line);
        } else if (!reading.nameCandidate && line.toUpper().startsWith(QLatin1String("#PLAYLIST:"))) {
            // 10 is the length of "#PLAYLIST:".
            reading.nameCandidate = line.mid(10);
        }
    }
    return reading;
}

// The trailing run of numeric characters, as a decimal number; a key with
// none, or one that is no plain decimal fitting 64 bits, ranks last.
qint64 entryRank(const QString &key)
{
    // Walks back from the end of the key: "File12" ranks 12, "File007" ranks 7, and "File" ranks
    // last.
    qsizetype start = key.size();
    while (start > 0) {
        qsizetype previous = start - 1;
        char32_t codePoint = key[previous].unicode();
        // A numeric character beyond the 16-bit range takes two units, which must be judged and
        // stepped over together.
        if (key[previous].isLowSurrogate() && previous > 0 && key[previous - 1].isHighSurrogate()) {
            --previous;
            codePoint = QChar::surrogateToUcs4(key[previous], key[previous + 1]);
        }
        if (!QChar::isNumber(codePoint))
            break;
        start = previous;
    }
    const QStringView digits = QStringView(key).mid(start);
    // The walk accepts any Unicode number, but only 0 to 9 count here: "File½2" has the run "½2"
    // and ranks last, not 2.
    const bool plain = !digits.isEmpty()
        && std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    bool ok = false;
    const qint64 rank = plain ? digits.toLongLong(&ok) : 0;
    return ok ? rank : std::numeric_limits<qint64>::max();
}

Reading readPLS(const QStringList &lines)
{
    struct Pair {
        qint64 rank;
        QString value;
    };
    Reading reading;
    std::vector<Pair> entries;
    for (const QString &line : lines) {
        // Splits at the first "=", so a value may contain more of them: "File1=/a=b.mp3" gives
        // "/a=b.mp3". Lines without one, such as a section header, are skipped.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        const QString key = Text::trimmedWhitespace(line.left(equals));
        const QString value = Text::trimmedWhitespace(line.mid(equals + 1));
        if (key.isEmpty() || value.isEmpty())
            continue;
        // The title key must match whole, so "Title1", which belongs to a single entry, does not
        // name the playlist.
        if (key.toLower().startsWith(QLatin1String("file")))
            entries.push_back({entryRank(key), value});
        else if (!reading.nameCandidate && key.compare(QLatin1String("Title"), Qt::CaseInsensitive) == 0)
            reading.nameCandidate = value;
    }
    // The numbers decide the order, not the position in the file: File2, File, File1 becomes
    // File1, File2, File. Stability keeps equal ranks, and those without a number, in file order.
    std::stable_sort(entries.begin(), entries.end(), [](const Pair &a, const Pair &b) { return a.rank < b.rank; });
    for (const Pair &pair : entries)
        reading.entryTexts.append(pair.value);
    return reading;
}

bool isQuote(QChar c)
{
    return c == u'"' || c == u'\'';
}

// A file URL's decoded path, an absolute path as written, or a path relative
// to the playlist's folder; standardised. Nothing for an entry that names no
// place on this computer.
std::optional<QString> entryPath(const QString &text, const QString &folder)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isQuote(text[begin]))
        ++begin;
    while (end > begin && isQuote(text[end - 1]))
        --end;
    // Nothing was left but quotes.
    if (begin == end)
        return std::nullopt;
    const QString entry = text.mid(begin, end - begin);

    QString path;
    const QUrl url(entry, QUrl::TolerantMode);
    if (url.isValid() && url.scheme() == QLatin1String("file")) {
        path = url.path(QUrl::FullyDecoded);
        // A relative file URL would be read against whatever folder the
        // program happens to run in.
        if (!path.startsWith(QLatin1Char('/')))
            return std::nullopt;
    } else if (entry.startsWith(QLatin1Char('/'))) {
        path = entry;
    } else {
        // "../Music/a.mp3" in a playlist under "/home/lists" ends up as "/home/Music/a.mp3" once
        // standardised.
        path = folder + QLatin1Char('/') + entry;
    }
    return standardizedPath(path);
}

QString withoutLineBreaks(QString text)
{
    for (QChar &c : text) {
        if (isLineBreak(c))
            c = u' ';
    }
    return text;
}

} // namespace

QString errorDescription(PlaylistError error)
{
    switch (error) {
    case PlaylistError::unreadable:
        return QStringLiteral("The playlist could not be read.");
    case PlaylistError::unsupported:
        return QStringLiteral("Choose an M3U, M3U8 or PLS playlist.");
    }
    return {};
}

// Works on the text only: the file need not exist and symbolic links are not followed. "/a//./b/"
// becomes "/a/b", and an empty path becomes ".".
QString standardizedPath(const QString &path)
{
    const bool absolute = path.startsWith(QLatin1Char('/'));
    QStringList kept;
    for (const QString &component : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (component == QLatin1String("."))
            continue;
        if (component == QLatin1String("..")) {
            // ".." removes the component before it. With none left to remove, it is dropped at the
            // root but kept in a relative path: "/../b" gives "/b", "a/../../b" gives "../b".
            if (!kept.isEmpty() && kept.last() != QLatin1String(".."))
                kept.removeLast();
            else if (!absolute)
                kept.append(component);
            continue;
        }
        kept.append(component);
    }
    const QString joined = kept.join(QLatin1Char('/'));
    if (absolute)
        return QLatin1Char('/') + joined;
    return joined.isEmpty() ? QStringLiteral(".") : joined;
}

const QStringList &playlistExtensions()
{
    static const QStringList extensions {QStringLiteral("m3u"), QStringLiteral("m3u8"), QStringLiteral("pls")};
    return extensions;
}

// Judged by the name alone, in any letter case; the file is not opened.
bool isPlaylistFile(const QString &path)
{
    return playlistExtensions().contains(pathExtension(QFileInfo(path).fileName()).toLower());
}

Result<Parsed> importPlaylist(const QString &path)
{
    // Reading comes before the check of the extension, so a missing file is reported as such
    // whatever its name.
    const Result<QByteArray> bytes = readRegularFile(path);
    if (!bytes)
        return bytes.error();
    const QString text = decode(*bytes);

    const QFileInfo file(path);
    const QString writtenExtension = pathExtension(file.fileName());
    const QString extension = writtenExtension.toLower();
    const QStringList lines = nonEmptyTrimmedLines(text);
    Reading reading;
    if (extension == QLatin1String("m3u") || extension == QLatin1String("m3u8"))
        reading = readM3U(lines);
    else if (extension == QLatin1String("pls"))
        reading = readPLS(lines);
    else
        return Error::failure(errorDescription(PlaylistError::unsupported));

    Parsed parsed;
    const QString folder = file.absolutePath();
    for (const QString &entryText : std::as_const(reading.entryTexts)) {
        if (const std::optional<QString> entry = entryPath(entryText, folder))
            parsed.entries.append(*entry);
    }
    parsed.name = reading.nameCandidate ? Text::trimmedWhitespace(*reading.nameCandidate) : QString();
    // No name, or a blank one: takes the file name without its extension and dot. "Road Trip.m3u8"
    // loses 4 + 1 characters. The extension is one of the known ones by now, so the dot is certain
    // to be there.
    if (parsed.name.isEmpty())
        parsed.name = file.fileName().chopped(writtenExtension.size() + 1);
    return parsed;
}

LibraryFileIndex::LibraryFileIndex(const QList<MacTrack> &library, const Bookmark::Resolver &resolver)
{
    m_tracksByPath.reserve(library.size());
    for (const MacTrack &track : library) {
        const Result<QString> path = resolver.resolve(track.bookmark);
        // A track whose bookmark does not resolve is left out, so entries for it end up unmatched.
        if (!path)
            continue;
        // NFC makes an accented letter equal whether it was stored as one character or as a letter
        // with a combining mark.
        const QString key = Text::nfc(standardizedPath(*path));
        // Of several tracks at one path, the first in library order is kept.
        if (!m_tracksByPath.contains(key))
            m_tracksByPath.insert(key, track);
    }
}

// Keeps the playlist's order. A repeated track is added once and its repeats go to neither list,
// whereas a repeated unknown entry is listed each time, as it was given.
MatchResult LibraryFileIndex::match(const QStringList &entries) const
{
    MatchResult result;
    QSet<QString> matchedIDs;
    for (const QString &entry : entries) {
        const auto found = m_tracksByPath.constFind(Text::nfc(standardizedPath(entry)));
        if (found == m_tracksByPath.cend()) {
            result.unmatched.append(entry);
        } else if (!matchedIDs.contains(found->libraryID)) {
            matchedIDs.insert(found->libraryID);
            result.matched.append(*found);
        }
    }
    return result;
}

// Resolves the whole library's bookmarks on each call; for several playlists, build one
// LibraryFileIndex and reuse it.
MatchResult matchEntries(const QStringList &entries, const QList<MacTrack> &library)
{
    const Bookmark::Resolver resolver;
    return LibraryFileIndex(library, resolver).match(entries);
}

QString exportM3U(const QString &name, const QList<MacTrack> &tracks, const Bookmark::Resolver &resolver)
{
    QString text = QStringLiteral("#EXTM3U\n#PLAYLIST:") + withoutLineBreaks(name) + QLatin1Char('\n');
    for (const MacTrack &track : tracks) {
        const QString &artist = AlbumDerivation::effectiveArtist(track);
        const QString &title = AlbumDerivation::effectiveTitle(track);
        // Only the duration passes through arg(); the names are appended afterwards, so a "%1" in
        // a title is left alone.
        text += QStringLiteral("#EXTINF:%1,").arg(track.descriptor.durationSeconds)
            + withoutLineBreaks(artist + QStringLiteral(" - ") + title) + QLatin1Char('\n');
        const Result<QString> path = resolver.resolve(track.bookmark);
        // A break in a path cannot be replaced by a space as in a title, since the path would then
        // name another file; such a path is not written.
        if (path && !std::any_of(path->begin(), path->end(), isLineBreak))
            text += *path + QLatin1Char('\n');
    }
    return text;
}

QString exportM3U(const QString &name, const QList<MacTrack> &tracks)
{
    const Bookmark::Resolver resolver;
    return exportM3U(name, tracks, resolver);
}

} // namespace velmo::MacPlaylistFileService
