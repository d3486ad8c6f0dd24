/*
 * Shuffles by drawing, for each position in turn, one of the elements not yet placed. The draws
 * are unbiased, and the word source is a parameter, so a fixed sequence repeats an order.
 */
#include "velmo/playback/uniform_shuffle.h"

#include <QRandomGenerator>

#include <utility>

namespace velmo {

RandomWords systemRandomWords()
{
    return [] { return QRandomGenerator::system()->generate64(); };
}

quint64 uniformBelow(quint64 bound, const RandomWords &random)
{
    using Wide = unsigned __int128;
    Wide product = Wide(random()) * bound;
    if (quint64(product) < bound) {
        // 2^64 mod bound: the low halves below it would favour small results.
        const quint64 threshold = (0 - bound) % bound;
        while (quint64(product) < threshold)
            product = Wide(random()) * bound;
    }
    return quint64(product >> 64);
}

QList<MacTrack> uniformShuffle(QList<MacTrack> tracks, const RandomWords &random)
{
    const qsizetype count = tracks.size();
    for (qsizetype k = 0; k + 1 < count; ++k) {
        // The range includes k itself; without it no element could keep its place.
        const qsizetype other = k + qsizetype(uniformBelow(quint64(count - k), random));
        if (other != k)
            std::swap(tracks[k], tracks[other]);
    }
    return tracks;
}

QList<MacTrack> uniformShuffle(QList<MacTrack> tracks)
{
    return uniformShuffle(std::move(tracks), systemRandomWords());
}

} // namespace velmo
