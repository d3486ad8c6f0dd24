#pragma once

#include "velmo/library/artwork_acceptance.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <optional>

namespace velmo {

class FilePanelPresenter;
class MusicLibrary;

// "Choose Artwork…" of a user playlist: an open panel for one image file,
// whose bytes are read and normalised off the main thread and stored as the
// playlist's artwork. A cancel, a file that is not a regular file of at
// most 32 MiB (a pipe named like an image would hold the window, a huge file
// fill the memory), an unreadable file or one the normaliser refuses change
// nothing and report nothing. Lives on the main thread.
class PlaylistArtworkChooser : public QObject {
    Q_OBJECT

public:
    // The largest file read: the normaliser's own input limit.
    static constexpr qint64 kMaxFileBytes = ArtworkAcceptance::kMaxBytes;

    // Both outlive the chooser.
    PlaylistArtworkChooser(MusicLibrary &playlists, FilePanelPresenter &panels, QObject *parent = nullptr);

    void chooseArtwork(const QUuid &playlistID);

    // The artwork stored for the file at `path`, or none. Blocking.
    static std::optional<QByteArray> artworkFromFile(const QString &path);

Q_SIGNALS:
    // A choice ended: stored, or not.
    void choiceFinished(bool saved);

private:
    static QCoro::Task<> run(QPointer<PlaylistArtworkChooser> self, FilePanelPresenter *panels,
        QPointer<MusicLibrary> playlists, QUuid playlistID);

    MusicLibrary &m_playlists;
    FilePanelPresenter &m_panels;
};

} // namespace velmo
