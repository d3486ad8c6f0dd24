/*
 * Picks a day's tracks in an order that looks shuffled but can be repeated. Each track's id is
 * hashed together with a tag and a seed made from the start of the day, and the tracks are ranked
 * by that key. The picks then follow the ranking, passing over tracks by the artist just picked
 * while another artist is left. The single-track functions build their keys from the same helpers,
 * so they agree with the list when given the same seed.
 */
#include "velmo/library/made_for_you_picks.h"

#include "platform/text_folding.h"

#include <QDateTime>
#include <QHash>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

namespace velmo {

namespace {

const QString kTag = QStringLiteral("made-for-you");

quint64 fnv1a64(quint64 hash, QByteArrayView bytes)
{
    for (const char byte : bytes) {
        // The cast matters where char is signed: a byte of 0x80 or more would otherwise be
        // sign-extended and flip the upper bits of the hash too.
        hash ^= quint8(byte);
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

constexpr quint64 kFnvOffsetBasis = 0xcbf29ce484222325ULL;

// The id's 36-character upper-case text, as ASCII bytes (compared in code order).
using IdText = std::array<char, 36>;

IdText idText(const QUuid &id)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    // Shifting the numeric fields gives the most significant byte first on any machine, so the
    // text and the keys don't depend on byte order.
    const std::array<quint8, 16> bytes {quint8(id.data1 >> 24), quint8(id.data1 >> 16), quint8(id.data1 >> 8),
        quint8(id.data1), quint8(id.data2 >> 8), quint8(id.data2), quint8(id.data3 >> 8), quint8(id.data3), id.data4[0],
        id.data4[1], id.data4[2], id.data4[3], id.data4[4], id.data4[5], id.data4[6], id.data4[7]};
    IdText text {};
    size_t at = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text[at++] = '-';
        text[at++] = kDigits[bytes[i] >> 4];
        text[at++] = kDigits[bytes[i] & 0xf];
    }
    return text;
}

quint64 orderKey(const IdText &idText, const QByteArray &suffix)
{
    // The running hash carries on from the id into the suffix, which equals hashing the joined
    // text without building it for each track.
    return fnv1a64(fnv1a64(kFnvOffsetBasis, QByteArrayView(idText.data(), qsizetype(idText.size()))), suffix);
}

// "|tag|seed", what follows the id in the hashed text.
QByteArray keySuffix(const QString &tag, quint64 seed)
{
    return (QLatin1Char('|') + tag + QLatin1Char('|') + QString::number(seed)).toUtf8();
}

// Small, as a large library makes one per track.
struct Candidate {
    // Points into the caller's list, which must outlive the candidate.
    const Track *track;
    quint64 key;
    bool taken = false;

    // Ties, which the keys hardly ever have, go by the id's text.
    bool operator<(const Candidate &other) const
    {
        return key != other.key ? key < other.key : idText(track->id) < idText(other.track->id);
    }
};

} // namespace

Date startOfDay(Date date, const QTimeZone &calendar)
{
    // Rounding down matters before 1970: half a millisecond before the epoch becomes -1 and stays
    // in the earlier day, where truncation would give 0.
    const qint64 milliseconds = qint64(std::floor(date.sinceUnix() * 1000));
    const QDate day = QDateTime::fromMSecsSinceEpoch(milliseconds, calendar).date();
    return Date::fromUnix(double(day.startOfDay(calendar).toMSecsSinceEpoch()) / 1000);
}

quint64 daySeed(Date dayStart)
{
    // Takes the bit pattern, not the number, so the slightest difference in time gives another
    // seed. Pass the result of startOfDay() to keep one seed all day.
    return std::bit_cast<quint64>(dayStart.sinceReference());
}

quint64 seededOrderKey(const QUuid &id, const QString &tag, quint64 seed)
{
    return orderKey(idText(id), keySuffix(tag, seed));
}

bool madeForYouPrecedes(const Track &a, const Track &b, quint64 seed)
{
    const QByteArray suffix = keySuffix(kTag, seed);
    return Candidate {&a, orderKey(idText(a.id), suffix)} < Candidate {&b, orderKey(idText(b.id), suffix)};
}

QList<Track> madeForYouPicks(const QList<Track> &tracks, qint64 limit, Date date, const QTimeZone &calendar)
{
    const qint64 target = std::min<qint64>(limit, tracks.size());
    if (target <= 0)
        return {};
    const QByteArray suffix = keySuffix(kTag, daySeed(startOfDay(date, calendar)));

    // Each key once, before sorting.
    std::vector<Candidate> pool;
    pool.reserve(size_t(tracks.size()));
    for (const Track &track : tracks)
        pool.push_back({&track, orderKey(idText(track.id), suffix)});
    // Only the front of a large pool is put in order at first: the picks
    // rarely look further. The rest is sorted when a pick has to.
    auto sortedEnd = pool.begin() + qsizetype(std::min(pool.size(), size_t(target) * 4 + 64));
    // For 1000 tracks and a target of 25, the first 164 are put in order. From here on the pool
    // must not grow, as iterators into it are kept.
    std::partial_sort(pool.begin(), sortedEnd, pool.end());

    // Artists lower-cased and composed, made when first compared.
    QHash<const Track *, QString> artistKeys;
    const auto artistOf = [&](const Candidate &candidate) {
        auto known = artistKeys.constFind(candidate.track);
        // Composing after lower-casing lets differently encoded spellings of one name match.
        if (known == artistKeys.constEnd())
            known = artistKeys.insert(candidate.track, Text::nfc(candidate.track->artist.toLower()));
        return *known;
    };

    QList<Track> result;
    result.reserve(target);
    std::optional<QString> lastArtist;
    auto firstRemaining = pool.begin();
    while (result.size() < target) {
        // Needs no end check: fewer than `target` tracks are taken so far, and the pool holds at
        // least that many.
        while (firstRemaining->taken)
            ++firstRemaining;
        auto choice = firstRemaining;
        if (lastArtist) {
            const auto isOther
                = [&](const Candidate &candidate) { return !candidate.taken && artistOf(candidate) != *lastArtist; };
            auto other = std::find_if(firstRemaining, sortedEnd, isOther);
            if (other == sortedEnd && sortedEnd != pool.end()) {
                // Happens at most once, as the sorted part then reaches the end. Only untaken
                // candidates move, because picks so far came from the front, and the search
                // resumes where the front ended.
                std::sort(sortedEnd, pool.end());
                other = std::find_if(std::exchange(sortedEnd, pool.end()), pool.end(), isOther);
            }
            // When only the last artist remains, the choice stays the first untaken track. Ranked
            // A1, A2, B1, A3, the picks are A1, B1, A2, A3.
            if (other != pool.end())
                choice = other;
        }
        choice->taken = true;
        lastArtist = artistOf(*choice);
        result.append(*choice->track);
    }
    return result;
}

} // namespace velmo
