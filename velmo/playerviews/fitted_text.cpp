/*
 * Fits text by trying ever stronger measures: full size, the least scale to learn whether
 * shrinking helps at all, a bisection between the two, and last a layout that may break inside
 * words, with its end elided. Each attempt is a fresh pass through `wrap`, which reports the
 * lines, their starts in the text and whether anything overflowed.
 */
#include "velmo/playerviews/fitted_text.h"

#include <QFontMetricsF>
#include <QTextLayout>

namespace velmo {

namespace {

// The font must be sized in points; Qt reports a point size of -1 for one sized in pixels.
QFont scaled(const QFont &font, double scale)
{
    QFont result = font;
    result.setPointSizeF(font.pointSizeF() * scale);
    return result;
}

struct Wrapped {
    QStringList lines;
    // Offsets into the unwrapped text, from which `fit` recovers all that follows a line.
    QList<int> starts;
    bool overflows = false; // a line wider than the width, or more lines than allowed
};

Wrapped wrap(const QString &text, const QFont &font, int maximumLines, double width, QTextOption::WrapMode mode,
    QPaintDevice *device)
{
    Wrapped result;
    QTextLayout layout(text, font, device);
    QTextOption option;
    option.setWrapMode(mode);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // One line beyond the limit is created only to learn that text is left; it is not
        // recorded.
        if (result.lines.size() == maximumLines) {
            result.overflows = true;
            break;
        }
        line.setLineWidth(width);
        // A little slack for rounding in the shaper's advances.
        if (line.naturalTextWidth() > width + 0.01)
            result.overflows = true;
        result.starts << line.textStart();
        result.lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    // Keeps both lists non-empty, as `starts.constLast()` in `fit` needs an element.
    if (result.lines.isEmpty()) {
        result.lines << QString();
        result.starts << 0;
    }
    return result;
}

} // namespace

FittedText FittedText::fit(
    const QString &text, const QFont &font, double minimumScale, int maximumLines, double width, QPaintDevice *device)
{
    const auto result = [&](double scale, const QStringList &lines, bool truncated) {
        FittedText fitted;
        fitted.font = scaled(font, scale);
        fitted.lines = lines;
        fitted.lineHeight = QFontMetricsF(fitted.font, device).lineSpacing();
        fitted.scale = scale;
        fitted.truncated = truncated;
        return fitted;
    };
    const auto wrapped = [&](double scale, QTextOption::WrapMode mode) {
        return wrap(text, scaled(font, scale), maximumLines, width, mode, device);
    };

    Wrapped full = wrapped(1, QTextOption::WordWrap);
    if (!full.overflows)
        return result(1, full.lines, false);
    Wrapped least = wrapped(minimumScale, QTextOption::WordWrap);
    if (!least.overflows) {
        // The largest size that fits, to a hundredth of a point or so.
        double low = minimumScale;
        double high = 1;
        QStringList best = least.lines;
        // `low` always fits and `high` never does, and `best` holds the lines made at `low`. From
        // 0.5 to 1 this takes nine halvings, as 0.5 / 512 is just under 0.001.
        while (high - low > 0.001) {
            const double middle = (low + high) / 2;
            Wrapped attempt = wrapped(middle, QTextOption::WordWrap);
            if (attempt.overflows) {
                high = middle;
            } else {
                low = middle;
                best = attempt.lines;
            }
        }
        return result(low, best, false);
    }

    // Too long even at the least size: the last line takes the rest, cut.
    const QFont smallest = scaled(font, minimumScale);
    // A single word wider than the line defeats word wrapping; broken up, the text may still fit
    // whole.
    Wrapped lines = wrapped(minimumScale, QTextOption::WrapAtWordBoundaryOrAnywhere);
    if (!lines.overflows)
        return result(minimumScale, lines.lines, false);
    QStringList kept = lines.lines.mid(0, maximumLines - 1);
    // The last line is cut from the text itself, not from its wrapped piece, so the elision covers
    // everything left. With one line allowed, `kept` is empty and the rest starts at 0.
    const int restStart = lines.starts.value(maximumLines - 1, lines.starts.constLast());
    const QString rest = text.mid(restStart).trimmed();
    kept << QFontMetricsF(smallest, device).elidedText(rest, Qt::ElideRight, width);
    return result(minimumScale, kept, true);
}

} // namespace velmo
