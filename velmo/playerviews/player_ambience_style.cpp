/*
 * Supplies the fixed look of the player's ambience for each colour scheme and the source string of
 * its blurred cover. Scheme values are computed on demand from the dark flag, while the source is
 * stored and rebuilt by refreshSource() whenever the key or the area size changes. The blur
 * depends on the size alone.
 */
#include "velmo/playerviews/player_ambience_style.h"

#include "velmo/browse/artwork_image_provider.h"

#include <algorithm>
#include <cmath>

namespace velmo {

namespace {

// Ambience sizes are rounded up to this step [points].
constexpr double kSizeClassStep = 256;
// The reduced copy is this much smaller than its size class.
constexpr int kReduction = 8;

QColor black(double opacity)
{
    return QColor::fromRgbF(0, 0, 0, float(opacity));
}

QColor white(double opacity)
{
    return QColor::fromRgbF(1, 1, 1, float(opacity));
}

} // namespace

PlayerAmbienceValues playerAmbienceValues(ColorScheme scheme)
{
    if (scheme == ColorScheme::dark)
        return {1.12, 42, 1.08, 0.62, {black(0.22), black(0.56), black(0.72)}, 0.22};
    // Scale, blur radius and saturation match the dark set. ambienceArtworkBlur() relies on that
    // by reading the light set for both schemes, and setDark() by not refreshing the source.
    return {1.12, 42, 1.08, 0.42, {white(0.24), white(0.58), white(0.72)}, 0.15};
}

QColor playerGrooveStroke()
{
    return white(0.1);
}

ArtworkBlur ambienceArtworkBlur(QSizeF size)
{
    const double side = std::max(size.width(), size.height());
    // Also stops a default QSizeF, which is -1 by -1, so no blur is made before a size is set.
    if (!(side > 0) || !std::isfinite(side))
        return {};
    // 900 by 600 points gives 900 / 256 = 3.5, rounded up to 4 steps, so class 1024 and an edge of
    // 128. The cap of 8192 is itself a whole number of steps.
    const double sizeClass = std::ceil(std::min(side, 8192.0) / kSizeClassStep) * kSizeClassStep;
    const PlayerAmbienceValues values = playerAmbienceValues(ColorScheme::light);
    ArtworkBlur blur;
    blur.edge = int(sizeClass) / kReduction;
    // The blur radius is the Gaussian's standard deviation; one pixel of
    // the copy spans this many points once enlarged.
    const double pointsPerPixel = sizeClass * values.artworkScale / blur.edge;
    // For class 1024 a pixel spans 1024 * 1.12 / 128 = 8.96 points, so sigma is 42 / 8.96, about
    // 4.69.
    blur.sigma = values.blurRadius / pointsPerPixel;
    blur.saturation = values.saturation;
    return blur;
}

void PlayerAmbienceStyle::setDark(bool dark)
{
    if (dark == m_dark)
        return;
    m_dark = dark;
    Q_EMIT lookChanged();
}

void PlayerAmbienceStyle::setArtworkKey(const QString &key)
{
    if (key == m_artworkKey)
        return;
    m_artworkKey = key;
    Q_EMIT artworkKeyChanged();
    refreshSource();
}

void PlayerAmbienceStyle::setAreaSize(QSizeF size)
{
    if (size == m_areaSize)
        return;
    m_areaSize = size;
    Q_EMIT areaSizeChanged();
    refreshSource();
}

QVariantList PlayerAmbienceStyle::gradient() const
{
    QVariantList colours;
    for (const QColor &colour : values().gradient)
        colours << colour;
    return colours;
}

PlayerAmbienceValues PlayerAmbienceStyle::values() const
{
    return playerAmbienceValues(m_dark ? ColorScheme::dark : ColorScheme::light);
}

void PlayerAmbienceStyle::refreshSource()
{
    const ArtworkBlur blur = ambienceArtworkBlur(m_areaSize);
    const QString source
        = m_artworkKey.isEmpty() || blur.edge <= 0 ? QString() : ArtworkBlurProvider::source(m_artworkKey, blur);
    if (source == m_artworkSource)
        return;
    m_artworkSource = source;
    Q_EMIT artworkSourceChanged();
}

} // namespace velmo
