#pragma once

#include "velmo/browse/mac_now_playing_share_card_data.h"
#include "velmo/playerviews/fitted_text.h"
#include "velmo/playerviews/share_card_layout.h"

#include <QImage>
#include <QList>
#include <QString>

class QPainter;

namespace velmo {

// The share card: a 1080 × 1920 poster of a track or an album, drawn from
// its data alone. Every measure is in pixels of that canvas; fonts are the
// bundled ones, so every machine draws the same picture.
class MacNowPlayingShareCard {
public:
    static constexpr double kTitleSize = 74;
    static constexpr double kTitleLeastScale = 0.65;
    static constexpr double kArtistSize = 38;
    static constexpr double kArtistLeastScale = 0.70;

    MacNowPlayingShareCard(MacNowPlayingShareCardData data, bool includePlaybackTime, QList<double> equalizerHeights);

    // Whole seconds as "m:ss", halves rounded away from zero; below one
    // second, and anything not finite, "0:00". No hours: 3725 → "62:05".
    static QString timeText(double seconds);
    // Elapsed, 17 spaces and "-", then the time left (never below zero).
    QString playbackTimeLine() const;
    // The badge's text: the quality upper-cased the same in every locale.
    QString badgeText() const;

    // The texts as the card sets them, and where everything lies.
    FittedText title() const;
    FittedText artist() const;
    ShareCardLayout layout() const;

    // Draws the card on a canvas of 1080 × 1920 (scale the painter for
    // another size), its accent as drawn in the given appearance.
    void paint(QPainter &painter, bool darkAppearance) const;
    // The card at `size` pixels (the canvas scaled to it); a null image when
    // it cannot be had.
    QImage render(bool darkAppearance, QSize size = QSize(1080, 1920)) const;

    // The web address on every card, a bare host name, set at build time.
    static QString productWebAddress();

private:
    struct Texts;
    Texts texts() const;

    MacNowPlayingShareCardData m_data;
    bool m_includePlaybackTime;
    QList<double> m_equalizerHeights;
};

} // namespace velmo
