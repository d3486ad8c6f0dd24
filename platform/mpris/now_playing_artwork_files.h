#pragma once

#include "platform/mpris/now_playing_artwork.h"
#include "platform/result.h"

#include <QObject>
#include <QString>
#include <QThreadPool>

#include <functional>

namespace velmo {

// The Now Playing artwork as files that media controls can open: one file for
// the item shown, in a folder of its own that holds nothing else. Files are
// written whole off the main thread, one write at a time; every other file of
// the folder (also one left by an earlier run) goes with each write, and all
// go with this object once it has written any.
class NowPlayingArtworkFiles : public QObject {
    Q_OBJECT

public:
    explicit NowPlayingArtworkFiles(QString folder, QObject *parent = nullptr);
    ~NowPlayingArtworkFiles() override;

    const QString &folder() const { return m_folder; }

    // Differs between items and between two artworks of one item, so that a
    // client never shows a cached picture of another.
    static QString fileName(const QString &identifier, const NowPlayingArtwork &artwork);

    // Writes the item's artwork unless its file exists, then removes every
    // other file of the folder. `done` gets the file's path, later, on this
    // object's thread, unless this object is gone by then.
    void store(const QString &identifier, const NowPlayingArtwork &artwork, std::function<void(Result<QString>)> done);

private:
    QString m_folder;
    QThreadPool m_writer;
    bool m_used = false;
};

} // namespace velmo
