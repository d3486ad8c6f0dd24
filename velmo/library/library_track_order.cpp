#include "velmo/library/library_track_order.h"

#include "velmo/library/adaptive_sort.h"
#include "velmo/library/album_derivation.h"

#include <QHash>

#include <algorithm>
#include <cstring>
#include <optional>
#include <tuple>
#include <utility>

namespace velmo {

namespace {

constexpr QChar kSeparator = QChar(0x1f);
// Up to this many runs the input is merged as it stands; four rounds at most.
constexpr size_t kFewRuns = 16;

// Writes `value` as printf's "%0*d" does (zero-padded to `width`
// characters, the sign counted) at `out`; gives the end.
QChar *writeZeroPadded(QChar *out, qint64 value, int width)
{
    char digits[24];
    int count = 0;
    quint64 magnitude = value < 0 ? 0 - quint64(value) : quint64(value);
    do {
        digits[count++] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) {
        *out++ = QLatin1Char('-');
        --width;
    }
    for (int pad = width - count; pad > 0; --pad)
        *out++ = QLatin1Char('0');
    while (count > 0)
        *out++ = QLatin1Char(digits[--count]);
    return out;
}

QChar *writeText(QChar *out, const QString &text)
{
    std::copy(text.cbegin(), text.cend(), out);
    return out + text.size();
}

// Writes the sort text into `text`, whose capacity is kept from call to call.
void writeSortText(QString &text, const MacTrack &track)
{
    QString trimmed;
    const QString &albumArtist = AlbumDerivation::effectiveAlbumArtist(track, trimmed);
    const QString &album = AlbumDerivation::effectiveAlbum(track);
    const QString &title = AlbumDerivation::effectiveTitle(track);
    // Four separators and at most 20 characters per number.
    text.resize(albumArtist.size() + album.size() + title.size() + 44);
    QChar *out = text.data();
    out = writeText(out, albumArtist);
    *out++ = kSeparator;
    out = writeText(out, album);
    *out++ = kSeparator;
    out = writeZeroPadded(out, track.descriptor.discNumber, 3);
    *out++ = kSeparator;
    out = writeZeroPadded(out, track.descriptor.trackNumber, 4);
    *out++ = kSeparator;
    out = writeText(out, title);
    text.truncate(out - text.constData());
}

} // namespace

LibraryTrackOrder::LibraryTrackOrder(const QString &localeName) : m_collator(localeName)
{ }

QString LibraryTrackOrder::sortText(const MacTrack &track)
{
    QString text;
    writeSortText(text, track);
    return text;
}

std::vector<qsizetype> LibraryTrackOrder::positions(const std::vector<const MacTrack *> &tracks) const
{
    const size_t count = tracks.size();

    // The (album artist, album) pair of every track, a new one wherever it
    // differs from the track before's. Equal pairs elsewhere only cost a
    // comparison of whole texts until they are merged (see below).
    using Pair = std::pair<QString, QString>;
    std::vector<Pair> pairs;
    std::vector<qsizetype> pairOf(count);
    QString trimmed;
    for (size_t i = 0; i < count; ++i) {
        const MacTrack &track = *tracks[i];
        const QString &albumArtist = AlbumDerivation::effectiveAlbumArtist(track, trimmed);
        const QString &album = AlbumDerivation::effectiveAlbum(track);
        if (pairs.empty() || albumArtist != pairs.back().first || album != pairs.back().second)
            pairs.emplace_back(albumArtist, album);
        pairOf[i] = qsizetype(pairs.size()) - 1;
    }

    // The exact comparison. Behind the same album artist and album texts the
    // collation compares what follows them (as ICU itself does past an
    // identical prefix that ends at a separator), and the zero-padded digit
    // runs of non-negative numbers compare as the numbers: only the titles
    // need the collator there. Other pairs compare whole sort texts, written
    // into two buffers for each comparison.
    QString textA;
    QString textB;
    auto compare = [&](qsizetype a, qsizetype b) {
        const auto &x = tracks[size_t(a)]->descriptor;
        const auto &y = tracks[size_t(b)]->descriptor;
        if (pairOf[size_t(a)] == pairOf[size_t(b)] && x.discNumber >= 0 && y.discNumber >= 0 && x.trackNumber >= 0
            && y.trackNumber >= 0) {
            if (x.discNumber != y.discNumber)
                return x.discNumber < y.discNumber ? -1 : 1;
            if (x.trackNumber != y.trackNumber)
                return x.trackNumber < y.trackNumber ? -1 : 1;
            return m_collator.compare(AlbumDerivation::effectiveTitle(*tracks[size_t(a)]),
                AlbumDerivation::effectiveTitle(*tracks[size_t(b)]));
        }
        writeSortText(textA, *tracks[size_t(a)]);
        writeSortText(textB, *tracks[size_t(b)]);
        return m_collator.compare(textA, textB);
    };
    // The input position keeps the sort stable.
    auto less = [&](qsizetype a, qsizetype b) {
        const int result = compare(a, b);
        return result != 0 ? result < 0 : a < b;
    };

    // The library keeps its tracks in this order: mostly there is nothing to do.
    std::vector<qsizetype> order(count);
    for (size_t i = 0; i < count; ++i)
        order[i] = qsizetype(i);
    if (auto bounds = AdaptiveSort::runBounds(order, less, kFewRuns)) {
        AdaptiveSort::mergeRuns(order, std::move(*bounds), less);
        return order;
    }

    // Otherwise a cheap order first: pairs by the collation of "album
    // artist␟album", then disc, track and input position. It already is the
    // exact order except where the collation reads across the parts. Equal
    // pairs become one, so that the comparison above finds them.
    QHash<Pair, qsizetype> distinct;
    std::vector<qsizetype> distinctOf(pairs.size());
    std::vector<QString> pairTexts;
    for (size_t p = 0; p < pairs.size(); ++p) {
        // Stored plus one: a new entry holds 0.
        qsizetype &index = distinct[pairs[p]];
        if (index == 0) {
            pairTexts.push_back(pairs[p].first + kSeparator + pairs[p].second);
            index = qsizetype(pairTexts.size());
        }
        distinctOf[p] = index - 1;
    }
    for (qsizetype &pair : pairOf)
        pair = distinctOf[size_t(pair)];
    std::string keys;
    std::vector<size_t> keyAt;
    keyAt.reserve(pairTexts.size());
    for (const QString &text : pairTexts) {
        keyAt.push_back(keys.size());
        m_collator.appendSortKey(text, keys);
    }
    std::vector<qsizetype> byText(pairTexts.size());
    for (size_t p = 0; p < byText.size(); ++p)
        byText[p] = qsizetype(p);
    std::sort(byText.begin(), byText.end(), [&](qsizetype a, qsizetype b) {
        return std::strcmp(keys.data() + keyAt[size_t(a)], keys.data() + keyAt[size_t(b)]) < 0;
    });
    std::vector<qsizetype> pairRank(pairTexts.size());
    for (size_t r = 0; r < byText.size(); ++r)
        pairRank[size_t(byText[r])] = qsizetype(r);

    struct Entry {
        qsizetype pairRank;
        qint64 disc;
        qint64 number;
        qsizetype position;
    };
    std::vector<Entry> entries;
    entries.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const auto &d = tracks[i]->descriptor;
        entries.push_back({pairRank[size_t(pairOf[i])], d.discNumber, d.trackNumber, qsizetype(i)});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        return std::tie(a.pairRank, a.disc, a.number, a.position) < std::tie(b.pairRank, b.disc, b.number, b.position);
    });
    for (size_t i = 0; i < count; ++i)
        order[i] = entries[i].position;
    AdaptiveSort::sort(order, less);
    return order;
}

QList<MacTrack> LibraryTrackOrder::sorted(const QList<MacTrack> &tracks) const
{
    std::vector<const MacTrack *> pointers;
    pointers.reserve(size_t(tracks.size()));
    for (const MacTrack &track : tracks)
        pointers.push_back(&track);
    QList<MacTrack> result;
    result.reserve(tracks.size());
    for (qsizetype position : positions(pointers))
        result.append(tracks.at(position));
    return result;
}

} // namespace velmo
