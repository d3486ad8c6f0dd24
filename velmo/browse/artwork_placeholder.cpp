#include "velmo/browse/artwork_placeholder.h"

#include <QTextBoundaryFinder>

#include <cstdint>

namespace velmo {

namespace {

std::uint64_t fnv1a64(const QByteArray &bytes)
{
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char byte : bytes) {
        // The cast keeps bytes above 127 from sign-extending and flipping the hash's upper bits.
        hash ^= static_cast<unsigned char>(byte);
        hash *= 1099511628211ULL;
    }
    return hash;
}

} // namespace

PlaceholderHues placeholderHues(const QString &seed)
{
    const std::uint64_t h = fnv1a64(seed.toUtf8());
    // Unsigned arithmetic wraps modulo 2^64.
    const std::uint64_t h2 = h * 1103515245ULL + 12345ULL;
    // Three decimal digits make the hue: a remainder of 250 gives 0.25, and 1.0 is never reached.
    return {double(h % 1000) / 1000.0, double(h2 % 1000) / 1000.0};
}

QColor placeholderColorA(const QString &seed)
{
    return QColor::fromHsvF(float(placeholderHues(seed).a), 0.52f, 0.68f);
}

QColor placeholderColorB(const QString &seed)
{
    return QColor::fromHsvF(float(placeholderHues(seed).b), 0.66f, 0.30f);
}

QString artworkMonogram(const QString &source)
{
    const QString trimmed = source.trimmed();
    if (trimmed.isEmpty())
        return {};
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, trimmed);
    const qsizetype end = graphemes.toNextBoundary();
    // Upper-casing can lengthen the text: "ß" becomes "SS".
    return trimmed.left(end > 0 ? end : trimmed.size()).toUpper();
}

} // namespace velmo
