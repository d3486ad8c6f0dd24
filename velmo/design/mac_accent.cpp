/*
 * Maps each accent to its stored text, light and dark colour and icon word through one table. Both
 * directions of the text conversion read the same column, so a written name reads back as the same
 * accent.
 */
#include "velmo/design/mac_accent.h"

namespace velmo {

namespace {

struct AccentRow {
    MacAccent accent;
    const char *text;
    QRgb light;
    QRgb dark;
    const char *iconWord;
};

constexpr AccentRow kAccents[] = {
    {MacAccent::peregrine, "peregrine", qRgb(77, 98, 179), qRgb(142, 164, 240), "Blue"},
    {MacAccent::graphite, "graphite", qRgb(85, 90, 102), qRgb(164, 167, 176), "Graphite"},
    {MacAccent::jade, "jade", qRgb(38, 120, 95), qRgb(98, 199, 163), "Jade"},
    {MacAccent::coral, "coral", qRgb(184, 75, 67), qRgb(240, 131, 118), "Coral"},
    {MacAccent::gold, "gold", qRgb(122, 92, 20), qRgb(221, 184, 92), "Gold"},
};

// Indexes by the enum's numeric value without a range check, so the rows must stand in the order
// of MacAccent: jade is 2 and finds the third row.
const AccentRow &row(MacAccent accent)
{
    return kAccents[int(accent)];
}

} // namespace

QString toText(MacAccent accent)
{
    return QString::fromLatin1(row(accent).text);
}

std::optional<MacAccent> accentFromText(const QString &text)
{
    for (const AccentRow &r : kAccents) {
        if (text == QLatin1String(r.text))
            return r.accent;
    }
    return std::nullopt;
}

QColor accentColor(MacAccent accent, ColorScheme scheme)
{
    return QColor(scheme == ColorScheme::dark ? row(accent).dark : row(accent).light);
}

QString themedIconColourWord(MacAccent accent)
{
    return QString::fromLatin1(row(accent).iconWord);
}

} // namespace velmo
