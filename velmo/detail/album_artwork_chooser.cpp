/*
 * Keeps an error message and the flag that shows it, signalling each only on a real change.
 */
#include "velmo/detail/album_artwork_chooser.h"

namespace velmo {

void AlbumArtworkChooser::setShowingArtworkError(bool showing)
{
    if (m_showingArtworkError == showing)
        return;
    m_showingArtworkError = showing;
    Q_EMIT showingArtworkErrorChanged();
}

void AlbumArtworkChooser::reportError(const QString &message)
{
    // A repeated message emits nothing here, yet a dismissed alert still opens again.
    if (m_artworkError != message) {
        m_artworkError = message;
        Q_EMIT artworkErrorChanged();
    }
    setShowingArtworkError(true);
}

} // namespace velmo
