#pragma once

#include "velmo/artists/mac_artist_video.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

namespace velmo {
class MacArtistVideoService;
class MacLibrary;
class MacVideosViewModel;
class NetworkSession;
class OnlineFeatures;
class UserDefaults;
} // namespace velmo

namespace velmo::test {

class FakeHttpServer;
class RecordingUrlOpener;

// The Videos screen's services over a library: the video service with its
// real lookups against a fake video site on loopback (which knows no video),
// its cache in the home folder, a recording opener and the screen's model.
// `cached` videos are in its cache before the service starts, each file
// they name written once as a picture.
class VideosWorld : public QObject {
    Q_OBJECT

public:
    VideosWorld(
        MacLibrary &library, UserDefaults &defaults, const QList<MacArtistVideo> &cached, QObject *parent = nullptr);

    // The n-th cached video of an artist: "<name> (Official Video)", id
    // "vid-<n>", thumbnail "thumb-<n>.jpg".
    static MacArtistVideo video(const QString &artist, int n);
    ~VideosWorld() override;

    FakeHttpServer &site();
    OnlineFeatures &online();
    MacArtistVideoService &videos();
    RecordingUrlOpener &opener();
    MacVideosViewModel &view();

private:
    struct Services;
    std::unique_ptr<Services> m_services;
};

} // namespace velmo::test
