/*
 * Chooses the numbers and colours a page backdrop is drawn with, from its kind and light or dark
 * appearance. BackdropStyle holds just those two flags and computes the values anew on each read,
 * so nothing derived can go stale.
 */
#include "velmo/browse/backdrop_style.h"

namespace velmo {

namespace {

QList<QColor> stops(QColor colour, std::initializer_list<double> opacities)
{
    QList<QColor> result;
    for (const double opacity : opacities) {
        // The colour is a by-value copy; each pass overwrites its alpha, so opacities do not
        // multiply.
        colour.setAlphaF(float(opacity));
        result.append(colour);
    }
    return result;
}

QColor withAlpha(QColor colour, double opacity)
{
    colour.setAlphaF(float(opacity));
    return colour;
}

QVariantList variants(const QList<QColor> &colours)
{
    QVariantList result;
    for (const QColor &colour : colours)
        result.append(colour);
    return result;
}

// The platform's indigo and purple.
const QColor kIndigo(88, 86, 214);
const QColor kPurple(175, 82, 222);

} // namespace

BackdropValues backdropValues(BackdropKind kind, bool dark)
{
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    if (kind == BackdropKind::album) {
        // The initialiser follows the field order of BackdropValues. A dark album gets scale 1.08,
        // blur 28, image opacity 0.58 and black washes; the last braces leave the tint empty.
        return {1.08, 28, dark ? 0.58 : 0.38,
            dark ? stops(black, {0.40, 0.62, 0.74}) : stops(white, {0.54, 0.66, 0.76}),
            dark ? withAlpha(black, 0.34) : withAlpha(white, 0.28), {}};
    }
    // Playlists swap the two extras: no vertical wash, but a tint for when artwork is missing.
    return {1.1, 30, dark ? 0.56 : 0.36, dark ? stops(black, {0.42, 0.64, 0.76}) : stops(white, {0.56, 0.68, 0.78}),
        QColor(Qt::transparent),
        dark ? QList<QColor> {withAlpha(kIndigo, 0.18), withAlpha(kPurple, 0.14), withAlpha(black, 0.12)}
             : QList<QColor> {withAlpha(kIndigo, 0.10), withAlpha(kPurple, 0.08), withAlpha(white, 0.14)}};
}

std::optional<ArtworkData> playlistBackdropArtwork(const Playlist &playlist, const QList<MacTrack> &tracks)
{
    if (playlist.artworkImageData)
        return playlist.artworkImageData;
    if (!tracks.isEmpty())
        return tracks.first().artworkData;
    return std::nullopt;
}

void BackdropStyle::setPlaylist(bool playlist)
{
    // Setting the same value is silent; a real change signals once for all the properties, since
    // each depends on the flags.
    if (m_playlist == playlist)
        return;
    m_playlist = playlist;
    Q_EMIT changed();
}

void BackdropStyle::setDark(bool dark)
{
    if (m_dark == dark)
        return;
    m_dark = dark;
    Q_EMIT changed();
}

BackdropValues BackdropStyle::values() const
{
    return backdropValues(m_playlist ? BackdropKind::playlist : BackdropKind::album, m_dark);
}

QVariantList BackdropStyle::diagonalWash() const
{
    return variants(values().diagonalWash);
}

QVariantList BackdropStyle::tintWithoutArtwork() const
{
    return variants(values().tintWithoutArtwork);
}

} // namespace velmo
