#pragma once

#include "velmo/design/mac_appearance.h"

#include <QColor>
#include <QFont>
#include <QString>

#include <optional>

namespace velmo {

// The text styles the views name, with the desktop platform's sizes and
// weights. Sizes are in points, which are the windows' pixels.
enum class TextStyle {
    largeTitle,
    title,
    title2,
    title3,
    headline,
    body,
    callout,
    subheadline,
    footnote,
    caption,
    caption2
};

struct TextStyleSpec {
    TextStyle style;
    const char *name; // "largeTitle" … "caption2"
    int pointSize;
    QFont::Weight weight;
};

const TextStyleSpec &textStyleSpec(TextStyle style);
// By its name ("title3"); nothing for any other text.
std::optional<TextStyle> textStyleFromName(const QString &name);
// Every style, largest first.
QList<TextStyle> allTextStyles();
QFont textStyleFont(TextStyle style, const QString &family);

// Label colours: primary, secondary and tertiary text.
struct TextColours {
    QColor primary;
    QColor secondary;
    QColor tertiary;
};
TextColours textColours(ColorScheme scheme);

// The family that draws digits of one width, for figures that must not
// dance as they change: `preferred` when its digits all have one advance,
// else DejaVu Sans (Qt 6.4 cannot ask a font for its tabular figures).
QString tabularDigitsFamily(const QString &preferred);

} // namespace velmo
