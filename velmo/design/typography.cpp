/*
 * Holds the table of text styles and builds fonts and label colours from it and the colour scheme.
 * Name lookup, the list of styles and the fonts all read the same table, so a size or weight is
 * changed in one place.
 */
#include "velmo/design/typography.h"

#include <QFontMetricsF>

namespace velmo {

namespace {

// Rows must keep the order of TextStyle's enumerators, because textStyleSpec() uses the value as
// the index: headline is 4 and picks the bold 13 row.
constexpr TextStyleSpec kStyles[] = {
    {TextStyle::largeTitle, "largeTitle", 26, QFont::Normal},
    {TextStyle::title, "title", 22, QFont::Normal},
    {TextStyle::title2, "title2", 17, QFont::Normal},
    {TextStyle::title3, "title3", 15, QFont::Normal},
    {TextStyle::headline, "headline", 13, QFont::Bold},
    {TextStyle::body, "body", 13, QFont::Normal},
    {TextStyle::callout, "callout", 12, QFont::Normal},
    {TextStyle::subheadline, "subheadline", 11, QFont::Normal},
    {TextStyle::footnote, "footnote", 10, QFont::Normal},
    {TextStyle::caption, "caption", 10, QFont::Normal},
    {TextStyle::caption2, "caption2", 10, QFont::Medium},
};

} // namespace

const TextStyleSpec &textStyleSpec(TextStyle style)
{
    return kStyles[int(style)];
}

std::optional<TextStyle> textStyleFromName(const QString &name)
{
    for (const TextStyleSpec &spec : kStyles) {
        if (name == QLatin1String(spec.name))
            return spec.style;
    }
    return std::nullopt;
}

QList<TextStyle> allTextStyles()
{
    QList<TextStyle> styles;
    for (const TextStyleSpec &spec : kStyles)
        styles.append(spec.style);
    return styles;
}

QFont textStyleFont(TextStyle style, const QString &family)
{
    const TextStyleSpec &spec = textStyleSpec(style);
    QFont font(family);
    // Set in pixels, so the screen's logical DPI does not scale the text.
    font.setPixelSize(spec.pointSize);
    font.setWeight(spec.weight);
    return font;
}

TextColours textColours(ColorScheme scheme)
{
    if (scheme == ColorScheme::dark)
        return {QColor(255, 255, 255, 217), QColor(255, 255, 255, 150), QColor(255, 255, 255, 115)};
    // Black or white at falling alpha lets the surface show through: 217 of 255 is about 85 %.
    // Tertiary text is fainter here, 66 against 115 in dark.
    return {QColor(0, 0, 0, 217), QColor(0, 0, 0, 150), QColor(0, 0, 0, 66)};
}

QString tabularDigitsFamily(const QString &preferred)
{
    QFont font(preferred);
    font.setPixelSize(40);
    const QFontMetricsF metrics(font);
    const qreal zero = metrics.horizontalAdvance(QLatin1Char('0'));
    for (char digit = '1'; digit <= '9'; ++digit) {
        // One digit whose advance differs from that of zero is enough to reject the family.
        if (!qFuzzyCompare(metrics.horizontalAdvance(QLatin1Char(digit)), zero))
            return QStringLiteral("DejaVu Sans");
    }
    return preferred;
}

} // namespace velmo
