/*
 * Caches whether the owner's track is among the library's favourites and signals only when that
 * answer flips. Favourite changes arrive through a connection, while a change of track has to be
 * announced by calling `refresh`.
 */
#include "velmo/playerviews/current_track_favorite.h"

#include "velmo/design/symbol_table.h"
#include "velmo/library/mac_library.h"

namespace velmo {

CurrentTrackFavorite::CurrentTrackFavorite(MacLibrary &library, const std::optional<MacTrack> &track, QObject *parent)
    : QObject(parent), m_library(library), m_track(track)
{
    connect(&m_library, &MacLibrary::favoriteIDsChanged, this, &CurrentTrackFavorite::refresh);
    m_isFavorite = m_track && m_library.favoriteIDs().contains(m_track->libraryID);
}

QString CurrentTrackFavorite::name() const
{
    return m_isFavorite ? QStringLiteral("Remove from Favorites") : QStringLiteral("Favorite");
}

QString CurrentTrackFavorite::symbol() const
{
    return m_isFavorite ? symbolName("heart.fill") : symbolName("heart");
}

void CurrentTrackFavorite::toggle()
{
    // The cached flag is left alone; it follows when the library reports its change.
    if (m_track)
        m_library.toggleFavorite(*m_track);
}

void CurrentTrackFavorite::refresh()
{
    const bool favorite = m_track && m_library.favoriteIDs().contains(m_track->libraryID);
    // Going from one favourite track to another changes neither name nor symbol, so nothing is
    // signalled.
    if (favorite == m_isFavorite)
        return;
    m_isFavorite = favorite;
    Q_EMIT changed();
}

} // namespace velmo
