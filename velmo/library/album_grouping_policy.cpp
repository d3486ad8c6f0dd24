/*
 * Finds the releases in a set of track tags that count as compilations, and computes cover keys
 * through a cache that avoids repeated hashing. Cover keys have to be filled into the tags first,
 * because tracks without one are passed over. The tracks are then grouped by normalised album and
 * cover, and each group is accepted or rejected as a whole. The hash functions at the end let the
 * grouping structs serve as hash keys.
 */
#include "velmo/library/album_grouping_policy.h"

#include "platform/text_folding.h"
#include "velmo/library/content_hash.h"

#include <QHashFunctions>

#include <algorithm>

namespace velmo {

// Compared with the output of normalized(), so both constants must stay in folded form; a capital
// letter here would never match.
const QString VelmoAlbumGroupingPolicy::kUnknownAlbum = QStringLiteral("unknown album");
const QString VelmoAlbumGroupingPolicy::kUnknownArtist = QStringLiteral("unknown artist");

size_t VelmoAlbumGroupingPolicy::CoverCache::sample(const QByteArray &bytes)
{
    // The size and 64 bytes from across the image: covers of one size share
    // their headers and trailers but hardly their middles.
    size_t seed = ::qHash(qint64(bytes.size()), 0);
    constexpr qsizetype kPieces = 8;
    constexpr qsizetype kPiece = 8;
    if (bytes.size() <= kPieces * kPiece)
        return qHashBits(bytes.constData(), size_t(bytes.size()), seed);
    for (qsizetype piece = 0; piece < kPieces; ++piece) {
        // Spreads the pieces evenly, the first at offset 0 and the last ending on the final byte:
        // 1000 bytes give offsets 0, 141, 283 and so on up to 992.
        const qsizetype at = (bytes.size() - kPiece) * piece / (kPieces - 1);
        seed = qHashBits(bytes.constData() + at, kPiece, seed);
    }
    return seed;
}

std::optional<QString> VelmoAlbumGroupingPolicy::CoverCache::find(const QByteArray &bytes)
{
    const auto buffer = m_byBuffer.constFind(bytes.constData());
    if (buffer != m_byBuffer.cend()) {
        const auto &[held, index] = m_buffers[size_t(*buffer)];
        // A matching address alone is not enough; with a different length the search goes on by
        // content.
        if (held.size() == bytes.size())
            return m_keys[size_t(index)];
    }
    for (auto [it, end] = m_bySample.equal_range(sample(bytes)); it != end; ++it) {
        const auto &[held, index] = m_buffers[size_t(it.value())];
        if (held == bytes) {
            // Copied first because remember() appends to m_buffers, which may reallocate and leave
            // `index` dangling.
            const qsizetype found = index;
            remember(bytes, found);
            return m_keys[size_t(found)];
        }
    }
    return std::nullopt;
}

void VelmoAlbumGroupingPolicy::CoverCache::insert(const QByteArray &bytes, const QString &key)
{
    m_keys.push_back(key);
    // Records the position that remember() is about to fill, so this must run before it.
    m_bySample.insert(sample(bytes), qsizetype(m_buffers.size()));
    remember(bytes, qsizetype(m_keys.size()) - 1);
}

void VelmoAlbumGroupingPolicy::CoverCache::remember(const QByteArray &bytes, qsizetype index)
{
    m_byBuffer.insert(bytes.constData(), qsizetype(m_buffers.size()));
    m_buffers.emplace_back(bytes, index);
}

QString VelmoAlbumGroupingPolicy::normalized(const QString &text)
{
    return Text::foldPosix(Text::trimmedWhitespace(text));
}

std::optional<QString> VelmoAlbumGroupingPolicy::coverKey(const std::optional<QByteArray> &bytes, CoverCache &cache)
{
    if (!bytes || bytes->isEmpty())
        return std::nullopt;
    if (auto cached = cache.find(*bytes))
        return cached;
    QString key = sha256HexOfData(*bytes);
    // Reached only after find() has missed, which keeps the strings in the cache distinct.
    cache.insert(*bytes, key);
    return key;
}

std::vector<qsizetype> VelmoAlbumGroupingPolicy::compilationMembers(const std::vector<const Tags *> &tags)
{
    // Releases in order of first appearance, each with its members' positions in `tags`.
    QHash<Release, qsizetype> releaseIndex;
    std::vector<std::vector<qsizetype>> releases;
    for (size_t i = 0; i < tags.size(); ++i) {
        const Tags &track = *tags[i];
        if (!track.cover)
            continue;
        const QString album = normalized(track.album);
        if (album.isEmpty() || album == kUnknownAlbum)
            continue;
        const Release release {album, *track.cover};
        auto it = releaseIndex.constFind(release);
        if (it == releaseIndex.cend()) {
            it = releaseIndex.insert(release, qsizetype(releases.size()));
            releases.emplace_back();
        }
        releases[size_t(*it)].push_back(qsizetype(i));
    }

    std::vector<qsizetype> members;
    for (const std::vector<qsizetype> &release : releases) {
        // Fewer members than positions needed cannot qualify.
        if (release.size() < size_t(kMinimumPositions))
            continue;
        QHash<Position, Song> songs;
        QSet<QString> artists;
        QSet<QString> albumArtists;
        bool rejected = false;
        for (qsizetype member : release) {
            const Tags &track = *tags[size_t(member)];
            Song song {normalized(track.artist), normalized(track.title)};
            // One track without a number, a known artist or a title rules out its whole release.
            if (track.number < 1 || song.artist.isEmpty() || song.artist == kUnknownArtist || song.title.isEmpty()) {
                rejected = true;
                break;
            }
            const Position position {track.disc >= 2 ? track.disc : 1, track.number};
            const auto held = songs.constFind(position);
            // The same song twice at one position is tolerated as a duplicate; two different songs
            // there reject the release.
            if (held != songs.cend() && *held != song) {
                rejected = true;
                break;
            }
            artists.insert(song.artist);
            const QString albumArtist = normalized(track.albumArtist.value_or(QString()));
            // Without an album artist the track artist stands in, so untagged tracks by A, B and A
            // count two album artists, while the same tracks all tagged A count one and fail.
            albumArtists.insert(albumArtist.isEmpty() ? song.artist : albumArtist);
            songs.insert(position, std::move(song));
        }
        // Counts distinct positions, so four members with two of them duplicates at one position
        // still make three.
        if (rejected || songs.size() < kMinimumPositions || artists.size() < kMinimumArtists
            || albumArtists.size() < kMinimumAlbumArtists)
            continue;
        members.insert(members.end(), release.begin(), release.end());
    }
    // Members were appended release by release, and releases can interleave in the input, so
    // sorting restores ascending order.
    std::sort(members.begin(), members.end());
    return members;
}

size_t qHash(const VelmoAlbumGroupingPolicy::Release &release, size_t seed)
{
    // Must cover no field that operator== ignores, or equal releases could hash apart.
    return qHashMulti(seed, release.album, release.cover);
}

size_t qHash(const VelmoAlbumGroupingPolicy::Position &position, size_t seed)
{
    return qHashMulti(seed, position.disc, position.number);
}

size_t qHash(const VelmoAlbumGroupingPolicy::Song &song, size_t seed)
{
    return qHashMulti(seed, song.artist, song.title);
}

} // namespace velmo
