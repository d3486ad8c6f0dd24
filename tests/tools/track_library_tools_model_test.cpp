// The library info window's model over a real library of ffmpeg files, with
// AcoustID, the cover catalogues and LRCLIB on one loopback fake: saving an
// edit (and writing the file), restoring, identification, chosen and found
// artwork, lyrics, and the online switch.
#include "platform/bookmark.h"
#include "platform/file_panel_presenter.h"
#include "platform/network_session.h"
#include "platform/player_clock.h"
#include "tests/online/fake_catalogue.h"
#include "tests/support/qt_waits.h"
#include "tests/support/scripted_file_panels.h"
#include "tests/support/temp_home.h"
#include "tests/support/test_images.h"
#include "tests/tools/tool_world.h"
#include "velmo/library/album_derivation.h"
#include "velmo/online/artwork_service.h"
#include "velmo/online/lyrics_service.h"
#include "velmo/online/music_brainz_request_gate.h"
#include "velmo/online/online_endpoints.h"
#include "velmo/sources/acoustid.h"
#include "velmo/tools/track_library_tools_model.h"

#include <QProcess>
#include <QSignalSpy>

#include <sys/stat.h>

#include <memory>

using namespace velmo;
using Model = TrackLibraryToolsModel;

namespace {

// Every service at the fake's address.
OnlineEndpoints endpointsAt(const QUrl &base)
{
    // Stripping the trailing slash first lets the one entry that needs a slash get exactly one,
    // and leaves the others with none. The initialiser is positional, so a new field in the
    // endpoints struct shifts what each value here means.
    const QString text = base.toString(QUrl::StripTrailingSlash);
    return OnlineEndpoints({text + QLatin1Char('/'), text, text, text, text, base.host(),
        QStringLiteral("tests@velmo.invalid"), text, text, text, text, text, text, text});
}

// Upper bound in milliseconds. The waits return as soon as their condition holds, so a passing run
// does not spend this time.
constexpr int kWait = 20000;

// The file name is built from the title and album artist, not from the duration, so two calls
// differing only in seconds name the same file. Artist and album are fixed at "Ava Lune" and
// "Tides", which the default artwork query in FoundAndChosenArtwork depends on.
QString mp3(const QString &title, const QString &albumArtist, int seconds = 1)
{
    return test::makeMedia(QStringLiteral("tools-info-%1-%2.mp3").arg(title, albumArtist).replace(' ', '_'),
        {"-f", "lavfi", "-i", QStringLiteral("sine=frequency=440:sample_rate=44100:duration=%1").arg(seconds),
            "-metadata", "title=" + title, "-metadata", "artist=Ava Lune", "-metadata", "album=Tides", "-metadata",
            "album_artist=" + albumArtist, "-c:a", "libmp3lame", "-b:a", "128k"});
}

// Reads the title with ffprobe, so a written tag is checked without going through the library or
// the model. The output options print the bare value, and trimming drops its newline. If ffprobe
// fails, the result is an empty string, which then fails the comparison.
QString probedTitle(const QString &path)
{
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"),
        {"-v", "error", "-show_entries", "format_tags=title", "-of", "default=nw=1:nk=1", path});
    ffprobe.waitForFinished(30000);
    return QString::fromUtf8(ffprobe.readAllStandardOutput()).trimmed();
}

// Wires real services to one loopback server. Each test imports files into `world`, opens a model
// on a track, and judges the result by the model's message, the library's record or the requests
// the server saw.
class TrackLibraryToolsModelTest : public test::TempHomeTest {
protected:
    TrackLibraryToolsModelTest()
    {
        // The body runs after the members below are built, so the addresses stored in
        // `world.services` already point at complete objects. Online access is on by default here;
        // SwitchedOff turns it off again.
        world.online.setEnabled(true);
        world.services.acoustID = &acoustID;
        world.services.artworkClient = &client;
        world.services.lyrics = &lyrics;
        world.services.panels = &panels;
    }

    std::unique_ptr<Model> open(const MacTrack &track) { return std::make_unique<Model>(track, world.services); }

    // Looks the track up in the library anew each time, so it shows what a save has just stored. A
    // MacTrack that a test took earlier keeps its old values. Nothing is returned for an unknown
    // id, and the tests dereference the result directly.
    std::optional<MacTrack> stored(const QString &libraryID) const
    {
        for (const MacTrack &track : world.library.tracks())
            if (track.libraryID == libraryID)
                return track;
        return std::nullopt;
    }

    // Empty bytes mean either that the track is gone or that it has no artwork.
    QByteArray artworkOf(const QString &libraryID)
    {
        const std::optional<MacTrack> track = stored(libraryID);
        const std::optional<ArtworkData> data = track ? world.library.artworkData(*track) : std::nullopt;
        return data ? data->bytes() : QByteArray();
    }

    // Waits until no background work of the model is running. Call it after starting the work,
    // since it returns at once when the flags are already clear. A timeout is recorded as a
    // failure, but the test goes on.
    static void finished(const Model &model)
    {
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return !model.identifying() && !model.findingArtwork() && !model.loadingLyrics(); }, kWait));
    }

    // The order of these members matters: each is built from ones above it. The session needs
    // `world.online` and the clock, the endpoints need the server's address, and the gate, client
    // and services need the session. Destruction runs the other way, so no service outlives its
    // session.
    test::ToolWorld world;
    SystemPlayerClock clock;
    NetworkSession session {world.online, clock};
    test::FakeHttpServer server;
    OnlineEndpoints endpoints = endpointsAt(server.baseUrl());
    MusicBrainzRequestGate gate {session};
    ArtworkService::Client client {session, endpoints, gate};
    AcoustID acoustID {session, {server.baseUrl(), QStringLiteral("T3stK3y000"), std::chrono::seconds(20)}};
    LyricsService lyrics {session, endpoints};
    test::ScriptedFilePanels panels;
};

} // namespace

// "Old" becomes "New" in the index and, with the file option, in the file;
// the title stays; Restore brings the tags back and hides itself; a moved
// file is reported as not written.
TEST_F(TrackLibraryToolsModelTest, SavingWritingAndRestoring)
{
    world.import({mp3("Old", "Ava Lune")});
    // A copy from before any edit. Its id finds the record and its bookmark finds the file
    // throughout the test.
    const MacTrack old = world.titled("Old");
    auto model = open(old);
    EXPECT_EQ(model->windowTitle(), QStringLiteral("Old \u2014 Library Info"));
    EXPECT_FALSE(model->compilationAlbum());
    EXPECT_FALSE(model->showsRestore());
    EXPECT_TRUE(model->canSave());
    model->setTitle("   ");
    EXPECT_FALSE(model->canSave());
    model->setAlbumArtist(" ");
    // The spaces around the title are part of the input; the stored and written title is expected
    // to be plain "New".
    model->setTitle(" New ");
    EXPECT_FALSE(model->canSave()) << "a blank album artist outside a compilation";
    model->setAlbumArtist("Ava Lune");
    ASSERT_TRUE(model->canSave());

    model->setWriteToSource(true);
    model->save();
    // save() returns while the file is still being written, so the final message has to be waited
    // for. The file is probed after that message, as an earlier look could still find the old tag.
    EXPECT_EQ(model->message(), Model::kWriting);
    VELMO_TRY_COMPARE(model->message(), Model::kWritten, kWait);
    const QString path = Bookmark::resolve(old.bookmark).value();
    EXPECT_EQ(probedTitle(path), QStringLiteral("New"));
    ASSERT_TRUE(stored(old.libraryID)->metadataOverride);
    EXPECT_EQ(stored(old.libraryID)->metadataOverride->title, QStringLiteral("New"));
    EXPECT_EQ(model->title(), QStringLiteral("New")) << "reloaded as the library stored it";
    EXPECT_EQ(model->headerTitle(), QStringLiteral("New"));
    // The header follows the edit, while the window title keeps the name the window was opened
    // with.
    EXPECT_EQ(model->windowTitle(), QStringLiteral("Old \u2014 Library Info"));
    EXPECT_TRUE(model->showsRestore());
    // The reload after saving resets the text fields but must leave this choice alone, because the
    // later save with the moved file relies on it.
    EXPECT_TRUE(model->writeToSource());

    // Unlike a file write, restoring is finished when the call returns, so nothing is waited for.
    model->restoreSource();
    EXPECT_EQ(model->message(), Model::kRestored);
    EXPECT_FALSE(model->showsRestore());
    EXPECT_EQ(model->title(), QStringLiteral("Old")) << "the record's imported tags";

    // With the file gone from its path, the failure is known before save() returns, so kNotWritten
    // is expected without a kWriting stage to wait through.
    ASSERT_TRUE(QFile::rename(path, path + ".moved"));
    model->setTitle("Newer");
    model->save();
    EXPECT_EQ(model->message(), Model::kNotWritten);
    EXPECT_EQ(stored(old.libraryID)->metadataOverride->title, QStringLiteral("Newer")) << "the edit stays saved";
    // Without the file option the missing file no longer matters, and the same kind of edit ends
    // in kSaved.
    model->setWriteToSource(false);
    model->setTitle("Newest");
    model->save();
    EXPECT_EQ(model->message(), Model::kSaved);
}

// An album artist "VARIOUS ARTISTS" opens as a compilation, saved as
// "Various Artists" whatever the hidden field holds.
TEST_F(TrackLibraryToolsModelTest, CompilationAlbums)
{
    world.import({mp3("Mixed", "VARIOUS ARTISTS")});
    auto model = open(world.titled("Mixed"));
    EXPECT_TRUE(model->compilationAlbum());
    // The same blank value blocks saving in SavingWritingAndRestoring; here the compilation flag
    // makes it acceptable.
    model->setAlbumArtist({});
    EXPECT_TRUE(model->canSave());
    model->save();
    EXPECT_EQ(model->message(), Model::kSaved);
    EXPECT_EQ(stored(world.titled("Mixed").libraryID)->metadataOverride->albumArtist, Model::kVariousArtists);
}

// Rounding of the score, a match applied with its recording id, the refused
// save of a blank album artist, and the failures' texts.
TEST_F(TrackLibraryToolsModelTest, IdentificationByAcoustID)
{
    // 0.875 is exact in binary, so it gives a true 87.5 and shows that a half rounds up to 88.
    // 0.874 gives 87.4 and goes down to 87.
    for (const auto &[score, percent] : std::vector<std::pair<double, qint64>> {{0.875, 88}, {1, 100}, {0.874, 87}})
        EXPECT_EQ(Model::percentage(score), percent) << score;

    world.import({mp3("Hum", "Ava Lune", 12)});
    const MacTrack hum = world.titled("Hum");
    // The reply has two ids: "r" belongs to the result and "rec-1" to the recording. The edit must
    // store the second. The score of 0.875 is what becomes 88% in the headline.
    server.route("POST", "/v2/lookup", test::FakeHttpResponse::json(R"({"status":"ok","results":[
        {"score":0.875,"id":"r","recordings":[{"id":"rec-1","title":"Humming","artists":[{"name":"Ava"}],
         "releasegroups":[{"title":"Shore"}]}]}]})"));
    auto model = open(hum);
    model->identify();
    // The busy flag is up before any event is processed, which is also what makes finished()
    // usable right after identify().
    EXPECT_TRUE(model->identifying());
    EXPECT_FALSE(model->identifyEnabled());
    finished(*model);
    ASSERT_TRUE(model->hasSuggestion()) << model->message().toStdString();
    EXPECT_EQ(model->suggestionHeadline(), QStringLiteral("AcoustID match \u00b7 88%"));
    EXPECT_EQ(model->suggestionLine(), QStringLiteral("Humming \u2014 Ava"));
    EXPECT_EQ(model->suggestionAlbum(), QStringLiteral("Shore"));
    // Applying a suggestion saves it at once, without a separate save(), and uses the suggestion
    // up.
    model->applySuggestion();
    EXPECT_EQ(model->message(), Model::kSaved);
    EXPECT_FALSE(model->hasSuggestion());
    const MacTrack::MetadataOverride edit = *stored(hum.libraryID)->metadataOverride;
    EXPECT_EQ(edit.title, QStringLiteral("Humming"));
    EXPECT_EQ(edit.album, QStringLiteral("Shore"));
    EXPECT_EQ(edit.recordingID, QStringLiteral("rec-1"));

    // The route is still in place, so the second lookup finds the same match again.
    model->identify();
    finished(*model);
    ASSERT_TRUE(model->hasSuggestion());
    // The compilation flag is cleared explicitly, since a blank album artist is refused outside a
    // compilation.
    model->setCompilationAlbum(false);
    model->setAlbumArtist(" ");
    model->applySuggestion();
    EXPECT_EQ(model->message(), Model::kNotSaved);

    // The body is a well-formed answer with no matches, so kUnreachable has to come from the 503
    // status and not from the content.
    server.route("POST", "/v2/lookup", test::FakeHttpResponse::json(R"({"status":"ok","results":[]})", 503));
    model->identify();
    finished(*model);
    EXPECT_EQ(model->message(), Model::kUnreachable);

    const QString path = Bookmark::resolve(hum.bookmark).value();
    ASSERT_TRUE(QFile::remove(path));
    // The request count is taken before the call to show that an unreadable file ends the attempt
    // before anything is sent.
    const int sent = server.requests().size();
    model->identify();
    finished(*model);
    EXPECT_EQ(model->message(), Model::kUnreadable);
    EXPECT_EQ(server.requests().size(), sent);
}

// A clicked candidate's full image and a chosen 1.1:1 file are stored as
// they are; a 2:1 image and a 40 MiB file are refused with the same text
// (the large one unread); a FIFO and a cancel change nothing.
TEST_F(TrackLibraryToolsModelTest, FoundAndChosenArtwork)
{
    world.import({mp3("Cover", "Ava Lune")});
    const MacTrack track = world.titled("Cover");
    test::FakeCatalogue catalogue;
    // The key ends in a space. The fake has this album under that exact term, so a model that
    // trimmed the query would ask for something else.
    catalogue.albumsByTerm.insert(QStringLiteral("Ava Lune Tides "), {{"Tides", "Ava Lune", 2001, {}}});
    catalogue.imageBody = test::solidImage({300, 300}, Qt::darkCyan);
    catalogue.serveOn(server);

    auto model = open(track);
    EXPECT_EQ(model->artworkQuery(), QStringLiteral("Ava Lune Tides"));
    model->setArtworkQuery(QStringLiteral("Ava Lune Tides "));
    model->searchArtwork();
    EXPECT_FALSE(model->searchEnabled());
    finished(*model);
    ASSERT_EQ(model->artworkResults()->rowCount(), 1);
    EXPECT_TRUE(test::describeRequests(server.requests()).contains(QStringLiteral("albums Ava Lune Tides ")))
        << "the query as typed";
    // The row holds a URL for a Qt Quick image provider named "remote", not the picture itself.
    EXPECT_TRUE(model->artworkResults()
                    ->data(model->artworkResults()->index(0), ArtworkSearchResults::thumbnailRole)
                    .toString()
                    .startsWith(QStringLiteral("image://remote/")));
    model->applyCandidate(0);
    VELMO_TRY_COMPARE(model->message(), Model::kArtworkSaved, kWait);
    // Equal bytes show that the downloaded image is stored without being encoded again.
    EXPECT_EQ(artworkOf(track.libraryID), catalogue.imageBody);

    const QDir home = QDir::home();
    // The file is closed, and its buffer flushed, when `file` goes out of scope, so the model can
    // read the complete image from the returned path.
    const auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile file(home.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    const QByteArray wide = test::solidImage({330, 300}, Qt::darkRed);
    const QByteArray tooWide = test::solidImage({600, 300}, Qt::darkGreen);
    // The file starts with the 1.1:1 image that is accepted on its own and is then stretched to 40
    // MiB. Its shape therefore cannot be the reason for the refusal; its size is.
    QFile huge(home.filePath("huge.png"));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    huge.write(wide);
    ASSERT_TRUE(huge.resize(40 * 1024 * 1024));
    huge.close();
    // Opening a FIFO for reading blocks until something writes to it, so a model that simply
    // opened the chosen path would hang here.
    const QString fifo = home.filePath("pipe.png");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    // One answer of the file panel with the message and cover expected afterwards. The cover is
    // not reset between cases, so order counts: the first stores `wide`, and the refused ones must
    // leave it there.
    struct Case {
        const char *name;
        std::optional<QStringList> answer;
        QString message;
        QByteArray stored;
    };
    const QByteArray found = catalogue.imageBody;
    const std::vector<Case> cases {
        {"1.1:1", QStringList {write("wide.png", wide)}, Model::kArtworkSaved, wide},
        {"2:1", QStringList {write("too-wide.png", tooWide)}, Model::kUnusableCover, wide},
        {"40 MiB", QStringList {huge.fileName()}, Model::kUnusableCover, wide},
    };
    for (const Case &each : cases) {
        model->setArtworkQuery({});
        panels.answers = {each.answer};
        // The spy must exist before the call, or a message set during it would be missed. The last
        // two cases end in the same text, so the signal, not the text, shows that the current
        // choice has been handled.
        QSignalSpy messages(model.get(), &Model::messageChanged);
        model->chooseArtworkFile();
        // The read may end before the call returns.
        EXPECT_TRUE(!messages.isEmpty() || messages.wait(kWait)) << each.name;
        EXPECT_EQ(model->message(), each.message) << each.name;
        EXPECT_EQ(artworkOf(track.libraryID), each.stored) << each.name;
    }
    EXPECT_EQ(panels.panels.last().title, QStringLiteral("Choose Album Artwork"));
    EXPECT_FALSE(panels.panels.last().canChooseDirectories);
    EXPECT_TRUE(panels.panels.last().nameFilters.join(' ').contains("*.png"));

    for (const std::optional<QStringList> &answer :
        {std::optional<QStringList>(QStringList {fifo}), std::optional<QStringList>()}) {
        // Waiting for one more recorded panel proves that the choice was really offered, so the
        // silence checked next is not just a panel that never opened.
        const int asked = panels.panels.size();
        QSignalSpy messages(model.get(), &Model::messageChanged);
        panels.answers = {answer};
        model->chooseArtworkFile();
        VELMO_TRY_COMPARE(panels.panels.size(), asked + 1, kWait);
        // A message that must not come can only be waited for within a limit, so each of these two
        // rounds takes half a second when it passes.
        EXPECT_FALSE(!messages.isEmpty() || messages.wait(500));
        EXPECT_EQ(artworkOf(track.libraryID), wide);
    }
}

// Switched off: Identify and Search are off with both hints, a search does
// nothing; the file's synced lyrics show without asking LRCLIB; a file
// without lyrics gives the offline text.
TEST_F(TrackLibraryToolsModelTest, SwitchedOff)
{
    world.online.setEnabled(false);
    // The tag holds timed lines at 1 and 5 seconds. The displayed text is expected without the
    // time stamps, and the source line still calls it synced.
    const QString withLyrics = test::makeMedia(QStringLiteral("tools-info-lyrics.flac"),
        {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=1", "-metadata", "title=Sung", "-metadata",
            "LYRICS=[00:01.00]One\n[00:05.00]Two", "-c:a", "flac"});
    world.import({withLyrics, mp3("Quiet", "Ava Lune")});

    auto sung = open(world.titled("Sung"));
    EXPECT_FALSE(sung->onlineEnabled());
    EXPECT_FALSE(sung->identifyEnabled());
    EXPECT_FALSE(sung->searchEnabled());
    // Called directly, past the disabled button, so the model itself has to refuse the search.
    sung->searchArtwork();
    EXPECT_FALSE(sung->findingArtwork());
    sung->loadLyrics();
    // Even lyrics taken from the file arrive later, so the loading flag is up first.
    EXPECT_TRUE(sung->loadingLyrics());
    finished(*sung);
    ASSERT_TRUE(sung->hasLyrics());
    EXPECT_EQ(sung->lyricsText(), QStringLiteral("One\nTwo"));
    EXPECT_EQ(sung->lyricsSourceLine(), QStringLiteral("your file \u00b7 synced"));

    auto quiet = open(world.titled("Quiet"));
    quiet->loadLyrics();
    finished(*quiet);
    EXPECT_FALSE(quiet->hasLyrics());
    EXPECT_EQ(quiet->message(), Model::kNoLyricsOffline);
    // The server is shared by both models, so this covers the track with lyrics and the one
    // without.
    EXPECT_TRUE(server.requests().isEmpty());
}

// A task outliving its window still ends its work and drops its message.
TEST_F(TrackLibraryToolsModelTest, AWriteOutlivesItsWindow)
{
    world.import({mp3("Gone", "Ava Lune")});
    const MacTrack gone = world.titled("Gone");
    auto model = open(gone);
    model->setWriteToSource(true);
    model->setTitle("Still");
    model->save();
    // The window goes away right after save() returns, with the write possibly still under way. No
    // model is left to report the end, so the file itself is checked.
    model.reset();
    const QString path = Bookmark::resolve(gone.bookmark).value();
    // The title is probed repeatedly, as the first looks may come before the write is done.
    VELMO_TRY_COMPARE(probedTitle(path), QStringLiteral("Still"), kWait);
}
