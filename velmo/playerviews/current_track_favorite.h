#pragma once

#include "velmo/library/mac_track.h"

#include <QObject>
#include <QString>

#include <optional>

namespace velmo {

class MacLibrary;

// Whether the track a player window shows is a favourite, kept as the
// library's favourites change, and the favourite button's name, symbol and
// toggle. It reads its owner's track, which outlives it.
class CurrentTrackFavorite : public QObject {
    Q_OBJECT

public:
    CurrentTrackFavorite(MacLibrary &library, const std::optional<MacTrack> &track, QObject *parent = nullptr);

    bool isFavorite() const { return m_isFavorite; }
    // "Remove from Favorites" or "Favorite".
    QString name() const;
    QString symbol() const;

    // The current track in or out of the favourites; nothing without one.
    void toggle();
    // To be called once the owner's track has changed.
    void refresh();

Q_SIGNALS:
    void changed();

private:
    MacLibrary &m_library;
    const std::optional<MacTrack> &m_track;
    bool m_isFavorite = false;
};

} // namespace velmo
