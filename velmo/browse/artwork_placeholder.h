#pragma once

#include <QColor>
#include <QString>

namespace velmo {

// The two hues (0 to 1) a seed picks for an artwork placeholder's gradient:
// FNV-1a 64 of the seed's UTF-8 bytes, then one step of the classic LCG.
struct PlaceholderHues {
    double a = 0;
    double b = 0;
};

PlaceholderHues placeholderHues(const QString &seed);
// Hue A at saturation 0.52, brightness 0.68; hue B at 0.66, 0.30.
QColor placeholderColorA(const QString &seed);
QColor placeholderColorB(const QString &seed);

// The placeholder's monogram: the first grapheme cluster of the trimmed
// source, upper-cased; empty when nothing is left.
QString artworkMonogram(const QString &source);

} // namespace velmo
