/*
 * Keeps one derived value in step with four inputs. A setter that gets a changed input stores it,
 * emits its signal and calls refresh(), which recomputes through the static snapped() and signals
 * only a different result.
 */
#include "velmo/playerviews/pixel_snapped_value.h"

#include <algorithm>
#include <cmath>

namespace velmo {

PixelSnappedValue::PixelSnappedValue(QObject *parent) : QObject(parent)
{ }

double PixelSnappedValue::snapped(double source, double from, double to, double pixels)
{
    if (!std::isfinite(source) || !std::isfinite(from) || !std::isfinite(to) || !(to > from))
        return source;
    const double held = std::clamp(source, from, to);
    if (!std::isfinite(pixels) || pixels < 1)
        return held;
    // Rounding the count puts both ends of the range on a step, and the check above leaves at
    // least one step to divide by.
    const double steps = std::round(pixels);
    // For 0.503 in 0 … 1 over 100 pixels, 50.3 steps round to 50, which gives 0.5.
    return from + std::round((held - from) / (to - from) * steps) / steps * (to - from);
}

void PixelSnappedValue::setSource(double source)
{
    if (source == m_source)
        return;
    m_source = source;
    Q_EMIT sourceChanged();
    refresh();
}

void PixelSnappedValue::setFrom(double from)
{
    if (from == m_from)
        return;
    m_from = from;
    Q_EMIT rangeChanged();
    refresh();
}

void PixelSnappedValue::setTo(double to)
{
    if (to == m_to)
        return;
    m_to = to;
    Q_EMIT rangeChanged();
    refresh();
}

void PixelSnappedValue::setPixels(double pixels)
{
    if (pixels == m_pixels)
        return;
    m_pixels = pixels;
    Q_EMIT rangeChanged();
    refresh();
}

void PixelSnappedValue::refresh()
{
    const double value = snapped(m_source, m_from, m_to, m_pixels);
    if (value == m_value)
        return;
    m_value = value;
    Q_EMIT valueChanged();
}

} // namespace velmo
