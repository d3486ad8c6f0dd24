// The Now Playing entry and the widget as the player drives them, over the
// fake engine.
#include "tests/playback/player_fixture.h"
#include "tests/support/test_images.h"
#include "velmo/playback/desktop_player_now_playing.h"

#include <QImage>

using namespace velmo;

namespace {

// Records every hand-over as "ID|playing", "ID|paused" or "none|paused".
class RecordingWidget final : public NowPlayingWidgetPublisher {
public:
    void publishNowPlayingWidget(const std::optional<MacTrack> &track, bool isPlaying) override
    {
        published << (track ? track->libraryID : QStringLiteral("none")) + (isPlaying ? "|playing" : "|paused");
    }
    QStringList published;
};

QByteArray png()
{
    return test::solidImage({12, 10}, Qt::red);
}

class PlayerNowPlaying : public test::PlayerTest {
protected:
    void SetUp() override
    {
        makePlayer();
        nowPlaying = std::make_unique<DesktopPlayerNowPlaying>(*player, center, widget);
    }

    // The entry; fails the test when there is none.
    NowPlayingInfo entry() const
    {
        EXPECT_TRUE(center.nowPlayingInfo());
        return center.nowPlayingInfo().value_or(NowPlayingInfo {});
    }

    NowPlayingInfoCenter center;
    RecordingWidget widget;
    std::unique_ptr<DesktopPlayerNowPlaying> nowPlaying;
};

} // namespace

TEST_F(PlayerNowPlaying, TheEntryShowsTheTrackAsTheUserSeesIt)
{
    MacTrack edited = track("A");
    edited.metadataOverride = MacTrack::MetadataOverride {
        QStringLiteral("Edited"), QStringLiteral("Edited Artist"), QStringLiteral("Edited Album"), {}, {}};
    player->play(edited, {edited, track("B")}, std::nullopt);
    settle();
    NowPlayingInfo info = entry();
    EXPECT_EQ(info.trackIdentifier, QStringLiteral("A"));
    EXPECT_EQ(info.title, QStringLiteral("Edited"));
    EXPECT_EQ(info.artist, QStringLiteral("Edited Artist"));
    EXPECT_EQ(info.albumTitle, QStringLiteral("Edited Album"));
    EXPECT_EQ(info.playbackDuration, 180.0); // the file's length
    EXPECT_EQ(info.elapsedPlaybackTime, 0.0);
    EXPECT_EQ(info.playbackRate, 1.0);
    EXPECT_FALSE(info.artwork);
    EXPECT_EQ(center.playbackState(), NowPlayingPlaybackState::playing);

    // The tags when there is no edit.
    player->next();
    settle();
    info = entry();
    EXPECT_EQ(info.title, QStringLiteral("Song B"));
    EXPECT_EQ(info.artist, QStringLiteral("Artist"));
    EXPECT_EQ(info.albumTitle, QStringLiteral("Album"));
}

// Artwork only for an image; a track without one shows none after one with.
TEST_F(PlayerNowPlaying, ArtworkOnlyWhenItIsAnImage)
{
    MacTrack withCover = track("A");
    withCover.artworkData = png();
    MacTrack damaged = track("B");
    damaged.artworkData = QByteArray("not a picture");
    const MacTrack without = track("C");
    player->play(withCover, {withCover, damaged, without}, std::nullopt);
    settle();
    ASSERT_TRUE(entry().artwork);
    EXPECT_EQ(entry().artwork->data, *withCover.artworkData);
    EXPECT_EQ(entry().artwork->boundsSize, QSize(12, 10));
    for (int step = 0; step < 2; ++step) {
        player->next();
        settle();
        EXPECT_FALSE(entry().artwork) << currentID().toStdString();
    }
}

// Timing and state change; the texts and the artwork stay.
TEST_F(PlayerNowPlaying, ARefreshKeepsTheRestOfTheEntry)
{
    MacTrack withCover = track("A");
    withCover.artworkData = png();
    player->play(withCover, {withCover}, std::nullopt);
    settle();
    const NowPlayingInfo before = entry();
    player->togglePlayPause();
    player->seek(42);
    NowPlayingInfo expected = before;
    expected.elapsedPlaybackTime = 42;
    expected.playbackRate = 0;
    EXPECT_EQ(entry(), expected);
    EXPECT_EQ(center.playbackState(), NowPlayingPlaybackState::paused);
}

// Cleared and stopped without a track; a refresh then still says paused and
// holds only the timing, as one before any full update does.
TEST_F(PlayerNowPlaying, WithoutATrackTheEntryIsClearedAndStopped)
{
    const auto timingOnly = [](double duration) {
        NowPlayingInfo info;
        info.playbackDuration = duration;
        info.elapsedPlaybackTime = 0;
        info.playbackRate = 0;
        return info;
    };
    player->previous(); // a seek to 0 with nothing loaded
    EXPECT_EQ(center.nowPlayingInfo(), timingOnly(0));
    EXPECT_EQ(center.playbackState(), NowPlayingPlaybackState::paused);

    playing("A B", "A");
    player->syncLibraryTracks({});
    EXPECT_FALSE(center.nowPlayingInfo());
    EXPECT_EQ(center.playbackState(), NowPlayingPlaybackState::stopped);
    player->previous();
    EXPECT_EQ(center.nowPlayingInfo(), timingOnly(0));
    EXPECT_EQ(center.playbackState(), NowPlayingPlaybackState::paused);
}

TEST_F(PlayerNowPlaying, TheWidgetFollowsEveryUpdateAndRefresh)
{
    playing("A B", "A");
    player->togglePlayPause();
    player->seek(10);
    player->next();
    settle();
    player->syncLibraryTracks({});
    EXPECT_EQ(widget.published, QStringList({"A|playing", "A|paused", "A|paused", "B|playing", "none|paused"}));
}
