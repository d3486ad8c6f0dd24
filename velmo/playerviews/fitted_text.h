#pragma once

#include <QFont>
#include <QStringList>

class QPaintDevice;

namespace velmo {

// A text set in at most a number of lines of a width: at its font's size
// when it fits, else at the largest size down to a least scale at which it
// fits, else at that least scale with its last line ending in "…".
struct FittedText {
    QFont font;
    QStringList lines;
    double lineHeight = 0;
    double scale = 1; // of the font's size
    bool truncated = false;

    double height() const { return lines.size() * lineHeight; }

    // `device` gives the resolution the text is measured and drawn at.
    static FittedText fit(const QString &text, const QFont &font, double minimumScale, int maximumLines, double width,
        QPaintDevice *device);
};

} // namespace velmo
