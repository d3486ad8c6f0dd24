/*
 * Derives albums, artist summaries, sort orders and compilation marks from flat lists of tracks.
 * Grouping works on positions: each item gets a group number, PositionGroups packs the positions
 * by group, and records are copied only when a result is built. Albums are grouped by folded album
 * artist and title, artists by exact text in NFC form. The derivations read the marks that
 * inferAutomaticAlbumArtists() sets, so it has to run first for the marks to have an effect.
 */
#include "velmo/library/album_derivation.h"

#include "velmo/library/adaptive_sort.h"
#include "velmo/library/album_grouping_policy.h"
#include "velmo/library/library_track_order.h"
#include "velmo/library/parallel_slices.h"

#include <QHash>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace velmo {

// Stored as the automatic album artist of compilation tracks, so it becomes part of their album
// key and appears as an artist name.
const QString AlbumDerivation::kVariousArtists = QStringLiteral("Various Artists");

namespace {

// Keeps the two halves of a key apart: "ab" with "c" and "a" with "bc" would otherwise give the
// same key. Album ids are made from the key, so changing it changes them.
constexpr QChar kKeySeparator = QChar(0x1f);

// Items grouped by a key: each group's key as first written, and the
// positions of its members in the input, in input order.
class PositionGroups {
public:
    qsizetype groupCount() const { return qsizetype(m_keys.size()); }
    const QString &key(qsizetype group) const { return m_keys[size_t(group)]; }
    // m_start has one entry more than there are groups, so the last group needs no special case.
    // Valid after finish().
    qsizetype size(qsizetype group) const { return m_start[size_t(group) + 1] - m_start[size_t(group)]; }
    // The members of a group, in input order; after finish().
    std::pair<const qsizetype *, const qsizetype *> members(qsizetype group) const
    {
        // A half-open range of pointers into m_members, usable as long as this object lives and is
        // not finished again.
        return {m_members.data() + m_start[size_t(group)], m_members.data() + m_start[size_t(group) + 1]};
    }

    // Numbers run from 0 in the order of the calls. Repeated keys are not detected; callers look
    // the key up in their own map first.
    qsizetype add(const QString &key)
    {
        m_keys.push_back(key);
        return qsizetype(m_keys.size()) - 1;
    }
    // Called once per item in input order: the index in m_groupOf is the item's position.
    void append(qsizetype group) { m_groupOf.push_back(group); }
    void reserve(qsizetype count) { m_groupOf.reserve(size_t(count)); }

    // Collects the members of every group in one array.
    void finish()
    {
        // A counting sort. Counts go one slot to the right, so the running sum turns them into
        // start offsets. Group numbers 0, 1, 0, 2 give counts 0, 2, 1, 1, then starts 0, 2, 3, 4
        // and members 0, 2, 1, 3.
        m_start.assign(m_keys.size() + 1, 0);
        for (qsizetype group : m_groupOf)
            ++m_start[size_t(group) + 1];
        for (size_t g = 1; g < m_start.size(); ++g)
            m_start[g] += m_start[g - 1];
        // The next free slot of each group. A copy, because m_start is still needed to find the
        // groups.
        std::vector<qsizetype> next(m_start.begin(), m_start.end() - 1);
        m_members.resize(m_groupOf.size());
        for (size_t position = 0; position < m_groupOf.size(); ++position)
            m_members[size_t(next[size_t(m_groupOf[position])]++)] = qsizetype(position);
    }

    // Where a group's members would go if they were placed group after group
    // in `order` (positions), each group keeping the order they have there.
    std::vector<qsizetype> placedInOrder(const std::vector<qsizetype> &order) const
    {
        // `order` must hold each position exactly once, or a group would write past its slots.
        // With group numbers 0, 1, 0, 2 and order 3, 2, 1, 0 the result is 2, 0, 1, 3.
        std::vector<qsizetype> next(m_start.begin(), m_start.end() - 1);
        std::vector<qsizetype> placed(m_groupOf.size());
        for (qsizetype position : order)
            placed[size_t(next[size_t(m_groupOf[size_t(position)])]++)] = position;
        return placed;
    }
    // Also the offset of the group's part in what placedInOrder() returns.
    qsizetype start(qsizetype group) const { return m_start[size_t(group)]; }

private:
    std::vector<QString> m_keys;
    // Group number by item position.
    std::vector<qsizetype> m_groupOf;
    // Offset of each group's first member, plus the total at the end.
    std::vector<qsizetype> m_start;
    std::vector<qsizetype> m_members;
};

// Room for the groups of a grouping, guessed from a library of ten-track
// albums, to spare most rehashing of the maps.
qsizetype expectedGroups(qsizetype items)
{
    // 10,000 tracks reserve room for 1,250 groups, a little more than the 1,000 that ten-track
    // albums would give; below 136 tracks the minimum of 16 applies.
    return std::max<qsizetype>(16, items / 8);
}

// Album keys, each text folded once per derivation: a library repeats its
// album artists and albums on every track, and folding through ICU is the
// costly step.
class AlbumKeys {
public:
    AlbumKeys(const QString &localeName, qsizetype expectedTexts) : m_localeName(localeName)
    {
        m_folds.reserve(expectedTexts);
    }

    // Has to build the same text as AlbumDerivation::albumKey(), because artistSummary() compares
    // these keys with those of albums made elsewhere.
    QString of(const QString &albumArtist, const QString &album)
    {
        // Albums of one album artist mostly follow each other.
        if (m_lastArtist.isNull() || albumArtist != m_lastArtist) {
            m_lastArtist = albumArtist;
            m_lastArtistFolded = folded(albumArtist);
        }
        return m_lastArtistFolded + kKeySeparator + folded(album);
    }

private:
    QString folded(const QString &text)
    {
        // operator[] inserts a null string for a new text, which marks it as not folded yet. The
        // reference is used only before the next insertion, which could move the entries.
        QString &folded = m_folds[text];
        if (folded.isNull())
            folded = Text::fold(text, m_localeName);
        return folded;
    }

    QString m_localeName;
    QHash<QString, QString> m_folds;
    QString m_lastArtist;
    QString m_lastArtistFolded;
};

// Groups are numbered by first appearance, and each key is built once per change of artist or
// album rather than once per track.
PositionGroups groupByAlbumKey(const QList<MacTrack> &tracks, const QString &localeName)
{
    AlbumKeys albumKeys(localeName, expectedGroups(tracks.size()));
    QHash<QString, qsizetype> groupOfKey;
    groupOfKey.reserve(expectedGroups(tracks.size()));
    PositionGroups groups;
    groups.reserve(tracks.size());
    QString previousArtist;
    QString previousAlbum;
    // Sends the first track through the key look-up even when its artist and album are empty and
    // so equal the initial strings.
    qsizetype previousGroup = -1;
    QString trimmed;
    for (const MacTrack &track : tracks) {
        // The reference may point into `trimmed`, which the next call can overwrite; that is why
        // previousArtist below is a copy.
        const QString &albumArtist = AlbumDerivation::effectiveAlbumArtist(track, trimmed);
        const QString &album = AlbumDerivation::effectiveAlbum(track);
        // In library order the tracks of an album follow each other.
        if (previousGroup < 0 || albumArtist != previousArtist || album != previousAlbum) {
            // Groups are stored plus one: a new entry holds 0.
            const QString key = albumKeys.of(albumArtist, album);
            qsizetype &group = groupOfKey[key];
            if (group == 0)
                group = groups.add(key) + 1;
            previousGroup = group - 1;
            previousArtist = albumArtist;
            previousAlbum = album;
        }
        // Runs for every track, also when the group is unchanged, since positions are counted by
        // these calls.
        groups.append(previousGroup);
    }
    groups.finish();
    return groups;
}

// Groups by exact text, canonically equivalent spellings being one text.
// `nfcKeys`, when given, receives the NFC form of every group's key.
template<typename T, typename TextOf>
PositionGroups groupByText(const QList<T> &items, TextOf textOf, std::vector<QString> *nfcKeys = nullptr)
{
    // Two maps, so that each distinct spelling is normalised only once. If a composed "é" made
    // group 0, the decomposed spelling misses in groupOfText, finds the stored 1 in groupOfNfc and
    // joins group 0.
    QHash<QString, qsizetype> groupOfText;
    QHash<QString, qsizetype> groupOfNfc;
    groupOfText.reserve(expectedGroups(items.size()));
    groupOfNfc.reserve(expectedGroups(items.size()));
    PositionGroups groups;
    groups.reserve(items.size());
    QString previous;
    qsizetype previousGroup = -1;
    QString storage;
    for (const T &item : items) {
        const QString &text = textOf(item, storage);
        if (previousGroup < 0 || text != previous) {
            // Groups are stored plus one: a new entry holds 0.
            qsizetype &textGroup = groupOfText[text];
            if (textGroup == 0) {
                const QString nfc = Text::nfc(text);
                qsizetype &nfcGroup = groupOfNfc[nfc];
                if (nfcGroup == 0) {
                    nfcGroup = groups.add(text) + 1;
                    // Pushed only together with a new group, so the index in nfcKeys equals the
                    // group number.
                    if (nfcKeys)
                        nfcKeys->push_back(nfc);
                }
                textGroup = nfcGroup;
            }
            previousGroup = textGroup - 1;
            previous = text;
        }
        groups.append(previousGroup);
    }
    groups.finish();
    return groups;
}

// Gives groupByText() its text; the result may point into `storage`, which groupByText() keeps
// alive for the whole loop.
const QString &albumArtistOf(const MacTrack &track, QString &storage)
{
    return AlbumDerivation::effectiveAlbumArtist(track, storage);
}

const QString &artistOf(const MacAlbum &album, QString &)
{
    return album.artist;
}

// Copies the records out, with groups in order of first appearance and members in input order;
// nothing is sorted.
template<typename T> QList<AlbumDerivation::Group<T>> toGroups(const PositionGroups &groups, const QList<T> &items)
{
    QList<AlbumDerivation::Group<T>> result;
    result.reserve(groups.groupCount());
    for (qsizetype g = 0; g < groups.groupCount(); ++g) {
        AlbumDerivation::Group<T> group {groups.key(g), {}};
        group.members.reserve(groups.size(g));
        for (auto [it, end] = groups.members(g); it != end; ++it)
            group.members.append(items.at(*it));
        result.append(std::move(group));
    }
    return result;
}

// Code point order: UTF-16 order except that surrogates (U+D800–U+DFFF, the
// code points above U+FFFF) go after U+E000–U+FFFF.
int compareCodePoints(QStringView a, QStringView b)
{
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype k = 0; k < common; ++k) {
        const char16_t x = a[k].unicode();
        const char16_t y = b[k].unicode();
        if (x == y)
            continue;
        // Swaps the two upper ranges without overlap: 0xE000–0xFFFF moves down to 0xD800–0xF7FF
        // and surrogates move up to 0xF800–0xFFFF. U+1F600 starts with 0xD83D, which becomes
        // 0xF83D and sorts after U+FFFD, which becomes 0xF7FD.
        auto rotated = [](char16_t u) -> int { return u >= 0xe000 ? u - 0x800 : (u >= 0xd800 ? u + 0x2000 : u); };
        return rotated(x) < rotated(y) ? -1 : 1;
    }
    // With a common beginning the shorter text comes first.
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Orders by disc, then track number, then title by code point. Tracks equal in all three are less
// in neither direction, so callers use a stable sort to keep their input order.
bool albumTrackLess(const MacTrack &a, const MacTrack &b)
{
    if (a.descriptor.discNumber != b.descriptor.discNumber)
        return a.descriptor.discNumber < b.descriptor.discNumber;
    if (a.descriptor.trackNumber != b.descriptor.trackNumber)
        return a.descriptor.trackNumber < b.descriptor.trackNumber;
    const QString &titleA = AlbumDerivation::effectiveTitle(a);
    const QString &titleB = AlbumDerivation::effectiveTitle(b);
    // Saves normalising both titles when they are identical.
    if (titleA == titleB)
        return false;
    return compareCodePoints(Text::nfc(titleA), Text::nfc(titleB)) < 0;
}

// Positions 0…count-1 ascending by the collation of their texts; texts that
// collate equal are ordered by `tieLess`. Groups arise in library order,
// which mostly is artist order already, so the sort takes runs as they are.
template<typename TextAt, typename TieLess>
std::vector<qsizetype> collatedOrder(const QString &localeName, qsizetype count, TextAt textAt, TieLess tieLess)
{
    const Text::StandardCollator collator(localeName);
    // The sort keys of all texts lie one after another in this buffer. Offsets are stored instead
    // of pointers because the buffer moves as it grows.
    std::string keys;
    std::vector<size_t> keyAt(static_cast<size_t>(count));
    for (qsizetype i = 0; i < count; ++i) {
        keyAt[size_t(i)] = keys.size();
        collator.appendSortKey(textAt(i), keys);
    }
    std::vector<qsizetype> order(static_cast<size_t>(count));
    for (qsizetype i = 0; i < count; ++i)
        order[size_t(i)] = i;
    AdaptiveSort::sort(order, [&](qsizetype a, qsizetype b) {
        // strcmp() stops at a zero byte, so each key appended above has to end with one.
        const int result = std::strcmp(keys.data() + keyAt[size_t(a)], keys.data() + keyAt[size_t(b)]);
        if (result != 0)
            return result < 0;
        // Falls back to the position when tieLess() decides neither way, since AdaptiveSort needs
        // any two positions told apart: with equal texts, 2 comes before 5 and never the reverse.
        return tieLess(a, b) || (!tieLess(b, a) && a < b);
    });
    return order;
}

// Albums with titles that collate equal are ordered by key, so their order does not depend on the
// input when the keys differ.
std::vector<qsizetype> albumOrderOf(const QList<MacAlbum> &albums, const QString &localeName)
{
    return collatedOrder(
        localeName, albums.size(), [&](qsizetype i) -> const QString & { return albums.at(i).title; },
        [&](qsizetype a, qsizetype b) { return albums.at(a).key < albums.at(b).key; });
}

// Names that collate equal but are written differently are ordered by code point.
template<typename NameAt>
std::vector<qsizetype> artistOrderOf(qsizetype count, NameAt nameAt, const QString &localeName)
{
    return collatedOrder(localeName, count, nameAt,
        [&](qsizetype a, qsizetype b) { return compareCodePoints(nameAt(a), nameAt(b)) < 0; });
}

// The pointers refer to the list's own records and hold only while the list is neither changed nor
// destroyed.
std::vector<const MacTrack *> pointersTo(const QList<MacTrack> &tracks)
{
    std::vector<const MacTrack *> pointers;
    pointers.reserve(size_t(tracks.size()));
    for (const MacTrack &track : tracks)
        pointers.push_back(&track);
    return pointers;
}

} // namespace

// An edit replaces the tag completely: an edited title that is empty is returned as it is, with no
// fallback to the descriptor. Artist and album below follow the same rule. The reference lives as
// long as the track's field.
const QString &AlbumDerivation::effectiveTitle(const MacTrack &track)
{
    return track.metadataOverride ? track.metadataOverride->title : track.descriptor.title;
}

const QString &AlbumDerivation::effectiveArtist(const MacTrack &track)
{
    return track.metadataOverride ? track.metadataOverride->artist : track.descriptor.artist;
}

const QString &AlbumDerivation::effectiveAlbum(const MacTrack &track)
{
    return track.metadataOverride ? track.metadataOverride->album : track.descriptor.album;
}

// Without an edit, the inferred album artist goes before the tag's. The result refers either to
// the track or to `trimmed`, so it must be used or copied before the next call with the same
// buffer.
const QString &AlbumDerivation::effectiveAlbumArtist(const MacTrack &track, QString &trimmed)
{
    if (track.metadataOverride) {
        // A blank edited album artist falls back to the tag's, never to the inferred one.
        if (const auto &edited = track.metadataOverride->albumArtist) {
            if (auto text = trimmedNonEmpty(*edited)) {
                trimmed = std::move(*text);
                return trimmed;
            }
        }
        return track.descriptor.albumArtist;
    }
    return track.automaticAlbumArtist ? *track.automaticAlbumArtist : track.descriptor.albumArtist;
}

QString AlbumDerivation::effectiveAlbumArtist(const MacTrack &track)
{
    QString trimmed;
    // Returned as a copy, so the local buffer may go out of scope.
    return effectiveAlbumArtist(track, trimmed);
}

QString AlbumDerivation::albumKey(const MacTrack &track, const QString &localeName)
{
    return albumKey(effectiveAlbumArtist(track), effectiveAlbum(track), localeName);
}

// The format has to stay equal to AlbumKeys::of(), and both sides of a comparison need the same
// locale, which the folding takes into account.
QString AlbumDerivation::albumKey(const QString &albumArtist, const QString &album, const QString &localeName)
{
    return Text::fold(albumArtist, localeName) + kKeySeparator + Text::fold(album, localeName);
}

QList<AlbumDerivation::Group<MacTrack>> AlbumDerivation::albumGroups(
    const QList<MacTrack> &tracks, const QString &localeName)
{
    return toGroups(groupByAlbumKey(tracks, localeName), tracks);
}

QList<AlbumDerivation::Group<MacTrack>> AlbumDerivation::albumArtistGroups(const QList<MacTrack> &tracks)
{
    return toGroups(groupByText(tracks, albumArtistOf), tracks);
}

QList<AlbumDerivation::Group<MacAlbum>> AlbumDerivation::albumsByArtist(const QList<MacAlbum> &albums)
{
    return toGroups(groupByText(albums, artistOf), albums);
}

QList<MacAlbum> AlbumDerivation::albums(const QList<MacTrack> &tracks, const QString &localeName)
{
    const PositionGroups groups = groupByAlbumKey(tracks, localeName);
    // Albums are made side by side: copying a large library's records into
    // them is most of the work.
    QList<MacAlbum> albums(groups.groupCount());
    // Taken once before the slices start, so they write through a plain pointer and not through
    // the list. Each slice writes only its own elements from `from` up to `to`.
    MacAlbum *const made = albums.data();
    forEachSlice(groups.groupCount(), 256, [&](qsizetype from, qsizetype to) {
        std::vector<qsizetype> members;
        for (qsizetype g = from; g < to; ++g) {
            const auto [begin, end] = groups.members(g);
            members.assign(begin, end);
            // Taken before sorting: the first track in input order also supplied the group's key.
            // After the sort, another track with a different spelling could be in front.
            const MacTrack &first = tracks.at(members.front());
            // Sorts positions rather than records, so each track is copied only once, into its
            // final place.
            std::stable_sort(members.begin(), members.end(),
                [&](qsizetype a, qsizetype b) { return albumTrackLess(tracks.at(a), tracks.at(b)); });
            MacAlbum album {groups.key(g), effectiveAlbum(first), effectiveAlbumArtist(first), {}};
            album.tracks.reserve(qsizetype(members.size()));
            for (qsizetype position : members)
                album.tracks.append(tracks.at(position));
            made[g] = std::move(album);
        }
    });

    QList<MacAlbum> ordered;
    ordered.reserve(albums.size());
    // The order is complete before the loop starts, so moving the albums out cannot disturb the
    // comparisons, and each position occurs once.
    for (qsizetype position : albumOrderOf(albums, localeName))
        ordered.append(std::move(albums[position]));
    return ordered;
}

// Groups tracks and albums by artist separately, then joins the two by NFC name. Each summary
// takes the artist spelling of the tracks, and its albums keep the order of `albums`.
QList<MacArtistSummary> AlbumDerivation::artistSummaries(
    const QList<MacTrack> &tracks, const QList<MacAlbum> &albums, const QString &localeName)
{
    std::vector<QString> artistNfc;
    const PositionGroups artists = groupByText(tracks, albumArtistOf, &artistNfc);
    std::vector<QString> albumArtistNfc;
    const PositionGroups albumArtists = groupByText(albums, artistOf, &albumArtistNfc);
    QHash<QString, qsizetype> albumGroupOfName;
    // Maps an NFC name to its group among the albums, whose numbering is independent of the track
    // groups.
    for (size_t g = 0; g < albumArtistNfc.size(); ++g)
        albumGroupOfName.insert(albumArtistNfc[g], qsizetype(g));

    // An artist's tracks in library track order are its part of the whole
    // library sorted once: the order is stable.
    const std::vector<qsizetype> placed
        = artists.placedInOrder(LibraryTrackOrder(localeName).positions(pointersTo(tracks)));

    QList<MacArtistSummary> summaries;
    summaries.reserve(artists.groupCount());
    const auto nameAt = [&](qsizetype g) -> const QString & { return artists.key(g); };
    for (qsizetype g : artistOrderOf(artists.groupCount(), nameAt, localeName)) {
        MacArtistSummary summary {artists.key(g), {}, {}};
        summary.tracks.reserve(artists.size(g));
        // `placed` uses the same offsets as the groups, so start and size cut out this artist's
        // tracks, already in library order.
        for (qsizetype k = artists.start(g), end = k + artists.size(g); k < end; ++k)
            summary.tracks.append(tracks.at(placed[size_t(k)]));
        const auto albumGroup = albumGroupOfName.constFind(artistNfc[size_t(g)]);
        // An artist whose name heads no album in the list keeps an empty album list.
        if (albumGroup != albumGroupOfName.cend()) {
            summary.albums.reserve(albumArtists.size(*albumGroup));
            for (auto [it, end] = albumArtists.members(*albumGroup); it != end; ++it)
                summary.albums.append(albums.at(*it));
        }
        summaries.append(std::move(summary));
    }
    return summaries;
}

std::optional<MacArtistSummary> AlbumDerivation::artistSummary(
    const QList<MacTrack> &tracks, const QString &name, const QList<MacAlbum> &albums, const QString &localeName)
{
    // The tracks arrive already in library order. The name is kept as passed in, even if the
    // library spells it differently.
    MacArtistSummary summary {name, tracksForAlbumArtist(tracks, name, localeName), {}};
    if (summary.tracks.isEmpty())
        return std::nullopt;
    AlbumKeys albumKeys(localeName, 16);
    // Albums are found by the keys of the artist's tracks rather than by artist name, so one made
    // under another spelling that folds the same is included.
    QSet<QString> keys;
    for (const MacTrack &track : summary.tracks)
        keys.insert(albumKeys.of(effectiveAlbumArtist(track), effectiveAlbum(track)));
    for (const MacAlbum &album : albums) {
        if (keys.contains(album.key))
            summary.albums.append(album);
    }
    return summary;
}

QList<MacTrack> AlbumDerivation::tracksForAlbumArtist(
    const QList<MacTrack> &tracks, const QString &name, const QString &localeName)
{
    // Compares in NFC form, the same rule groupByText() uses, so both find the same tracks for a
    // name.
    const QString wanted = Text::nfc(name);
    QList<MacTrack> matching;
    QString trimmed;
    for (const MacTrack &track : tracks) {
        if (Text::nfc(effectiveAlbumArtist(track, trimmed)) == wanted)
            matching.append(track);
    }
    return LibraryTrackOrder(localeName).sorted(matching);
}

// Gives the names in the order of artistSummaries(), without copying any track or album.
QStringList AlbumDerivation::artistNames(const QList<MacTrack> &tracks, const QString &localeName)
{
    const PositionGroups artists = groupByText(tracks, albumArtistOf);
    const auto nameAt = [&](qsizetype g) -> const QString & { return artists.key(g); };
    QStringList names;
    names.reserve(artists.groupCount());
    for (qsizetype g : artistOrderOf(artists.groupCount(), nameAt, localeName))
        names.append(artists.key(g));
    return names;
}

QList<MacTrack> AlbumDerivation::inferAutomaticAlbumArtists(const QList<MacTrack> &tracks)
{
    using Policy = VelmoAlbumGroupingPolicy;
    Policy::CoverCache covers;
    std::vector<Policy::Tags> candidates;
    // The track position of each candidate. The policy answers with candidate indices: if track 1
    // of four is skipped, the positions are 0, 2, 3 and member 1 is track 2.
    std::vector<qsizetype> positions;
    for (qsizetype i = 0; i < tracks.size(); ++i) {
        const MacTrack &track = tracks.at(i);
        // Edited tracks take no part: the user decided their album artist.
        // Without artwork a track belongs to no release.
        if (track.metadataOverride || !track.artworkData || track.artworkData->isEmpty())
            continue;
        const auto &d = track.descriptor;
        // A stored cover's name is its key: its file is not read for it.
        std::optional<QString> cover = track.artworkData->knownSha256();
        if (!cover)
            cover = Policy::coverKey(track.artworkData->bytes(), covers);
        // Uses the file's own tags, so marks from an earlier run do not influence the grouping.
        candidates.push_back({d.album, d.artist, d.albumArtist, d.title, d.discNumber, d.trackNumber, cover});
        positions.push_back(i);
    }
    // The pointers are collected only once the candidates are complete, since a growing vector
    // moves its elements.
    std::vector<const Policy::Tags *> tags;
    tags.reserve(candidates.size());
    for (const Policy::Tags &candidate : candidates)
        tags.push_back(&candidate);

    // Marks from an earlier run are mostly still there: the list is copied
    // only when a record really changes.
    QList<MacTrack> result = tracks;
    // Marks are only added: a track outside the returned members keeps what it had.
    for (qsizetype member : Policy::compilationMembers(tags)) {
        const qsizetype position = positions[size_t(member)];
        // at() reads without detaching the shared list; the operator[] below makes the copy.
        if (result.at(position).automaticAlbumArtist != kVariousArtists)
            result[position].automaticAlbumArtist = kVariousArtists;
    }
    return result;
}

QList<MacTrack> AlbumDerivation::libraryTrackOrder(const QList<MacTrack> &tracks, const QString &localeName)
{
    return LibraryTrackOrder(localeName).sorted(tracks);
}

QList<MacTrack> AlbumDerivation::albumTrackOrder(const QList<MacTrack> &tracks)
{
    QList<MacTrack> sorted = tracks;
    // Stable, so tracks that albumTrackLess() cannot tell apart stay in their given order.
    std::stable_sort(sorted.begin(), sorted.end(), albumTrackLess);
    return sorted;
}

QList<MacAlbum> AlbumDerivation::albumOrder(const QList<MacAlbum> &albums, const QString &localeName)
{
    QList<MacAlbum> ordered;
    ordered.reserve(albums.size());
    // The albums are copied here, unlike in albums(), because the list belongs to the caller.
    for (qsizetype position : albumOrderOf(albums, localeName))
        ordered.append(albums.at(position));
    return ordered;
}

// Only reorders: repeated names stay in the list, and identical ones keep their relative order.
QStringList AlbumDerivation::artistOrder(const QStringList &names, const QString &localeName)
{
    const auto nameAt = [&](qsizetype i) -> const QString & { return names.at(i); };
    QStringList ordered;
    ordered.reserve(names.size());
    for (qsizetype position : artistOrderOf(names.size(), nameAt, localeName))
        ordered.append(names.at(position));
    return ordered;
}

} // namespace velmo
