/*
 * Formats a byte count by dividing by 1000 until the rounded value falls below 1000 or the units
 * run out; counts under 1000 are given in bytes.
 */
#include "platform/byte_count_format.h"

#include <array>
#include <cmath>

namespace velmo {

QString fileStyleByteCount(qint64 bytes)
{
    if (bytes == 0)
        return QStringLiteral("Zero KB");
    if (bytes == 1 || bytes == -1)
        return QStringLiteral("%1 byte").arg(bytes);
    if (std::llabs(bytes) < 1000)
        return QStringLiteral("%1 bytes").arg(bytes);
    struct Unit {
        const char *name;
        int decimals;
    };
    static constexpr std::array<Unit, 5> units {{{"KB", 0}, {"MB", 1}, {"GB", 2}, {"TB", 2}, {"PB", 2}}};
    double value = double(bytes) / 1000;
    for (size_t i = 0; i < units.size(); ++i) {
        // 1,234,567 bytes round to 1235 KB, which is too large, so the next pass rounds 1.234567
        // to 1.2 MB.
        const double scale = std::pow(10.0, units[i].decimals);
        const double rounded = std::round(value * scale) / scale;
        // 999.6 KB reads as 1 MB, not as 1,000 KB.
        if (std::abs(rounded) < 1000 || i + 1 == units.size())
            return QString::number(rounded, 'g', 15) + QLatin1Char(' ') + QLatin1String(units[i].name);
        value /= 1000;
    }
    return {};
}

} // namespace velmo
