#pragma once

#include "velmo/library/artwork_data.h"

#include <QByteArray>
#include <QHash>
#include <QMutex>

#include <functional>
#include <future>
#include <optional>

namespace velmo {

class ByteBudget;

// Whether image bytes may become a track's or an album's cover: not too large
// to keep, decodable, big enough to show, and roughly square.
class ArtworkAcceptance {
public:
    static constexpr qint64 kMaxBytes = 32 * 1024 * 1024;
    static constexpr int kMinSide = 64; // pixels, width and height
    static constexpr double kMinAspectRatio = 0.8; // width over height, both ends included
    static constexpr double kMaxAspectRatio = 1.25;

    ArtworkAcceptance() = delete;

    static bool isUsableArtwork(const QByteArray &bytes);
    // The same bytes when they pass, else nothing.
    static std::optional<QByteArray> usableArtwork(const std::optional<QByteArray> &bytes);
};

// The verdicts on the images one import has tested, by their content: the
// tracks of an album usually carry the same cover, and decoding it once is
// enough. Safe to share between threads.
class ArtworkVerdicts {
public:
    // Writes a cover out of memory; nothing when it cannot.
    using CoverWriter = std::function<std::optional<ArtworkData>(const QByteArray &bytes)>;

    ArtworkVerdicts() = default;
    // The usable covers kept take their bytes from `budget` (which must
    // outlive the verdicts) for as long as the verdicts live, while
    // `reserve` bytes of it stay free for other work; past that they are
    // kept as `write` wrote them, out of memory.
    ArtworkVerdicts(ByteBudget &budget, qint64 reserve, CoverWriter write);

    bool isUsableArtwork(const QByteArray &bytes);
    // The usable bytes: for an image met before, the bytes kept from then
    // when they are kept in memory, so that the records of an album share
    // one copy of their cover.
    std::optional<QByteArray> usableArtwork(const std::optional<QByteArray> &bytes);
    // The usable cover as kept: the bytes in memory, or the cover written out.
    std::optional<ArtworkData> keptArtwork(const std::optional<QByteArray> &bytes);

private:
    struct Verdict {
        bool usable = false;
        ArtworkData kept; // when usable
    };
    Verdict verdict(const QByteArray &bytes);
    ArtworkData keep(const QByteArray &bytes);

    ByteBudget *m_budget = nullptr;
    qint64 m_reserve = 0;
    CoverWriter m_write;
    QMutex m_mutex;
    // SHA-256 of the image → its verdict, given once the first thread that
    // met the image has decoded it.
    QHash<QByteArray, std::shared_future<Verdict>> m_verdicts;
};

} // namespace velmo
