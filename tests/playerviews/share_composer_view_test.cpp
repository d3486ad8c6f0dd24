// The share composer on the private Xvfb: the album menu's "Share Album…"
// opens the main window's share sheet with the album's card (no switch),
// whose share button offers the menu that copies the rendered card; a track
// playing's card shows the switch, and turning it off redraws the preview.
#include "tests/support/audio_fixtures.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/temp_home.h"
#include "tests/support/view_harness.h"
#include "velmo/browse/album_menu_model.h"
#include "velmo/library/mac_library.h"
#include "velmo/mainwindow/main_window_model.h"
#include "velmo/mainwindow/main_window_view.h"
#include "velmo/playerviews/mac_now_playing_share_card.h"
#include "velmo/playerviews/mac_now_playing_share_composer.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmo;

namespace {

const QUrl kMainWindow(QStringLiteral("qrc:/qt/qml/Velmo/App/Main.qml"));
const QUrl kSample(QStringLiteral("qrc:/velmo/tests/playerviews/ShareComposerSample.qml"));

// Each file is a two-second sine from ffmpeg's lavfi source. Artist, album and date are the same
// in both and only title and track number differ, so the import can group them as one album.
QStringList makeAlbumOfTwo()
{
    QStringList files;
    for (int i = 1; i <= 2; ++i)
        files << test::makeMedia(QStringLiteral("share-%1.mp3").arg(i),
            {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                QStringLiteral("sine=frequency=440:duration=2"), QStringLiteral("-metadata"),
                QStringLiteral("title=Song %1").arg(i), QStringLiteral("-metadata"), QStringLiteral("artist=Ava Lune"),
                QStringLiteral("-metadata"), QStringLiteral("album=Night Drive"), QStringLiteral("-metadata"),
                QStringLiteral("date=1999"), QStringLiteral("-metadata"), QStringLiteral("track=%1").arg(i)});
    return files;
}

} // namespace

class ShareComposerViewTest : public test::TempHomeTest {
protected:
    test::ViewHarness harness;
    std::unique_ptr<test::MainWindowFixture> fixture;

    void TearDown() override
    {
        // The window goes first because the QML loaded in it holds a pointer to the fixture's
        // view. The second test makes no fixture, and the reset then does nothing.
        delete harness.window();
        fixture.reset();
    }

    // Null stands for missing, hidden or collapsed to no height, so the same call serves to wait
    // for an item and to check that it is gone.
    QQuickItem *shown(const QString &name)
    {
        QQuickItem *item = harness.findIfAny(name);
        return item && item->isVisible() && item->height() > 0 ? item : nullptr;
    }
};

TEST_F(ShareComposerViewTest, TheAlbumMenuOpensTheAlbumsCardAndCopiesIt)
{
    bool finished = false;
    // The import reports its end through the callback, so the test spins the event loop until the
    // flag is set.
    harness.library().importFiles(makeAlbumOfTwo(), false, [&finished] { finished = true; });
    ASSERT_TRUE(QTest::qWaitFor([&finished] { return finished; }, 60000));
    // The menu below is opened for the first album, so both files must have landed in the same
    // one.
    ASSERT_EQ(harness.library().albums().size(), 1);
    fixture = std::make_unique<test::MainWindowFixture>(harness.library(), harness.defaults());
    ASSERT_TRUE(harness.loadUrl(
        kMainWindow, {{QStringLiteral("view"), QVariant::fromValue(&fixture->view())}}, true, {1180, 900}));
    fixture->model().closeSettings();

    AlbumMenuModel &menu = *fixture->menus().albumMenu();
    menu.open(harness.library().albums().first());
    // Without this check a missing entry would go unnoticed here, as the loop below would simply
    // trigger nothing.
    ASSERT_TRUE(menu.entry(QStringLiteral("share")));
    // trigger() takes a row, so the row is looked up by its id and the test does not depend on the
    // order of the entries.
    for (int row = 0; row < menu.rowCount(); ++row)
        if (menu.data(menu.index(row), ContextMenuModel::IdRole).toString() == QStringLiteral("share"))
            menu.trigger(row);

    ASSERT_TRUE(QTest::qWaitFor([this] { return shown(QStringLiteral("shareComposer.title")); }, 5000));
    EXPECT_EQ(harness.find(QStringLiteral("shareComposer.title"))->property("text"), "Share this album");
    // An album has no playback position, so the panel for it must be absent or collapsed.
    EXPECT_FALSE(shown(QStringLiteral("shareComposer.timePanel")));
    QQuickItem *share = harness.find(QStringLiteral("shareComposer.share"));
    EXPECT_EQ(share->property("text"), "Share album");
    QQuickItem *preview = harness.find(QStringLiteral("shareComposer.preview"));
    // The preview is 286 wide and keeps the card's 1080 to 1920 shape, which makes it about 508.4
    // high.
    EXPECT_EQ(preview->size(), QSizeF(286, 1920 * 286 / 1080.0));
    // Every control is named (the sheet's own frame is no control).
    const QStringList unnamed = harness.controlsWithoutAccessibleName();
    // The filter keeps the popup frames, so equal sizes mean that nothing else is unnamed. A
    // failure prints the whole list.
    EXPECT_EQ(unnamed.filter(QStringLiteral("QQuickPopupItem")).size(), unnamed.size())
        << unnamed.join(QStringLiteral(", ")).toStdString();

    harness.click(share);
    ASSERT_TRUE(QTest::qWaitFor([this] { return shown(QStringLiteral("shareComposer.copy")); }, 5000));
    EXPECT_TRUE(shown(QStringLiteral("shareComposer.saveImage")));
    EXPECT_EQ(harness.find(QStringLiteral("shareComposer.saveImage"))->property("text"), "Save Image\u2026");
    harness.click(QStringLiteral("shareComposer.copy"));
    // The clipboard is polled because the image need not be there when the click returns.
    ASSERT_TRUE(QTest::qWaitFor(
        [] { return QGuiApplication::clipboard()->mimeData()->hasFormat(QStringLiteral("image/png")); }, 5000));
    // The PNG is decoded to check its real size: the copy has the card's full 1080 by 1920, not
    // the 286 of the preview on screen.
    QImage copied;
    copied.loadFromData(QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("image/png")), "PNG");
    EXPECT_EQ(copied.size(), QSize(1080, 1920));
    // The same clipboard entry carries plain text beside the image, for targets that take no
    // pictures.
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
        QStringLiteral("Night Drive \u2014 Ava Lune \u00B7 ") + MacNowPlayingShareCard::productWebAddress());
    // Sharing leaves the sheet open; Escape closes it.
    EXPECT_TRUE(shown(QStringLiteral("shareComposer.title")));
    harness.press(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !shown(QStringLiteral("shareComposer.title")); }, 5000));
    // Closing must also clear the card held by the view, not just hide the sheet.
    EXPECT_FALSE(fixture->view().albumShareCard().isValid());
}

TEST_F(ShareComposerViewTest, ATrackPlayingsCardHasTheSwitchThatRedrawsThePreview)
{
    MacNowPlayingShareCardData card;
    card.title = QStringLiteral("Night Drive");
    card.artist = QStringLiteral("Ava Lune");
    card.quality = QStringLiteral("FLAC");
    // A position inside a known duration gives the card a time to show, which the switch can then
    // take away.
    card.elapsed = 83.4;
    card.duration = 245;
    card.accent = {QColor(0x3d, 0x7b, 0xf5), QColor(0x5a, 0x93, 0xff)};
    SharingPickerSlot pickers;
    ASSERT_TRUE(harness.loadUrl(kSample,
        {{QStringLiteral("pickers"), QVariant::fromValue(&pickers)},
            {QStringLiteral("shareCardData"), QVariant::fromValue(card)}},
        false, {620, 900}));
    ASSERT_TRUE(QTest::qWaitFor([this] { return shown(QStringLiteral("shareComposer.title")); }, 5000));
    EXPECT_EQ(harness.find(QStringLiteral("shareComposer.title"))->property("text"), "Share the moment");
    EXPECT_EQ(harness.find(QStringLiteral("shareComposer.share"))->property("text"), "Share now");
    QQuickItem *preview = harness.find(QStringLiteral("shareComposer.preview"));
    // The composer is reached through the preview, so the test can compare its state with what the
    // switch displays.
    auto *composer = preview->property("composer").value<MacNowPlayingShareComposer *>();
    ASSERT_TRUE(composer);
    QQuickItem *timeSwitch = shown(QStringLiteral("shareComposer.includePlaybackTime"));
    ASSERT_TRUE(timeSwitch);
    EXPECT_TRUE(timeSwitch->property("checked").toBool());

    // grabWindow() returns the whole window, so the preview's rectangle is mapped to scene
    // coordinates to cut it out. This counts on one image pixel per scene unit.
    const QRect area = preview->mapRectToScene(QRectF(0, 0, preview->width(), preview->height())).toRect();
    // Taken before the click, as the comparison below needs the picture with the time still on it.
    const QImage before = harness.window()->grabWindow().copy(area);
    harness.click(timeSwitch);
    // The click has to reach both sides: the composer's setting and the switch's own checked
    // state.
    EXPECT_FALSE(composer->includePlaybackTime());
    EXPECT_FALSE(timeSwitch->property("checked").toBool());
    QImage after;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The redraw comes with a later frame, so each try grabs the window afresh and the
            // first differing picture ends the wait.
            after = harness.window()->grabWindow().copy(area);
            return after != before;
        },
        5000));
}
