#include "velmo_mac_direct/library/library_track_order.h"

#include "velmo_mac_direct/library/album_derivation.h"

#include <QHash>

#include <algorithm>
#include <optional>
#include <tuple>
#include <utility>

namespace velmo {

namespace {

constexpr QChar kSeparator = QChar(0x1f);
// Up to this many runs the input is merged as it stands; four rounds at most.
constexpr size_t kFewRuns = 16;

// printf's "%0*d": zero-padded to `width` characters, the sign counted.
QString zeroPadded(qint64 value, int width)
{
    if (value >= 0)
        return QString::number(value).rightJustified(width, QLatin1Char('0'));
    return QLatin1Char('-') + QString::number(-value).rightJustified(width - 1, QLatin1Char('0'));
}

QString joined(const QString &albumArtist, const QString &album, const MacTrack &track)
{
    const QString &title = AlbumDerivation::effectiveTitle(track);
    QString text;
    text.reserve(albumArtist.size() + album.size() + title.size() + 12);
    text += albumArtist;
    text += kSeparator;
    text += album;
    text += kSeparator;
    text += zeroPadded(track.descriptor.discNumber, 3);
    text += kSeparator;
    text += zeroPadded(track.descriptor.trackNumber, 4);
    text += kSeparator;
    text += title;
    return text;
}

// Where the ascending runs of `items` begin, plus its end; nothing once
// there are more than `limit` runs.
template<typename Less>
std::optional<std::vector<size_t>> runBounds(const std::vector<qsizetype> &items, Less less, size_t limit)
{
    std::vector<size_t> bounds {0};
    for (size_t k = 1; k < items.size(); ++k) {
        if (!less(items[k - 1], items[k])) {
            if (bounds.size() == limit)
                return std::nullopt;
            bounds.push_back(k);
        }
    }
    bounds.push_back(items.size());
    return bounds;
}

// Merges neighbouring runs until one is left: a stable merge sort that takes
// the runs already in order as they are.
template<typename Less> void mergeRuns(std::vector<qsizetype> &items, std::vector<size_t> bounds, Less less)
{
    std::vector<qsizetype> buffer;
    while (bounds.size() > 2) {
        std::vector<size_t> merged {0};
        for (size_t r = 0; r + 2 < bounds.size(); r += 2) {
            const auto first = items.begin() + qsizetype(bounds[r]);
            const auto middle = items.begin() + qsizetype(bounds[r + 1]);
            const auto last = items.begin() + qsizetype(bounds[r + 2]);
            if (less(*middle, *(middle - 1))) {
                buffer.assign(first, last);
                const auto split = buffer.begin() + (middle - first);
                std::merge(buffer.begin(), split, split, buffer.end(), first, less);
            }
            merged.push_back(bounds[r + 2]);
        }
        if (merged.back() != items.size())
            merged.push_back(items.size());
        bounds = std::move(merged);
    }
}

} // namespace

LibraryTrackOrder::LibraryTrackOrder(const QString &localeName)
    : m_collator(Text::localizedStandardCollator(localeName))
{ }

QString LibraryTrackOrder::sortText(const MacTrack &track)
{
    return joined(AlbumDerivation::effectiveAlbumArtist(track), AlbumDerivation::effectiveAlbum(track), track);
}

std::vector<qsizetype> LibraryTrackOrder::positions(const std::vector<const MacTrack *> &tracks) const
{
    const size_t count = tracks.size();

    // Each distinct (album artist, album) pair of texts once.
    using Pair = std::pair<QString, QString>;
    QHash<Pair, qsizetype> pairIndex;
    std::vector<Pair> pairs;
    std::vector<qsizetype> pairOf(count);
    QString trimmed;
    for (size_t i = 0; i < count; ++i) {
        const MacTrack &track = *tracks[i];
        const QString &albumArtist = AlbumDerivation::effectiveAlbumArtist(track, trimmed);
        const QString &album = AlbumDerivation::effectiveAlbum(track);
        // Mostly the pair of the track before.
        if (i > 0) {
            const Pair &previous = pairs[size_t(pairOf[i - 1])];
            if (albumArtist == previous.first && album == previous.second) {
                pairOf[i] = pairOf[i - 1];
                continue;
            }
        }
        Pair pair {albumArtist, album};
        // Stored plus one: a new entry holds 0.
        qsizetype &index = pairIndex[pair];
        if (index == 0) {
            pairs.push_back(std::move(pair));
            index = qsizetype(pairs.size());
        }
        pairOf[i] = index - 1;
    }

    // The exact comparison. Behind the same album artist and album texts the
    // collation compares what follows them (as ICU itself does past an
    // identical prefix that ends at a separator), and the zero-padded digit
    // runs of non-negative numbers compare as the numbers: only the titles
    // need the collator there. Other pairs compare whole sort texts, built
    // when first needed.
    std::vector<QString> texts(count);
    auto textOf = [&](qsizetype i) -> const QString & {
        QString &text = texts[size_t(i)];
        if (text.isNull()) {
            const Pair &pair = pairs[size_t(pairOf[size_t(i)])];
            text = joined(pair.first, pair.second, *tracks[size_t(i)]);
        }
        return text;
    };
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
        return m_collator.compare(textOf(a), textOf(b));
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
    if (auto bounds = runBounds(order, less, kFewRuns)) {
        mergeRuns(order, std::move(*bounds), less);
        return order;
    }

    // Otherwise a cheap order first: pairs by the collation of "album
    // artist␟album", then disc, track and input position. It already is the
    // exact order except where the collation reads across the parts.
    std::vector<QString> pairTexts;
    pairTexts.reserve(pairs.size());
    for (const Pair &pair : pairs)
        pairTexts.push_back(pair.first + kSeparator + pair.second);
    std::vector<qsizetype> byText(pairs.size());
    for (size_t p = 0; p < pairs.size(); ++p)
        byText[p] = qsizetype(p);
    std::sort(byText.begin(), byText.end(),
        [&](qsizetype a, qsizetype b) { return m_collator.compare(pairTexts[size_t(a)], pairTexts[size_t(b)]) < 0; });
    std::vector<qsizetype> pairRank(pairs.size());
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
    mergeRuns(order, *runBounds(order, less, count + 1), less);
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
