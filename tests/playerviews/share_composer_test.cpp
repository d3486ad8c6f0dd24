// The share composer without a window: its texts and switch by the card's
// kind, the shared image (1080 × 1920, dark whatever the sheet shows), the
// one picker held, and the two targets: the clipboard and an image file
// written whole or not at all.
#include "tests/support/temp_home.h"
#include "velmo/playerviews/mac_now_playing_share_composer.h"

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPointer>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace velmo;

namespace {

// An album card has no playback position, so both its times are zero. The other kind gets 83.4 of
// 245 seconds, enough for a time line to appear.
MacNowPlayingShareCardData card(MacNowPlayingShareCardData::Kind kind, const QString &artist = QStringLiteral("A"))
{
    MacNowPlayingShareCardData data;
    data.title = QStringLiteral("T");
    data.artist = artist;
    data.quality = QStringLiteral("MP3 \u00B7 44.1 kHz");
    data.elapsed = kind == MacNowPlayingShareCardData::Kind::album ? 0 : 83.4;
    data.duration = kind == MacNowPlayingShareCardData::Kind::album ? 0 : 245;
    data.accent = {QColor(255, 0, 0), QColor(0, 255, 0)};
    data.kind = kind;
    return data;
}

// Bytes that are not a PNG give a null image of size 0 × 0, so the callers' size checks fail on
// bad data without a separate test.
QImage decoded(const QByteArray &png)
{
    QImage image;
    image.loadFromData(png, "PNG");
    return image;
}

} // namespace

class ShareComposerTest : public test::TempHomeTest {
protected:
    // Composers are given a pointer to this slot. As a fixture member it outlives the composers,
    // which are locals of the test bodies.
    SharingPickerSlot pickers;
};

TEST_F(ShareComposerTest, TheCardsKindDecidesTheTextsAndTheSwitch)
{
    // Without data the composer has nothing to draw, so the switch stays hidden and sharing
    // reports failure.
    MacNowPlayingShareComposer empty;
    EXPECT_FALSE(empty.hasData());
    EXPECT_FALSE(empty.showsPlaybackTimeSwitch());
    EXPECT_FALSE(empty.share());

    MacNowPlayingShareComposer nowPlaying;
    nowPlaying.setData(card(MacNowPlayingShareCardData::Kind::nowPlaying, QStringLiteral("Ava Lune")));
    EXPECT_EQ(nowPlaying.title(), "Share the moment");
    EXPECT_EQ(nowPlaying.shareButtonText(), "Share now");
    EXPECT_TRUE(nowPlaying.showsPlaybackTimeSwitch());
    EXPECT_TRUE(nowPlaying.includePlaybackTime());
    EXPECT_EQ(nowPlaying.previewAccessibleName(), "Share card preview for T by Ava Lune");
    EXPECT_FALSE(nowPlaying.card()->layout().timeLine.isEmpty());

    // Switching redraws the preview without the line; the player moving on
    // keeps the switch as the user left it.
    QSignalSpy redraws(&nowPlaying, &MacNowPlayingShareComposer::cardChanged);
    // One switch gives one redraw, and the new data below gives the second. The count would show a
    // redraw that was missing or doubled.
    nowPlaying.setIncludePlaybackTime(false);
    EXPECT_EQ(redraws.count(), 1);
    EXPECT_TRUE(nowPlaying.card()->layout().timeLine.isEmpty());
    nowPlaying.setData(card(MacNowPlayingShareCardData::Kind::nowPlaying));
    EXPECT_FALSE(nowPlaying.includePlaybackTime());
    EXPECT_EQ(redraws.count(), 2);

    MacNowPlayingShareComposer album;
    // Data handed over in a QVariant has to take effect just as it does through setData.
    album.setDataValue(QVariant::fromValue(card(MacNowPlayingShareCardData::Kind::album)));
    EXPECT_TRUE(album.hasData());
    EXPECT_EQ(album.title(), "Share this album");
    EXPECT_EQ(album.shareButtonText(), "Share album");
    EXPECT_FALSE(album.showsPlaybackTimeSwitch());
    // Nobody turned the switch off here: an album reports no playback time by its kind alone, and
    // its layout has no time line.
    EXPECT_FALSE(album.includePlaybackTime());
    EXPECT_TRUE(album.card()->layout().timeLine.isEmpty());

    // A slash becomes a dash, so a title cannot point into another folder: "../up" keeps its dots
    // but is a single name. Empty and blank titles fall back to a fixed name.
    const struct {
        const char *title;
        const char *file;
    } names[] = {{"Night Drive", "Night Drive.png"}, {"AC/DC Live", "AC-DC Live.png"}, {"../up", "..-up.png"},
        {"", "Share Card.png"}, {"  ", "Share Card.png"}};
    for (const auto &c : names)
        EXPECT_EQ(MacNowPlayingShareComposer::proposedImageFileName(QString::fromUtf8(c.title)), c.file);
}

TEST_F(ShareComposerTest, ASharePutsOneDarkFullSizePickerInTheSlot)
{
    MacNowPlayingShareComposer composer;
    composer.setData(card(MacNowPlayingShareCardData::Kind::nowPlaying));
    EXPECT_FALSE(composer.share()); // no slot
    composer.setPickers(&pickers);

    ASSERT_TRUE(composer.share());
    // The QPointer turns null when the picker is destroyed, which is how its release is seen
    // further down.
    QPointer<SharingPicker> first = pickers.activeSharingPicker();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->image().size(), QSize(1080, 1920));
    EXPECT_EQ(first->text(), QStringLiteral("T \u2014 A \u00B7 ") + MacNowPlayingShareCard::productWebAddress());
    // The dark accent (green) in the glow, though nothing here is dark.
    const ShareCardLayout layout = composer.card()->layout();
    // The picker's image has the full card size, so the layout's coordinates apply to it directly.
    // At x = 200 the point lies well left of the bars, which start at 494.5.
    const QColor glow = first->image().pixelColor(200, int(layout.equalizer.center().y()));
    EXPECT_GT(glow.green(), 25);
    EXPECT_LT(glow.red(), 4);

    // A second share, from another sheet too, releases the first picker.
    MacNowPlayingShareComposer other;
    // Both composers point at the same slot, and that is what makes the second share replace the
    // first one's picker.
    other.setPickers(&pickers);
    other.setData(card(MacNowPlayingShareCardData::Kind::album, QString()));
    QSignalSpy changes(&pickers, &SharingPickerSlot::activeSharingPickerChanged);
    ASSERT_TRUE(other.share());
    // Replacing is a single change: the slot does not announce an empty state between the two
    // pickers.
    EXPECT_EQ(changes.count(), 1);
    // The test runs no event loop after the share, so the old picker has to be gone by the time
    // share() returns.
    EXPECT_TRUE(first.isNull());
    // An empty artist is not left out of the text: the dash stays, followed by two spaces.
    EXPECT_EQ(pickers.activeSharingPicker()->text(),
        QStringLiteral("T \u2014  \u00B7 ") + MacNowPlayingShareCard::productWebAddress());
    // The first composer's targets went with its picker.
    composer.copy();
    // Saving needs the composer's own picker to be alive. Without it the call reports failure and
    // leaves no file behind.
    EXPECT_FALSE(composer.saveImage(QUrl::fromLocalFile(QDir::home().filePath(QStringLiteral("gone.png")))));
    EXPECT_FALSE(QFile::exists(QDir::home().filePath(QStringLiteral("gone.png"))));
}

TEST_F(ShareComposerTest, CopyAndSaveImageHandOnTheRenderedCard)
{
    MacNowPlayingShareComposer composer;
    composer.setPickers(&pickers);
    composer.setData(card(MacNowPlayingShareCardData::Kind::nowPlaying, QString()));
    // Has to come before copying and saving, because both work through the picker that this puts
    // in the slot.
    ASSERT_TRUE(composer.share());

    composer.copy();
    // The clipboard keeps ownership of this object, so it is only read. One copy offers the
    // picture and the text together, and the receiver takes the form it can use.
    const QMimeData *clipboard = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(clipboard);
    EXPECT_EQ(decoded(clipboard->data(QStringLiteral("image/png"))).size(), QSize(1080, 1920));
    EXPECT_EQ(clipboard->text(), QStringLiteral("T \u2014  \u00B7 ") + MacNowPlayingShareCard::productWebAddress());

    const QString saved = QDir::home().filePath(QStringLiteral("Pictures/T.png"));
    EXPECT_TRUE(composer.saveImage(QUrl::fromLocalFile(saved)));
    EXPECT_EQ(composer.saveError(), QString());
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(decoded(file.readAll()).size(), QSize(1080, 1920));

    // The name taken by a folder: the reason shows, the folder stays as it was.
    const QString taken = QDir::home().filePath(QStringLiteral("Taken.png"));
    // The inner folder makes the target non-empty, so a save that cleared the way first would show
    // up as lost content.
    ASSERT_TRUE(QDir().mkpath(taken + QStringLiteral("/inside")));
    QSignalSpy errors(&composer, &MacNowPlayingShareComposer::saveErrorChanged);
    EXPECT_FALSE(composer.saveImage(QUrl::fromLocalFile(taken)));
    EXPECT_EQ(errors.count(), 1);
    EXPECT_TRUE(composer.saveError().contains(QStringLiteral("Taken.png"))) << composer.saveError().toStdString();
    EXPECT_TRUE(QFileInfo(taken).isDir());
    EXPECT_TRUE(QFileInfo::exists(taken + QStringLiteral("/inside")));
    // Looks for leftovers as well: a temporary file named after the target would match the
    // pattern. The Hidden flag is needed because AllEntries does not include hidden files.
    EXPECT_EQ(
        QDir::home().entryList({QStringLiteral("Taken*")}, QDir::AllEntries | QDir::Hidden), QStringList {"Taken.png"});

    // A later save that works clears the reason.
    EXPECT_TRUE(composer.saveImage(QUrl::fromLocalFile(saved)));
    EXPECT_EQ(composer.saveError(), QString());
}
