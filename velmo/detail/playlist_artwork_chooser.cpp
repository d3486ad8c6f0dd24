/*
 * Runs the choice of a playlist picture as one coroutine: ask for a file, read and normalise it in
 * the background, store it, signal the result. A step that yields nothing skips the storing, but
 * the signal still goes out while the chooser exists.
 */
#include "velmo/detail/playlist_artwork_chooser.h"

#include "platform/async.h"
#include "platform/file_panel_presenter.h"
#include "platform/regular_file.h"
#include "velmo/detail/file_panel_artwork_chooser.h"
#include "velmo/library/artwork_normalisation.h"
#include "velmo/library/music_library.h"
#include "velmo/tools/image_file_panel.h"

#include <QFile>

namespace velmo {

PlaylistArtworkChooser::PlaylistArtworkChooser(MusicLibrary &playlists, FilePanelPresenter &panels, QObject *parent)
    : QObject(parent), m_playlists(playlists), m_panels(panels)
{ }

void PlaylistArtworkChooser::chooseArtwork(const QUuid &playlistID)
{
    // QCoro lets the coroutine run on after its Task is dropped, so this returns at the first
    // wait, before the choice is made.
    QCoro::Task<> flow = run(this, &m_panels, &m_playlists, playlistID);
    Q_UNUSED(flow);
}

std::optional<QByteArray> PlaylistArtworkChooser::artworkFromFile(const QString &path)
{
    const std::optional<QByteArray> bytes = readRegularFile(QFile::encodeName(path), kMaxFileBytes);
    return bytes ? normalizedArtworkData(*bytes) : std::nullopt;
}

// Static, with guarded pointers kept in the coroutine's frame, since the chooser or the library
// may be destroyed during a wait. Both are tested after the last wait; `panels` is used only
// before the first.
QCoro::Task<> PlaylistArtworkChooser::run(QPointer<PlaylistArtworkChooser> self, FilePanelPresenter *panels,
    QPointer<MusicLibrary> playlists, QUuid playlistID)
{
    QCoro::Task<std::optional<QStringList>> asking
        = panels->runOpenPanel(imageFilePanel(QStringLiteral("Choose Playlist Artwork")));
    const std::optional<QStringList> chosen = co_await asking;
    std::optional<QByteArray> artwork;
    if (chosen && !chosen->isEmpty()) {
        QCoro::Task<std::optional<QByteArray>> reading
            = runInBackground([path = chosen->first()] { return artworkFromFile(path); });
        artwork = co_await reading;
    }
    if (artwork && playlists)
        playlists->setArtwork(*artwork, playlistID);
    if (self)
        Q_EMIT self->choiceFinished(artwork && playlists);
}

} // namespace velmo
