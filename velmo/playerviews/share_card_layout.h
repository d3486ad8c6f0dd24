#pragma once

#include <QList>
#include <QRectF>
#include <QSizeF>

#include <array>
#include <optional>

namespace velmo {

// The sizes of what a share card draws that depend on its texts; every
// other measure is fixed.
struct ShareCardMeasures {
    double titleHeight = 0;
    double artistHeight = 0;
    QSizeF badge; // the capsule, padding included
    // None: the card has no time line.
    std::optional<double> timeLineHeight;
    QSizeF footer;
    // Each bar's height as a fraction of the full 48.
    QList<double> equalizerHeights;
};

// Where everything of a share card lies on its 1080 × 1920 canvas. Text
// rectangles span the text column (912 wide); their lines are centred in it.
struct ShareCardLayout {
    static constexpr double kWidth = 1080;
    static constexpr double kHeight = 1920;
    static constexpr double kArtworkSide = 690;
    static constexpr double kTextWidth = 912;
    // The three flexible gaps: above the artwork, above the text, above the
    // footer, and the least each keeps.
    static constexpr std::array<double, 3> kMinimumGaps {134, 78, 0};

    std::array<double, 3> gaps {};
    QRectF artwork;
    QRectF equalizer; // the row: its bars' width, 50 high
    QList<QRectF> bars; // centred on the row's middle line
    QRectF title;
    QRectF artist;
    QRectF badge;
    QRectF timeLine; // empty without a time line
    QRectF footer;
};

// Lays the card out: the gaps share what the other parts leave evenly; a gap
// whose share would be below its minimum keeps the minimum and the others
// share the rest. Content taller than the canvas overflows it evenly at both
// edges.
ShareCardLayout layOutShareCard(const ShareCardMeasures &measures);

} // namespace velmo
