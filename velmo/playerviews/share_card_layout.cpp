/*
 * Computes the rectangles of a share card from the measured sizes of its texts. All fixed heights
 * are added up first, shareGaps divides what remains of the canvas among three gaps, and a running
 * y then places the parts from top to bottom. Each fixed height and spacing counted in the sum
 * must also be stepped over by y, except the space below the footer, or the card no longer fills
 * its canvas.
 */
#include "velmo/playerviews/share_card_layout.h"

#include <algorithm>

namespace velmo {

namespace {

constexpr double kEqualizerSpaceAbove = 44;
constexpr double kEqualizerHeight = 50;
constexpr double kBarWidth = 11;
constexpr double kBarSpacing = 9;
constexpr double kFullBarHeight = 48;
constexpr double kTextSpacing = 17;
constexpr double kTimeLineSpaceAbove = 12;
constexpr double kFooterSpaceBelow = 118;

// Shares `rest` among the gaps: equally, except where a share would fall
// below a gap's minimum.
std::array<double, 3> shareGaps(double rest)
{
    const std::array<double, 3> &minimums = ShareCardLayout::kMinimumGaps;
    std::array<bool, 3> fixed {};
    std::array<double, 3> gaps = minimums;
    // Holding one gap at its minimum leaves less for the others, which may push another below its
    // own, so the shares are worked out again until none changes. A rest of 240 gives 80 each, so
    // 134 is fixed; the other two would get 53, so 78 is fixed; the last gets 28.
    for (;;) {
        double open = rest;
        int openCount = 0;
        for (size_t i = 0; i < gaps.size(); ++i) {
            if (fixed[i])
                open -= minimums[i];
            else
                ++openCount;
        }
        // Reached when the minimums alone exceed the rest; their sum is then larger than `rest`
        // and the card overflows.
        if (openCount == 0)
            return gaps;
        const double share = open / openCount;
        bool changed = false;
        for (size_t i = 0; i < gaps.size(); ++i) {
            if (!fixed[i] && minimums[i] > share) {
                fixed[i] = true;
                changed = true;
            }
        }
        if (changed)
            continue;
        for (size_t i = 0; i < gaps.size(); ++i)
            gaps[i] = fixed[i] ? minimums[i] : share;
        return gaps;
    }
}

QRectF centred(double y, double width, double height)
{
    return {(ShareCardLayout::kWidth - width) / 2, y, width, height};
}

} // namespace

ShareCardLayout layOutShareCard(const ShareCardMeasures &m)
{
    double textBlock = m.titleHeight + kTextSpacing + m.artistHeight + kTextSpacing + m.badge.height();
    if (m.timeLineHeight)
        textBlock += kTextSpacing + kTimeLineSpaceAbove + *m.timeLineHeight;
    const double fixedHeight = ShareCardLayout::kArtworkSide + kEqualizerSpaceAbove + kEqualizerHeight + textBlock
        + m.footer.height() + kFooterSpaceBelow;

    ShareCardLayout layout;
    layout.gaps = shareGaps(ShareCardLayout::kHeight - fixedHeight);
    const double total = fixedHeight + layout.gaps[0] + layout.gaps[1] + layout.gaps[2];
    // Zero when the content fits. A total of 2000 starts it at -40, so 40 are lost at each edge.
    double y = std::min(0.0, (ShareCardLayout::kHeight - total) / 2) + layout.gaps[0];

    const double side = ShareCardLayout::kArtworkSide;
    layout.artwork = centred(y, side, side);
    y += side + kEqualizerSpaceAbove;

    const qsizetype bars = m.equalizerHeights.size();
    // Five bars take 5 × 11 + 4 × 9 = 91. Without the check, no bars would give a width of -9.
    const double rowWidth = bars > 0 ? bars * kBarWidth + (bars - 1) * kBarSpacing : 0;
    layout.equalizer = centred(y, rowWidth, kEqualizerHeight);
    for (qsizetype i = 0; i < bars; ++i) {
        // A negative fraction becomes a flat bar. A fraction of 0.5 gives 24, starting 13 below
        // the top of the row.
        const double height = std::max(0.0, m.equalizerHeights[i] * kFullBarHeight);
        layout.bars << QRectF(layout.equalizer.x() + i * (kBarWidth + kBarSpacing), y + (kEqualizerHeight - height) / 2,
            kBarWidth, height);
    }
    y += kEqualizerHeight + layout.gaps[1];

    const double width = ShareCardLayout::kTextWidth;
    layout.title = centred(y, width, m.titleHeight);
    y += m.titleHeight + kTextSpacing;
    layout.artist = centred(y, width, m.artistHeight);
    y += m.artistHeight + kTextSpacing;
    layout.badge = centred(y, m.badge.width(), m.badge.height());
    y += m.badge.height();
    if (m.timeLineHeight) {
        y += kTextSpacing + kTimeLineSpaceAbove;
        layout.timeLine = centred(y, width, *m.timeLineHeight);
        y += *m.timeLineHeight;
    }
    y += layout.gaps[2];
    layout.footer = centred(y, m.footer.width(), m.footer.height());
    return layout;
}

} // namespace velmo
