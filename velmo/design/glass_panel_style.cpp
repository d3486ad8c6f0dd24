/*
 * Keeps a glass panel's drawing values in step with its inputs. Each setter goes through assign,
 * which ignores an equal value and otherwise stores it, announces the inputs and recomputes.
 */
#include "velmo/design/glass_panel_style.h"

#include "velmo/design/mac_accent.h"

namespace velmo {

namespace {

QColor withOpacity(QColor colour, double opacity)
{
    colour.setAlphaF(float(opacity));
    return colour;
}

} // namespace

GlassPanelStyle::GlassPanelStyle(QObject *parent)
    : QObject(parent), m_accent(accentColor(MacAccent::peregrine, ColorScheme::light))
{
    // No setter has run yet, so this gives the values their first contents.
    recompute();
}

template<typename T> void GlassPanelStyle::assign(T &field, const T &value)
{
    if (field == value)
        return;
    field = value;
    // During this signal the input is new but m_values still holds the old results; valuesChanged
    // follows once they are replaced.
    Q_EMIT inputsChanged();
    recompute();
}

void GlassPanelStyle::setDark(bool dark)
{
    assign(m_dark, dark);
}

void GlassPanelStyle::setAccent(const QColor &accent)
{
    assign(m_accent, accent);
}

void GlassPanelStyle::setSurfaceOpacity(double opacity)
{
    assign(m_surfaceOpacity, opacity);
}

void GlassPanelStyle::setMoreTransparent(bool moreTransparent)
{
    assign(m_moreTransparent, moreTransparent);
}

void GlassPanelStyle::setInteractive(bool interactive)
{
    assign(m_interactive, interactive);
}

QColor GlassPanelStyle::fill() const
{
    return withOpacity(Qt::white, m_values.whiteFill);
}

QColor GlassPanelStyle::tintTopLeading() const
{
    return withOpacity(m_accent, m_values.tintTopLeading);
}

QColor GlassPanelStyle::tintBottomTrailing() const
{
    return withOpacity(m_accent, m_values.tintBottomTrailing);
}

void GlassPanelStyle::recompute()
{
    m_values = glassPanelValues(
        m_dark ? ColorScheme::dark : ColorScheme::light, m_surfaceOpacity, m_moreTransparent, m_interactive);
    // Needed even when only the accent changed: it does not enter glassPanelValues, but both tints
    // are made from it.
    Q_EMIT valuesChanged();
}

} // namespace velmo
