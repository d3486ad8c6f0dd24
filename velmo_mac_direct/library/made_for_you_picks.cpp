/*
 * Chooses a day's list of tracks that looks random but comes out the same for the same library,
 * day and time zone. The start of the day becomes a seed, each track's id is hashed together with
 * a tag and that seed, and the hashes give the order. The picks are then taken from the front of
 * that order, passing over a track whose artist was just picked while another artist is left. No
 * state is kept between calls.
 */
#include "velmo_mac_direct/library/made_for_you_picks.h"

#include "platform/text_folding.h"

#include <QDateTime>

#include <algorithm>
#include <bit>
#include <cmath>
#include <optional>
#include <vector>

namespace velmo {

namespace {

const QString kTag = QStringLiteral("made-for-you");

// Takes the running hash as an argument, so that hashing two pieces in turn equals hashing them
// joined.
quint64 fnv1a64(quint64 hash, QByteArrayView bytes)
{
    for (const char byte : bytes) {
        // The cast keeps a negative char from being sign-extended over the upper bits.
        hash ^= quint8(byte);
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

constexpr quint64 kFnvOffsetBasis = 0xcbf29ce484222325ULL;

// The id's 36-character upper-case text, as ASCII bytes (compared in code order).
QByteArray idText(const QUuid &id)
{
    return id.toByteArray(QUuid::WithoutBraces).toUpper();
}

quint64 orderKey(const QByteArray &idText, const QByteArray &suffix)
{
    return fnv1a64(fnv1a64(kFnvOffsetBasis, idText), suffix);
}

// "|tag|seed", what follows the id in the hashed text.
QByteArray keySuffix(const QString &tag, quint64 seed)
{
    return (QLatin1Char('|') + tag + QLatin1Char('|') + QString::number(seed)).toUtf8();
}

// A track with its sort key worked out in advance; it points into the caller's list, which must
// outlive it.
struct Candidate {
    Candidate(const Track *track, quint64 key, QByteArray idText)
        : track(track), key(key), idText(std::move(idText)) { }

    const Track *track;
    quint64 key;
    QByteArray idText;
    bool taken = false;
    // Lower-cased and composed, made when first compared.
    mutable std::optional<QString> artistKey;

    const QString &artist() const
    {
        if (!artistKey)
            artistKey = Text::nfc(track->artist.toLower());
        return *artistKey;
    }
    // The id decides between equal keys, so the order does not depend on the input order unless
    // two ids are equal too.
    bool operator<(const Candidate &other) const { return key != other.key ? key < other.key : idText < other.idText; }
};

} // namespace

Date startOfDay(Date date, const QTimeZone &calendar)
{
    // Rounds down, also before 1970: -0.5 ms becomes -1 ms, which is still the day before.
    const qint64 milliseconds = qint64(std::floor(date.sinceUnix() * 1000));
    const QDate day = QDateTime::fromMSecsSinceEpoch(milliseconds, calendar).date();
    return Date::fromUnix(double(day.startOfDay(calendar).toMSecsSinceEpoch()) / 1000);
}

quint64 daySeed(Date dayStart)
{
    // Uses the bits of the number, not its value: any other instant of the day would give another
    // seed, so pass the result of `startOfDay`.
    return std::bit_cast<quint64>(dayStart.sinceReference());
}

quint64 seededOrderKey(const QUuid &id, const QString &tag, quint64 seed)
{
    return orderKey(idText(id), keySuffix(tag, seed));
}

// Builds the same keys as `madeForYouPicks`, so both agree on the order before artists are spread.
bool madeForYouPrecedes(const Track &a, const Track &b, quint64 seed)
{
    const QByteArray suffix = keySuffix(kTag, seed);
    const QByteArray idA = idText(a.id);
    const QByteArray idB = idText(b.id);
    return Candidate(&a, orderKey(idA, suffix), idA) < Candidate(&b, orderKey(idB, suffix), idB);
}

QList<Track> madeForYouPicks(const QList<Track> &tracks, qint64 limit, Date date, const QTimeZone &calendar)
{
    const qint64 target = std::min<qint64>(limit, tracks.size());
    if (target <= 0)
        return {};
    const QByteArray suffix = keySuffix(kTag, daySeed(startOfDay(date, calendar)));

    // Each key once, before sorting.
    std::vector<Candidate> pool;
    // The pool no longer changes size once filled, and `lastArtist` relies on that: it points into
    // an element.
    pool.reserve(size_t(tracks.size()));
    for (const Track &track : tracks) {
        QByteArray id = idText(track.id);
        const quint64 key = orderKey(id, suffix);
        pool.emplace_back(&track, key, std::move(id));
    }
    std::sort(pool.begin(), pool.end());

    QList<Track> result;
    result.reserve(target);
    const QString *lastArtist = nullptr;
    auto firstRemaining = pool.begin();
    while (result.size() < target) {
        // Stays inside the pool: fewer than `target` are taken, and `target` is at most the pool's
        // size.
        while (firstRemaining->taken)
            ++firstRemaining;
        // The first track left is the fallback when only the last artist remains. Sorted as A1,
        // A2, B1, the picks are A1, B1, A2.
        auto choice = firstRemaining;
        if (lastArtist) {
            const auto other = std::find_if(firstRemaining, pool.end(),
                [&](const Candidate &candidate) { return !candidate.taken && candidate.artist() != *lastArtist; });
            if (other != pool.end())
                choice = other;
        }
        choice->taken = true;
        lastArtist = &choice->artist();
        result.append(*choice->track);
    }
    return result;
}

} // namespace velmo
