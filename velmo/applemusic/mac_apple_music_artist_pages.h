#pragma once

#include "velmo/artists/apple_music_artist_pages.h"

namespace velmo {

class MacAppleMusicPlayer;

// The Apple Music artist page where a library artist is linked to Apple
// Music: the artist page over the application's player, its "Close" going
// back as the link says.
class MacAppleMusicArtistPages final : public AppleMusicArtistPages {
public:
    // `player` and `portraits` (the artist pictures) must outlive the pages made.
    MacAppleMusicArtistPages(MacAppleMusicPlayer &player, QObject *portraits) : m_player(player), m_portraits(portraits)
    { }

    bool available() const override { return true; }
    QUrl pageSource() const override;
    QObject *makePage(const AppleMusic::Artist &artist, std::function<void()> close, QObject *parent) const override;

private:
    MacAppleMusicPlayer &m_player;
    QObject *m_portraits;
};

} // namespace velmo
