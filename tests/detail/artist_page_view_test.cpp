// The artist page and the About companion in the main window on the private
// Xvfb, over three albums of nine silent FLACs each by one artist and one
// album of another: the counts, a double click queueing the artist's songs,
// a tile opening its album, no notes, backdrop, "More" or radio without
// their services; About beside an album; a biography shown as typed.
#include "tests/detail/artist_notes_fakes.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/fake_http_server.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/qt_waits.h"
#include "tests/support/temp_home.h"
#include "tests/support/view_harness.h"
#include "velmo/detail/about_companion.h"
#include "velmo/detail/mac_album_companion_registry.h"
#include "velmo/detail/mac_album_detail_model.h"
#include "velmo/detail/mac_artist_detail_model.h"
#include "velmo/library/mac_library.h"
#include "velmo/mainwindow/main_window_model.h"
#include "velmo/mainwindow/main_window_view.h"
#include "velmo/playback/desktop_player.h"
#include "velmo/playback/desktop_radio_player.h"
#include "velmo/radio/mac_radio_coordinator.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmo;

namespace {

// Shows the artist page and the About companion in a real window over generated audio files, and
// drives them with clicks. load() makes the files, imports them, builds the window fixture and
// adds notes or radio as asked; the tests then open an artist or an album and look up QML items by
// name. Effects are checked both on the items and in the player behind them. Opening and playing
// take effect over time, so the tests wait for an item or a player state before they go on.
const QUrl kMainWindow(QStringLiteral("qrc:/qt/qml/Velmo/App/Main.qml"));

// Makes one second of silent mono audio at 8000 Hz, with the tags the library groups by. The file
// name carries album and track but not the artist, so an album title should belong to one artist
// here. The date is the same throughout and cannot set the albums apart.
QString silentFlac(const QString &artist, const QString &album, int track)
{
    return test::makeMedia(QStringLiteral("artist-page-%1-%2.flac").arg(album).arg(track),
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("anullsrc=r=8000:cl=mono:d=1"), QStringLiteral("-c:a"), QStringLiteral("flac"),
            QStringLiteral("-metadata"), QStringLiteral("title=%1 %2").arg(album).arg(track),
            QStringLiteral("-metadata"), QStringLiteral("artist=%1").arg(artist), QStringLiteral("-metadata"),
            QStringLiteral("album_artist=%1").arg(artist), QStringLiteral("-metadata"),
            QStringLiteral("album=%1").arg(album), QStringLiteral("-metadata"), QStringLiteral("date=2019"),
            QStringLiteral("-metadata"), QStringLiteral("track=%1").arg(track)});
}

// Null is allowed and gives empty text, so a lookup that finds nothing leads to a failed
// comparison rather than a crash.
QString textOf(QQuickItem *item)
{
    return item ? item->property("text").toString() : QString();
}

} // namespace

// Keeps the window's services as members, because the fixture and the QML go on using them after
// load() has returned.
class ArtistPageViewTest : public test::TempHomeTest {
protected:
    test::ViewHarness harness;
    test::FakeArtistNotes notes;
    MacAlbumCompanionRegistry companions;
    std::unique_ptr<test::MainWindowFixture> fixture;

    // Takes things down from the user to the used: the window before the view it shows, the
    // coordinator before its radio player, and that before the fixture whose player it was built
    // on.
    void TearDown() override
    {
        delete harness.window();
        radio.reset();
        radioPlayer.reset();
        fixture.reset();
    }

    std::unique_ptr<DesktopRadioPlayer> radioPlayer;
    std::unique_ptr<MacRadioCoordinator> radio;
    // The radio loader adds the source of each request here, so a test can tell which stations
    // were asked for and how often.
    QList<MacRadioSource> stations;

    // Without the flags the notes and the radio pointers stay null, which is how the tests get a
    // window without those services. It returns false when the import or the window fails.
    bool load(bool withNotes, bool withRadio = false)
    {
        QStringList files;
        for (const char *album : {"Morning", "Noon", "Night"}) {
            for (int track = 1; track <= 9; ++track)
                files << silentFlac(QStringLiteral("Ava Lune"), QString::fromLatin1(album), track);
        }
        // A second artist with a single album, needed for the case where the companion has no
        // other albums to list. It brings the import to 3 × 9 + 1 = 28 files.
        files << silentFlac(QStringLiteral("Rio"), QStringLiteral("Alone"), 1);
        bool finished = false;
        harness.library().importFiles(files, false, [&finished] { finished = true; });
        // The import reports back through its callback, so the event loop has to run meanwhile.
        // The limit is generous at two minutes, and four albums must come out of it.
        if (!QTest::qWaitFor([&finished] { return finished; }, 120000) || harness.library().albums().size() != 4)
            return false;
        test::MainWindowFixtureOptions options;
        options.albumCompanions = &companions;
        options.artistNotes = withNotes ? &notes : nullptr;
        fixture = std::make_unique<test::MainWindowFixture>(harness.library(), harness.defaults(), options);
        AboutCompanionServices about;
        about.library = &harness.library();
        about.online = &fixture->online();
        about.defaults = &harness.defaults();
        about.navigation = &fixture->navigationRequests();
        if (withRadio) {
            // Built on the fixture's player, so this can only follow the fixture. A station then
            // plays through the same queue the tests read.
            radioPlayer = std::make_unique<DesktopRadioPlayer>(fixture->player());
            // A loader that answers the artist's own library tracks.
            radio = std::make_unique<MacRadioCoordinator>(
                *radioPlayer, [this] { return harness.library().tracks(); }, std::make_unique<test::NoRadioSession>(),
                [this](MacRadioSource source, QSet<QString>, QSet<QString>, int count,
                    CancellationToken) -> QCoro::Task<AIResult<MacRadioLoadResult>> {
                    // The source is recorded before the lookup, so a request for an unknown artist
                    // shows up in the list too.
                    stations.append(source);
                    const std::optional<MacArtistSummary> summary = harness.library().artistSummary(source.name);
                    if (!summary)
                        co_return AIError(AIError::Case::noResults);
                    // The first tracks up to the requested count, or fewer if the artist has
                    // fewer. The two sets and the cancellation token are not used, so the answer
                    // depends only on the library.
                    co_return MacRadioLoadResult {QString(), QString(), summary->tracks.mid(0, count)};
                });
            about.radio = radio.get();
        }
        registerAboutCompanion(companions, about);
        QQuickWindow *window = harness.loadUrl(
            kMainWindow, {{QStringLiteral("view"), QVariant::fromValue(&fixture->view())}}, true, {1280, 900});
        if (!window)
            return false;
        fixture->model().closeSettings();
        return true;
    }

    // The name must be in the library, as the summary is dereferenced unchecked. The result tells
    // whether the counts line appeared within five seconds.
    bool openArtist(const QString &name)
    {
        fixture->model().openArtist(*harness.library().artistSummary(name));
        return QTest::qWaitFor([this] { return harness.findIfAny(QStringLiteral("artistPage.counts")); }, 5000);
    }

    // A title without a match gives a default album; the titles used here are the four that load()
    // imports.
    MacAlbum albumTitled(const QString &title)
    {
        for (const MacAlbum &album : harness.library().albums()) {
            if (album.title == title)
                return album;
        }
        return {};
    }

    // Returns null for an item that does not exist and for one that is hidden, since either way
    // the user sees nothing. In Qt, an item under an invisible parent counts as hidden too.
    QQuickItem *shown(const QString &name)
    {
        QQuickItem *item = harness.findIfAny(name);
        return item && item->isVisible() ? item : nullptr;
    }
};

TEST_F(ArtistPageViewTest, ThreeAlbumsQueueFromTheThirdSongAndATileOpensItsAlbum)
{
    ASSERT_TRUE(load(false));
    ASSERT_TRUE(openArtist(QStringLiteral("Ava Lune")));
    EXPECT_EQ(textOf(harness.find(QStringLiteral("artistPage.counts"))), QStringLiteral("3 albums · 27 songs"));
    EXPECT_EQ(harness.findIfAny(QStringLiteral("artistPage.notes")), nullptr);
    EXPECT_EQ(shown(QStringLiteral("artistPage.more")), nullptr);
    EXPECT_FALSE(harness.find(QStringLiteral("artistPage.backdrop"))->property("active").toBool());
    EXPECT_TRUE(harness.controlsWithoutAccessibleName().isEmpty())
        << harness.controlsWithoutAccessibleName().join(", ").toStdString();
    // Only the rows in view exist.
    EXPECT_EQ(harness.findIfAny(QStringLiteral("artistSong.26")), nullptr);

    auto *list = harness.find(QStringLiteral("artistPage.list"));
    // Song indexes start at 0, so 2 is the third song; the model translates it into a list row,
    // which also counts the header and album rows.
    const int third = fixture->view().artistPage()->rows()->rowOfSong(2);
    // In the middle of the list (ListView.Center): at its foot the row
    // ends up under the player bar once the list has settled.
    QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, third), Q_ARG(int, 1));
    VELMO_TRY_VERIFY(shown(QStringLiteral("artistSong.2")), 5000);
    QQuickItem *row = harness.find(QStringLiteral("artistSong.2"));
    harness.doubleClick(row);
    const QList<MacTrack> tracks = harness.library().artistSummary(QStringLiteral("Ava Lune"))->tracks;
    VELMO_TRY_VERIFY(fixture->player().currentTrack().has_value(), 5000);
    EXPECT_EQ(fixture->player().currentTrack()->libraryID, tracks[2].libraryID);
    // The queue must hold the artist's 27 songs in page order, not just those from the clicked one
    // on; only the current track tells where playback began.
    QStringList queued;
    for (const MacTrack &track : fixture->player().queue())
        queued << track.libraryID;
    QStringList expected;
    for (const MacTrack &track : tracks)
        expected << track.libraryID;
    EXPECT_EQ(queued, expected);
    // A queue started from the page has no title, unlike a radio queue, which carries the
    // station's name.
    EXPECT_FALSE(fixture->player().queueTitle().has_value());

    // The tiles' row in the middle, clear of the player bar.
    QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, 2), Q_ARG(int, 1));
    VELMO_TRY_VERIFY(shown(QStringLiteral("artistPage.album.2")), 5000);
    harness.click(QStringLiteral("artistPage.album.2"));
    VELMO_TRY_COMPARE(fixture->view().detailPage(), QStringLiteral("album"), 5000);
    // The albums in album order: Morning, Night, Noon.
    EXPECT_EQ(fixture->view().albumPage()->title(), QStringLiteral("Noon"));
    // The album was opened from the artist page, so its back label carries the artist's name.
    EXPECT_EQ(fixture->view().albumPage()->backLabel(), QStringLiteral("Ava Lune"));
}

TEST_F(ArtistPageViewTest, AboutBesideAnAlbumOpensAnotherWithAboutStillShown)
{
    ASSERT_TRUE(load(false));
    fixture->model().openAlbum(albumTitled(QStringLiteral("Noon")));
    VELMO_TRY_VERIFY(fixture->view().albumPage() != nullptr, 5000);
    fixture->view().albumPage()->setCompanionMode(MacAlbumCompanionMode::about);
    VELMO_TRY_VERIFY(shown(QStringLiteral("aboutCompanion.counts")), 5000);
    EXPECT_EQ(textOf(harness.find(QStringLiteral("aboutCompanion.counts"))), QStringLiteral("3 albums · 27 songs"));
    EXPECT_EQ(shown(QStringLiteral("aboutCompanion.notes")), nullptr);
    EXPECT_EQ(shown(QStringLiteral("aboutCompanion.radio")), nullptr);
    EXPECT_EQ(shown(QStringLiteral("aboutCompanion.noOtherAlbums")), nullptr);
    VELMO_TRY_VERIFY(shown(QStringLiteral("aboutCompanion.album.1")), 5000);
    // The cast relies on the mode set above: with About chosen, the companion model is of this
    // type.
    auto *companion = static_cast<MacAlbumArtistCompanionModel *>(fixture->view().albumPage()->companionModel());
    const auto titleAt = [companion](int row) {
        return companion->otherAlbums()
            ->data(companion->otherAlbums()->index(row), AlbumTilesModel::titleRole)
            .toString();
    };
    // The companion's own controls are named (the album page's list is not this test's).
    QStringList unnamed;
    // The check covers the whole window, so the names are filtered by their prefix to judge only
    // the companion.
    for (const QString &control : harness.controlsWithoutAccessibleName()) {
        if (control.startsWith("about"))
            unnamed << control;
    }
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(", ").toStdString();
    // Album order: by title.
    EXPECT_EQ(titleAt(0), QStringLiteral("Morning"));
    EXPECT_EQ(titleAt(1), QStringLiteral("Night"));

    // Noon is the open album and therefore not listed, which leaves Morning as tile 0 and Night as
    // tile 1.
    harness.click(QStringLiteral("aboutCompanion.album.1"));
    VELMO_TRY_COMPARE(fixture->view().albumPage()->title(), QStringLiteral("Night"), 5000);
    EXPECT_EQ(fixture->view().albumPage()->companionMode(), MacAlbumCompanionMode::about);
    VELMO_TRY_VERIFY(shown(QStringLiteral("aboutCompanion.album.0")), 5000);

    // An artist of one album.
    fixture->model().openAlbum(albumTitled(QStringLiteral("Alone")));
    VELMO_TRY_VERIFY(shown(QStringLiteral("aboutCompanion.noOtherAlbums")), 5000);
    EXPECT_EQ(textOf(harness.find(QStringLiteral("aboutCompanion.counts"))), QStringLiteral("1 album · 1 song"));
}

TEST_F(ArtistPageViewTest, AboutBesideAnAlbumStartsTheArtistsRadio)
{
    ASSERT_TRUE(load(false, true));
    // The switch must be on for the button to start a station; with it off, the button would offer
    // to set the radio up instead.
    fixture->online().setEnabled(true);
    fixture->model().openAlbum(albumTitled(QStringLiteral("Noon")));
    VELMO_TRY_VERIFY(fixture->view().albumPage() != nullptr, 5000);
    fixture->view().albumPage()->setCompanionMode(MacAlbumCompanionMode::about);
    VELMO_TRY_VERIFY(shown(QStringLiteral("aboutCompanion.radio")), 5000);
    QQuickItem *button = harness.find(QStringLiteral("aboutCompanion.radio"));
    EXPECT_EQ(textOf(button), QStringLiteral("Start Ava Lune Radio"));
    // The button sits below the other albums: scroll it into view.
    for (QQuickItem *child : harness.find(QStringLiteral("aboutCompanion"))->childItems()) {
        if (child->inherits("QQuickGridView"))
            QMetaObject::invokeMethod(child, "positionViewAtEnd");
    }
    // Lets the scrolled grid settle, so that the click is aimed at the button's new position.
    QTest::qWait(50);
    harness.click(button);
    VELMO_TRY_COMPARE(fixture->player().queueTitle(), std::optional<QString>(QStringLiteral("Ava Lune Radio")), 5000);
    EXPECT_EQ(stations, QList<MacRadioSource> {MacRadioSource::artist(QStringLiteral("Ava Lune"))});
    // The artist has 27 songs, so a queue of 25 is as long as the count passed to the loader and
    // not the whole library list.
    EXPECT_EQ(fixture->player().queue().size(), 25);
    EXPECT_EQ(fixture->player().currentTrack()->libraryID, fixture->player().queue().first().libraryID);
    EXPECT_EQ(radio->activeSession()->title, QStringLiteral("Ava Lune Radio"));
    EXPECT_EQ(shown(QStringLiteral("aboutCompanion.radioError")), nullptr);
}

TEST_F(ArtistPageViewTest, ABiographyWithMarkupShowsAsTypedAndFetchesNothing)
{
    // No routes are needed: the server is only there to log a request, should the image address in
    // the text ever be followed.
    test::FakeHttpServer server;
    const QString biography
        = QStringLiteral("<img src=\"%1x.png\"> sings.").arg(server.baseUrl().toString(QUrl::FullyEncoded));
    // Put into the fake's cache before the window loads, with no photo, so that the biography is
    // all the page has to show.
    notes.cache[QStringLiteral("ava lune")] = {std::nullopt, biography};
    ASSERT_TRUE(load(true));
    ASSERT_TRUE(openArtist(QStringLiteral("Ava Lune")));
    VELMO_TRY_VERIFY(shown(QStringLiteral("artistPage.biography")), 5000);
    QQuickItem *text = harness.find(QStringLiteral("artistPage.biography"));
    EXPECT_EQ(textOf(text), biography);
    // Plain text is what makes the item show the tag as characters; equal text alone would not
    // prove it, as the property holds the same string in a rich format too.
    EXPECT_EQ(text->property("textFormat").toInt(), Qt::PlainText);
    EXPECT_EQ(textOf(harness.find(QStringLiteral("artistPage.notesHeadline"))), QStringLiteral("About"));
    // A fetch would start only after the text is shown, so the pause gives it time to reach the
    // server before the log is expected to be empty.
    QTest::qWait(200);
    EXPECT_TRUE(server.requests().isEmpty());
}
