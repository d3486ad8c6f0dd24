// The player ambience on the private Xvfb over the fixture library's MP3s
// with covers: the vinyl field and grooves alone without a track, the
// current track's cover blurred once per cover behind a gradient once it is
// ready, and clicks passing through to what lies below.
#include "tests/support/main_window_fixture.h"
#include "tests/support/qt_waits.h"
#include "tests/support/temp_home.h"
#include "tests/support/view_harness.h"
#include "velmo/browse/mac_artwork_image_cache.h"
#include "velmo/design/mac_theme.h"
#include "velmo/library/mac_library.h"
#include "velmo/playback/desktop_player.h"
#include "velmo/playerviews/player_ambience_style.h"
#include "velmo/playerviews/player_view_model.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmo;

namespace {

const QUrl kSample(QStringLiteral("qrc:/velmo/tests/playerviews/AmbienceSample.qml"));
constexpr QSize kWindow(1120, 760);

// The mean colour of a 40-pixel square around a point given as fractions
// of the frame.
QColor meanAround(const QImage &frame, qreal x, qreal y)
{
    const QImage square = frame.copy(int(frame.width() * x) - 20, int(frame.height() * y) - 20, 40, 40)
                              .scaled(1, 1, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return square.pixelColor(0, 0);
}

// The frame's middle, where no groove runs through.
QColor middleOf(const QImage &frame)
{
    return meanAround(frame, 0.5, 0.5);
}

// Up and to the left, where the light gradient washes the cover least.
QColor upperLeftOf(const QImage &frame)
{
    return meanAround(frame, 0.25, 0.25);
}

int distance(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

} // namespace

class PlayerAmbienceViewTest : public test::TempHomeTest {
protected:
    test::ViewHarness harness;
    std::unique_ptr<test::MainWindowFixture> fixture;

    void TearDown() override
    {
        delete harness.window();
        fixture.reset();
    }

    QQuickWindow *open()
    {
        if (!harness.importFixtureLibrary())
            return nullptr;
        fixture = std::make_unique<test::MainWindowFixture>(
            harness.library(), harness.defaults(), test::MainWindowFixtureOptions {&harness.artworkCache()});
        return harness.loadUrl(
            kSample, {{QStringLiteral("model"), QVariant::fromValue(&fixture->playerBar())}}, false, kWindow);
    }

    bool showsArtwork() { return harness.find(QStringLiteral("playerAmbience"))->property("showsArtwork").toBool(); }

    void play(const MacTrack &track, const QList<MacTrack> &album)
    {
        fixture->player().play(track, album, QStringLiteral("Album"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return fixture->playerBar().title() == track.descriptor.title; }, 5000));
    }
};

TEST_F(PlayerAmbienceViewTest, TheFieldAloneWithoutATrackThenTheCoverBlurredOncePerCover)
{
    QQuickWindow *window = open();
    ASSERT_TRUE(window);
    QQuickItem *sample = window->contentItem()->childItems().value(0);
    ASSERT_TRUE(sample);

    EXPECT_TRUE(harness.find(QStringLiteral("playerAmbience.field"))->isVisible());
    EXPECT_TRUE(harness.find(QStringLiteral("playerAmbience.grooves"))->isVisible());
    EXPECT_FALSE(harness.find(QStringLiteral("playerAmbience.gradient"))->isVisible());
    EXPECT_FALSE(showsArtwork());
    const QColor field = upperLeftOf(harness.grab());
    EXPECT_EQ(harness.artworkCache().blurCount(), 0);

    // The ambience takes no click: the surface below it gets it.
    harness.click(harness.find(QStringLiteral("playerAmbience")));
    EXPECT_EQ(sample->property("clicksBelow").toInt(), 1);

    const QList<MacAlbum> albums = harness.library().albums();
    ASSERT_GE(albums.size(), 2);
    play(albums[0].tracks[0], albums[0].tracks);
    ASSERT_TRUE(QTest::qWaitFor([&] { return showsArtwork(); }, 10000));
    EXPECT_TRUE(harness.find(QStringLiteral("playerAmbience.gradient"))->isVisible());
    EXPECT_EQ(harness.artworkCache().blurCount(), 1);
    const ArtworkBlur blur = ambienceArtworkBlur(QSizeF(kWindow));
    EXPECT_TRUE(harness.artworkCache().containsBlurred(fixture->playerBar().artworkKey(), blur));
    // The reduced copy, enlarged by the view.
    EXPECT_EQ(harness.find(QStringLiteral("playerAmbience.artwork"))->implicitWidth(), blur.edge);
    // The cover's first frame can follow the flag on a busy machine.
    VELMO_TRY_VERIFY(distance(upperLeftOf(harness.grab()), field) > 12, 3000);

    // The album's next song shares the cover: no second blur.
    play(albums[0].tracks[1], albums[0].tracks);
    QTest::qWait(200);
    EXPECT_TRUE(showsArtwork());
    EXPECT_EQ(harness.artworkCache().blurCount(), 1);

    // Another album's cover is blurred once; dark swaps the gradient to black.
    harness.theme().setAppearance(MacAppearance::dark);
    play(albums[1].tracks[0], albums[1].tracks);
    ASSERT_TRUE(QTest::qWaitFor([&] { return harness.artworkCache().blurCount() == 2 && showsArtwork(); }, 10000));
    VELMO_TRY_VERIFY(middleOf(harness.grab()).lightness() < 110, 3000);
    QTest::qWait(200);
    EXPECT_EQ(harness.artworkCache().blurCount(), 2);
}
