// The browsing views in real windows on the private Xvfb: covers through the
// provider, the page header, the empty library, the backdrops and the
// artist's photos.
#include "tests/support/fixture_library.h"
#include "tests/support/temp_home.h"
#include "tests/support/view_harness.h"
#include "velmo/browse/artwork_tile_model.h"
#include "velmo/browse/browse_style.h"
#include "velmo/browse/mac_artwork_image_cache.h"
#include "velmo/design/mac_accent.h"
#include "velmo/design/mac_theme.h"
#include "velmo/library/mac_library.h"

#include <QAccessible>
#include <QBuffer>
#include <QQuickItem>
#include <QSet>
#include <QTest>

using namespace velmo;

namespace {

// The tests that bring their own ArtworkTileModel load this page by URL, because loadUrl takes
// properties such as `tiles`; the other samples are loaded by name with load().
const QUrl kBrowsePage(QStringLiteral("qrc:/velmo/tests/browse/BrowsePageSample.qml"));

// Walks the visual tree depth first, so a parent is listed before its children and siblings keep
// their childItems() order. Nothing is cleared, so `found` has to start out empty.
void collect(QQuickItem *item, const QString &objectName, QList<QQuickItem *> &found)
{
    if (item->objectName() == objectName)
        found << item;
    for (QQuickItem *child : item->childItems())
        collect(child, objectName, found);
}

// Searches from the window's content item down and returns every match, or an empty list. Only
// items that exist at this moment are found, so a delegate created later needs another call.
QList<QQuickItem *> all(QQuickWindow *window, const QString &objectName)
{
    QList<QQuickItem *> found;
    collect(window->contentItem(), objectName, found);
    return found;
}

QString accessibleName(QQuickItem *item)
{
    QAccessibleInterface *interface = QAccessible::queryAccessibleInterface(item);
    // Qt returns no interface for an item it cannot expose to accessibility. That gives an empty
    // name here, so the comparison fails instead of the test crashing.
    return interface ? interface->text(QAccessible::Name) : QString();
}

// Compares channel by channel with the tolerance included: at 6, a red of 100 accepts 94 to 106.
// Alpha is ignored.
bool near(QColor actual, QColor expected, int tolerance)
{
    return std::abs(actual.red() - expected.red()) <= tolerance
        && std::abs(actual.green() - expected.green()) <= tolerance
        && std::abs(actual.blue() - expected.blue()) <= tolerance;
}

// The colour at an item's point, in a frame rendered now.
QColor colourAt(test::ViewHarness &harness, QQuickItem *item, QPointF point)
{
    const QImage frame = harness.grab();
    // The grabbed frame is in device pixels while scene coordinates are logical, so the point is
    // scaled first. At a ratio of 2, scene point (10, 20) reads pixel (20, 40).
    const QPointF inWindow = item->mapToScene(point) * frame.devicePixelRatio();
    return frame.pixelColor(inWindow.toPoint());
}

// Scrolled up under the pinned header, the first cover fades out.
void expectFadesUnderTheHeader(test::ViewHarness &harness)
{
    QQuickItem *header = harness.find(QStringLiteral("header"));
    QQuickItem *grid = harness.find(QStringLiteral("grid"));
    QQuickItem *tile = harness.find(QStringLiteral("tile"));
    const QPointF middle(tile->width() / 2, tile->height() / 2);
    // Sampled before scrolling, as the reference for the same point of the same tile once it is
    // under the header.
    const QColor cover = colourAt(harness, tile, middle);
    // Scrolls by the distance that puts the tile's middle 20 below the header's top. If the middle
    // is at 200 in header coordinates, contentY grows by 180.
    grid->setProperty("contentY", grid->property("contentY").toReal() + tile->mapToItem(header, middle).y() - 20);
    QTest::qWait(20);
    // Checks that the scroll really took the sampled point at least 30 above the header's lower
    // edge; a grid that stopped short would make the colour comparison meaningless. A failed
    // ASSERT leaves only this helper, not the calling test.
    ASSERT_LT(tile->mapToItem(header, middle).y(), header->height() - 30);
    const QColor underBar = colourAt(harness, tile, middle);
    // Red and blue differences are added, so a fade that shows in either channel, or partly in
    // both, can pass the threshold. Green plays no part.
    EXPECT_GT(std::abs(underBar.blue() - cover.blue()) + std::abs(underBar.red() - cover.red()), 60)
        << cover.name().toStdString() << " " << underBar.name().toStdString();
}

} // namespace

class BrowseViewTest : public test::TempHomeTest { };

// Twelve generated tracks share one embedded cover: shown at one size, it is
// decoded once, on a worker; its buffer is hashed once.
TEST_F(BrowseViewTest, TracksSharingACoverDecodeItOnceOffTheMainThread)
{
    test::ViewHarness harness;
    QStringList titles;
    for (int i = 1; i <= 12; ++i)
        titles << QStringLiteral("Song %1").arg(i);
    ASSERT_TRUE(test::importFixtureLibrary(harness.library(),
        {{QStringLiteral("Twelve"), QStringLiteral("Dozen"), 2020, QStringLiteral("0x204060:0xd0a040"), titles}}));
    ASSERT_EQ(harness.library().tracks().size(), 12);
    // Built on the harness's own cache, so the decode counts read below include what the page's
    // tiles asked for.
    ArtworkTileModel tiles(harness.artworkCache());
    tiles.setTiles(ArtworkTileModel::trackTiles(harness.library().tracks()));
    QQuickWindow *window
        = harness.loadUrl(kBrowsePage, {{QStringLiteral("tiles"), QVariant::fromValue(&tiles)}}, false, {1000, 1000});
    ASSERT_TRUE(window);
    const QList<QQuickItem *> shown = all(window, QStringLiteral("tile"));
    // Has to come before the wait: all_of is true for an empty list, and a shorter list would
    // leave some tiles unchecked.
    ASSERT_EQ(shown.size(), 12);
    // Covers arrive from worker threads, so the tiles are polled while the event loop runs.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return std::all_of(
                shown.begin(), shown.end(), [](QQuickItem *tile) { return tile->property("showsImage").toBool(); });
        },
        10000));
    EXPECT_EQ(harness.artworkCache().decodeCount(), 1);
    EXPECT_EQ(harness.artworkCache().mainThreadDecodeCount(), 0);
    // Hashed once per distinct buffer (the library shares one per album).
    QSet<const void *> buffers;
    // The set is keyed by buffer identity, not content: tracks on one buffer add one entry, while
    // equal bytes in two buffers add two, just as ArtworkKeys hashes each buffer once. The
    // dereference needs every track to have artwork.
    for (const MacTrack &track : harness.library().tracks())
        buffers.insert(track.artworkData->storageKey());
    EXPECT_EQ(tiles.keys().digestCount(), buffers.size());
    // The tile shows the cover, not the placeholder.
    EXPECT_FALSE(shown.first()->property("showsMonogram").toBool());
}

TEST_F(BrowseViewTest, CutOffBytesShowTheMonogramAndDecodeAgain)
{
    test::ViewHarness harness;
    QImage picture(600, 600, QImage::Format_RGB32);
    picture.fill(QColor(0x30, 0x80, 0xc0));
    // The lambda ends the QBuffer's life before the bytes are used, so nothing still points at the
    // array being written.
    const QByteArray jpeg = [&] {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "JPEG");
        return bytes;
    }();
    ArtworkTileModel tiles(harness.artworkCache());
    // Half of a valid JPEG still starts like an image, so it reaches the decoder and fails there
    // for want of the remaining data.
    const QByteArray cut = jpeg.left(jpeg.size() / 2);
    tiles.setTiles({{QStringLiteral("Cut"), QStringLiteral("cut"), QStringLiteral("cut short"), cut}});
    QQuickWindow *window = harness.loadUrl(kBrowsePage, {{QStringLiteral("tiles"), QVariant::fromValue(&tiles)}});
    ASSERT_TRUE(window);
    QQuickItem *tile = harness.find(QStringLiteral("tile"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tile->property("showsMonogram").toBool(); }, 10000));
    EXPECT_FALSE(tile->property("showsImage").toBool());
    // A failed attempt counts as a decode, yet adds no bytes to the cache. That is why the second
    // setTiles() below has to raise the count to 2.
    EXPECT_EQ(harness.artworkCache().decodeCount(), 1);
    EXPECT_EQ(harness.artworkCache().cachedBytes(), 0);
    // Asked again (a new list), it is decoded again.
    tiles.setTiles({{QStringLiteral("Cut"), QStringLiteral("cut"), QStringLiteral("cut short"), cut}});
    // The tile already shows its monogram from the first failure, so the decode count is the sign
    // that a second attempt was made.
    ASSERT_TRUE(QTest::qWaitFor([&] { return harness.artworkCache().decodeCount() == 2; }, 10000));
}

TEST_F(BrowseViewTest, TheHeaderRunsBackAndItsTrailingAction)
{
    test::ViewHarness harness;
    ASSERT_TRUE(harness.importFixtureLibrary());
    QQuickWindow *window = harness.load(QStringLiteral("page-header"));
    ASSERT_TRUE(window);
    // The sample's root item is the content item's first child; it counts the actions in its own
    // properties, which the clicks below are checked against.
    QQuickItem *page = window->contentItem()->childItems().first();
    QQuickItem *back = harness.find(QStringLiteral("pageHeader.back"));
    EXPECT_EQ(accessibleName(back), QStringLiteral("Back"));
    harness.click(back);
    EXPECT_EQ(page->property("backs").toInt(), 1);
    harness.click(QStringLiteral("pageHeader.trailing"));
    EXPECT_EQ(page->property("trailing").toInt(), 1);
    EXPECT_TRUE(harness.find(QStringLiteral("accessory.sort"))->isVisible());
    EXPECT_TRUE(harness.controlsWithoutAccessibleName().isEmpty())
        << harness.controlsWithoutAccessibleName().join(u", ").toStdString();
    EXPECT_TRUE(harness.tabOrder().contains(QStringLiteral("pageHeader.back")));

    // Without its action, or without its title, no trailing button; without
    // back, no back button.
    QQuickItem *header = harness.find(QStringLiteral("header"));
    // A null variant clears the QML property, which is how a page without this action looks to the
    // header.
    header->setProperty("trailingAction", QVariant::fromValue(nullptr));
    EXPECT_FALSE(harness.find(QStringLiteral("pageHeader.trailing"))->isVisible());
    // The rule itself, tried without a window: an empty title hides the button even though an
    // action is present.
    EXPECT_FALSE(BrowseStyle::showsTrailingButton(QString(), true));
    EXPECT_TRUE(BrowseStyle::showsTrailingButton(QStringLiteral("Done"), true));
    header->setProperty("back", QVariant::fromValue(nullptr));
    EXPECT_FALSE(back->isVisible());
    // The content starts below the pinned header, and scrolled up under it
    // it fades out: the first cover no longer shows under the title.
    QQuickItem *grid = harness.find(QStringLiteral("grid"));
    // The margin equals the header's height, so the content rests below the header yet can still
    // be scrolled under it.
    EXPECT_EQ(grid->property("topMargin").toReal(), header->height());
    expectFadesUnderTheHeader(harness);

    // Without a backdrop to lay over it, the grid fades through a layer.
    ArtworkTileModel tiles(harness.artworkCache());
    tiles.setTiles(ArtworkTileModel::albumTiles(harness.library().albums()));
    ASSERT_TRUE(harness.loadUrl(kBrowsePage,
        {{QStringLiteral("tiles"), QVariant::fromValue(&tiles)}, {QStringLiteral("fadeOverBackdrop"), false}}, false,
        {1000, 620}));
    // The helper samples the cover before it scrolls. Were the placeholder still showing then, the
    // image's arrival could change the colour and pass for a fade.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return harness.find(QStringLiteral("tile"))->property("showsImage").toBool(); }, 10000));
    expectFadesUnderTheHeader(harness);
}

TEST_F(BrowseViewTest, AddMusicRunsTheImportAndFollowsTheAccent)
{
    test::ViewHarness harness;
    harness.theme().setAccentChoice(MacAccent::peregrine);
    QQuickWindow *window = harness.load(QStringLiteral("empty-library"));
    ASSERT_TRUE(window);
    QQuickItem *button = harness.find(QStringLiteral("emptyLibrary.addMusic"));
    EXPECT_EQ(button->property("text").toString(), QStringLiteral("Add Music"));
    // Close to the left edge and halfway down, to read the button's fill rather than its label.
    const QPointF edge(4, button->height() / 2);
    const QColor before = colourAt(harness, button, edge);
    EXPECT_TRUE(near(before, accentColor(MacAccent::peregrine, ColorScheme::light), 6)) << before.name().toStdString();
    harness.theme().setAccentChoice(MacAccent::coral);
    // Lets the event loop run so the new accent can reach the button before the next frame is
    // grabbed.
    QTest::qWait(20);
    const QColor after = colourAt(harness, button, edge);
    EXPECT_TRUE(near(after, accentColor(MacAccent::coral, ColorScheme::light), 6)) << after.name().toStdString();

    harness.click(button);
    EXPECT_EQ(window->contentItem()->childItems().first()->property("imports").toInt(), 1);
}

TEST_F(BrowseViewTest, ClicksGoThroughABackdrop)
{
    test::ViewHarness harness;
    ASSERT_TRUE(harness.importFixtureLibrary());
    QQuickWindow *window = harness.load(QStringLiteral("album-backdrop"));
    ASSERT_TRUE(window);
    QQuickItem *page = window->contentItem()->childItems().first();
    auto *loader = harness.find(QStringLiteral("backdrop"));
    // The loader's `item` is empty until its content exists; the cast then gives null, which the
    // assertion below catches.
    QQuickItem *backdrop = qvariant_cast<QQuickItem *>(loader->property("item"));
    ASSERT_TRUE(backdrop);
    // The click has to be tried with the picture in place, since a backdrop that is still empty
    // would prove less.
    ASSERT_TRUE(QTest::qWaitFor([&] { return backdrop->property("hasArtwork").toBool(); }, 10000));
    harness.click(harness.find(QStringLiteral("below")));
    EXPECT_EQ(page->property("clicks").toInt(), 1);
    // Qt Quick delivers no mouse events to a disabled item, so the click reaches what lies beneath
    // it.
    EXPECT_FALSE(backdrop->isEnabled());
}

// Every browsing sample renders in both appearances with no QML warning.
TEST_F(BrowseViewTest, TheSamplesRenderLightAndDark)
{
    test::ViewHarness harness;
    ASSERT_TRUE(harness.importFixtureLibrary());
    for (const char *name : {"page-header", "empty-library", "album-backdrop", "playlist-backdrop",
             "playlist-backdrop-plain", "artist-artwork"}) {
        // The appearance is set before each load, so all six samples are built afresh in both,
        // twelve loads in one harness.
        for (const MacAppearance appearance : {MacAppearance::light, MacAppearance::dark}) {
            harness.theme().setAppearance(appearance);
            QQuickWindow *window = harness.load(QString::fromLatin1(name));
            ASSERT_TRUE(window) << name;
            EXPECT_FALSE(harness.grab().isNull()) << name;
            EXPECT_TRUE(harness.warnings().isEmpty()) << name << harness.warnings().join(u'\n').toStdString();
        }
    }
    // A playlist without artwork has none to show; an album with a cover has.
    harness.load(QStringLiteral("playlist-backdrop-plain"));
    QQuickItem *plain = qvariant_cast<QQuickItem *>(harness.find(QStringLiteral("backdrop"))->property("item"));
    // An absence cannot be polled for, so this allows time for artwork to turn up before checking
    // that none did.
    QTest::qWait(50);
    EXPECT_FALSE(plain->property("hasArtwork").toBool());
}

TEST_F(BrowseViewTest, TheArtistPhotosAreNamedAndFramedOnTheSubject)
{
    test::ViewHarness harness;
    ASSERT_TRUE(harness.importFixtureLibrary());
    QQuickWindow *window = harness.load(QStringLiteral("artist-artwork"));
    ASSERT_TRUE(window);
    QQuickItem *photo = harness.find(QStringLiteral("artistPhoto"));
    EXPECT_EQ(accessibleName(photo), QStringLiteral("Photo for Night Owls"));
    QQuickItem *backdrop = harness.find(QStringLiteral("smartBackdrop"));
    // The sample's subject stands low: once found, the photo moves up from
    // the default placement (centred, 34 % down the excess).
    const QRectF initial = BrowseStyle::subjectPlacement(QSizeF(1200, 800), backdrop->size(), QRectF());
    // The placement's y is negative when the photo extends above the view. With an excess of 300
    // the default is -102, so the wait ends once y is below -152.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return backdrop->property("placement").toRectF().y() < initial.y() - 50; }, 10000))
        << backdrop->property("placement").toRectF().y() << " " << initial.y();
    const QRectF framed = backdrop->property("placement").toRectF();
    // Framing on a subject only moves the photo; its drawn size stays that of the default
    // placement.
    EXPECT_EQ(framed.size(), initial.size());
}
