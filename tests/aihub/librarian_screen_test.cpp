// The AI librarian over generated MP3s, the real library model and the real
// player on an offline output: its model over a scripted AI service (the
// starters, the conversation, one question at a time, the reply's albums,
// playing and saving), and its page in the main window over the real AI
// service and Gemini on a fake on loopback, and after it went mid-question.
#include "platform/user_defaults.h"
#include "tests/support/fake_gemini.h"
#include "tests/support/fixture_library.h"
#include "tests/support/hub_screen_driver.h"
#include "tests/support/librarian_world.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/qt_waits.h"
#include "tests/support/scripted_librarian_ai.h"
#include "tests/support/temp_home.h"
#include "tests/support/view_harness.h"
#include "velmo/ai/ai_config.h"
#include "velmo/aihub/mac_ai_gate_model.h"
#include "velmo/aihub/mac_ai_librarian_view_model.h"
#include "velmo/library/mac_library.h"
#include "velmo/library/music_library.h"
#include "velmo/mainwindow/main_window_model.h"
#include "velmo/mainwindow/main_window_view.h"
#include "velmo/playback/desktop_player.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QQuickItem>

#include <gtest/gtest.h>

using namespace velmo;
using Model = MacAILibrarianViewModel;
using Reply = AIService::LibrarianReply;
using Turn = AIService::LibrarianTurn;

namespace {

// The address of the main window's QML inside the Qt resources. loadWindow() hands it the
// fixture's view as the initial "view" property.
const QUrl kMainWindow(QStringLiteral("qrc:/qt/qml/Velmo/App/Main.qml"));

// The standard three albums of three, and one of five.
QList<test::FixtureAlbum> albums()
{
    // The five-song album gives counts that tell the cases apart: played from its third row it
    // leaves three songs, played whole it gives five, and a three-song album beside it shows by
    // its row count which card is open.
    return test::standardFixtureAlbums()
        + QList<test::FixtureAlbum> {{QStringLiteral("Long Way Home"), QStringLiteral("Tall Tales"), 2012, {},
            {QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three"), QStringLiteral("Four"),
                QStringLiteral("Five")}}};
}

// The player's tracks carry their title in a descriptor, the library's carry it directly, hence
// the overloads. All of them keep the order of the list, so comparing titles also checks the
// order.
QStringList titlesOf(const QList<MacTrack> &tracks)
{
    QStringList titles;
    for (const MacTrack &track : tracks)
        titles.append(track.descriptor.title);
    return titles;
}

QStringList titlesOf(const QList<Track> &tracks)
{
    QStringList titles;
    for (const Track &track : tracks)
        titles.append(track.title);
    return titles;
}

QStringList titlesOf(const QList<Album> &albums)
{
    QStringList titles;
    for (const Album &album : albums)
        titles.append(album.title);
    return titles;
}

// Reads one role from each row, top to bottom, as text. A row without that role gives an empty
// string rather than being left out, so the result has as many entries as the model has rows.
QStringList column(ViewRowsModel *rows, const char *role)
{
    QStringList values;
    for (const QVariantMap &row : rows->rows())
        values.append(row.value(QString::fromLatin1(role)).toString());
    return values;
}

} // namespace

// Each test calls arrange() first, as the other helpers rely on what it builds. It then works
// either on a bare model from screen(), answered through answer(), or on the real page after
// loadWindow().
class LibrarianTest : public test::TempHomeTest {
protected:
    // Declared before the objects below because they are built over its library and defaults.
    // Members are destroyed in reverse order, so it outlives them.
    test::ViewHarness harness;
    std::unique_ptr<test::MainWindowFixture> window;
    std::unique_ptr<test::ScriptedLibrarianAI> scripted;
    std::unique_ptr<test::LibrarianWorld> world;

    // The order matters: the loaded QML window shows the fixture's view, so it goes first. The
    // world is built over both the window fixture and the scripted service, so it goes before
    // either of them.
    void TearDown() override
    {
        delete harness.window();
        world.reset();
        window.reset();
        scripted.reset();
    }

    // The main window over the library, its librarian asking the scripted
    // service, or Gemini on the fake when `gemini`.
    bool arrange(bool gemini = false)
    {
        // The albums are imported before the window fixture is built over the library. A failed
        // import returns with nothing else built, and the tests stop there through ASSERT_TRUE.
        if (!test::importFixtureLibrary(harness.library(), albums()))
            return false;
        window = std::make_unique<test::MainWindowFixture>(harness.library(), harness.defaults());
        if (gemini) {
            // Built without a service argument, so the real AI service answers and `scripted`
            // stays null. After arrange(true) neither screen() nor answer() can be used, as both
            // dereference it.
            world = std::make_unique<test::LibrarianWorld>(*window, harness.defaults());
        } else {
            // Made before the world, which receives a reference to it.
            scripted = std::make_unique<test::ScriptedLibrarianAI>(window->playlists());
            world = std::make_unique<test::LibrarianWorld>(*window, harness.defaults(), *scripted);
        }
        // Done for the scripted service too, because the models take the world's gate whichever
        // service answers them. A test that wants the gate closed turns the Gemini setting off
        // after arrange().
        world->useGemini();
        return true;
    }

    bool loadWindow()
    {
        return harness.loadUrl(kMainWindow, {{QStringLiteral("view"), QVariant::fromValue(&window->view())}}, true)
            != nullptr;
    }

    // A librarian model without any QML, over the real library and player. Needs arrange() without
    // Gemini. Each call starts a new conversation, but all models share the one scripted service,
    // so its run numbers continue: if a first model asked run 0, the next model's first question
    // is run 1.
    std::unique_ptr<Model> screen()
    {
        return std::make_unique<Model>(
            Model::Services {*scripted, window->playlists(), window->player(), world->gate()});
    }

    // The window's MusicLibrary, which holds the playlists and the albums shown, as opposed to
    // harness.library(), into which the fixture files are imported.
    MusicLibrary &library() { return window->playlists(); }

    // Finds a library track by its exact title and returns a copy, so a test may change its ID
    // without touching the library. An unknown title is recorded as a failure and yields a default
    // track; ASSERT and FAIL cannot be used here because they return without a value.
    Track track(const QString &title)
    {
        for (const Track &candidate : library().tracks()) {
            if (candidate.title == title)
                return candidate;
        }
        ADD_FAILURE() << "no track " << title.toStdString();
        return {};
    }

    // The album counterpart of track(), with the same copy and the same failure on an unknown
    // title. Tests alter the copies to make stale or vanished albums.
    Album album(const QString &title)
    {
        for (const Album &candidate : library().albums()) {
            if (candidate.title == title)
                return candidate;
        }
        ADD_FAILURE() << "no album " << title.toStdString();
        return {};
    }

    // Builds a successful reply whose songs are looked up in the library by title and kept in the
    // order given. Songs the library doesn't hold have to be added to `play` by the test itself.
    Reply reply(const QString &answer, const QStringList &songs, const QList<Album> &albums = {},
        const QStringList &followUps = {}, const QString &title = QStringLiteral("Librarian Selection"))
    {
        Reply made {answer, {}, albums, followUps, title, QStringLiteral("Processed with Google Gemini.")};
        for (const QString &song : songs)
            made.play.append(track(song));
        return made;
    }

    // Answers run `i` and waits until the screen took it.
    void answer(Model &model, qsizetype i, test::ScriptedLibrarianAI::Outcome outcome)
    {
        // The run must have been asked already. A fatal failure here leaves only this helper,
        // which is why callers wrap it in ASSERT_NO_FATAL_FAILURE to stop the test as well.
        ASSERT_GT(scripted->count(), i);
        scripted->finish(i, std::move(outcome));
        // The end of work is the signal for both kinds of outcome, so a failure can be delivered
        // through this helper just like a reply.
        VELMO_TRY_VERIFY(!model.working(), 10000);
    }

    // The stored playlists as the file holds them, once written.
    QList<Playlist> storedPlaylists()
    {
        // Saving and writing the file are separate steps, so pending writes are awaited first;
        // otherwise the file could still hold the state before the last save.
        harness.library().waitForFileWrites();
        QFile file(library().storageDirectory() + QStringLiteral("/mac-ai-playlists.json"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QList<Playlist> playlists;
        for (const QJsonValue &value : QJsonDocument::fromJson(file.readAll()).array()) {
            // An entry that cannot be read back as a playlist is dropped, so it shows up as a
            // wrong count in the tests. A file that cannot be opened gives an empty list.
            if (auto playlist = Playlist::fromJson(value))
                playlists.append(*playlist);
        }
        return playlists;
    }

    // Gives null when the item is not shown, so tests use it directly as a condition, both for
    // what must be visible and for what must not.
    QQuickItem *shown(const QString &name) { return test::shownItem(harness, name); }

    // Unlike shown(), this reads the item without a check, so the named item has to exist in the
    // loaded window.
    QString textOf(const QString &name) { return harness.find(name)->property("text").toString(); }

    // The assertion ends just this helper: the failure is recorded with the item's name, and the
    // calling test carries on.
    void press(const QString &name) { ASSERT_TRUE(test::pressInHubScreen(harness, name)) << name.toStdString(); }
};

// Starters 1 to 5 ask at once and keep their text in the field; 6 to 12 only
// fill the field and give it the focus.
TEST_F(LibrarianTest, StartersAskOrOnlyFillAndFocus)
{
    ASSERT_TRUE(arrange());
    const QList<MacLibrarianStarter> &starters = Model::starterTable();
    ASSERT_EQ(starters.size(), 12);
    for (int row = 0; row < starters.size(); ++row) {
        SCOPED_TRACE(row);
        // A new model for each row, so that no text, focus or reply from the previous starter can
        // satisfy the checks.
        const auto model = screen();
        // The service counts across all models, so this is also the number of the run this row
        // would start: 0 to 4 for the first five rows, then 5 for all the rest, which start none.
        const qsizetype asked = scripted->count();
        model->useStarter(row);
        const bool asks = row < 5;
        EXPECT_EQ(starters[row].requiresInput, !asks);
        EXPECT_EQ(model->question(), starters[row].prompt);
        EXPECT_EQ(model->questionFocused(), !asks);
        EXPECT_EQ(model->working(), asks);
        // Fatal, because the run is read by this number further down.
        ASSERT_EQ(scripted->count(), asked + (asks ? 1 : 0));
        EXPECT_EQ(model->starters()->rows()[row].value(QStringLiteral("symbol")).toString(),
            asks ? QStringLiteral("arrow.up.right") : QStringLiteral("magnifyingglass"));
        if (!asks)
            continue;
        EXPECT_EQ(scripted->run(asked).question, starters[row].prompt);
        ASSERT_NO_FATAL_FAILURE(answer(*model, asked, reply(QStringLiteral("Here."), {QStringLiteral("Kites")})));
        EXPECT_EQ(model->question(), starters[row].prompt) << "the field keeps the starter";
        EXPECT_FALSE(model->startersShown());
    }
}

// Each question goes trimmed with every earlier turn, oldest first; the
// field keeps what was typed.
TEST_F(LibrarianTest, EachQuestionCarriesTheWholeConversation)
{
    ASSERT_TRUE(arrange());
    const auto model = screen();
    // Blanks, a newline and a tab around the text: the service must get it without them, while the
    // field has to keep them.
    const QString typed = QStringLiteral(" \n Which closers do I own?\t ");
    model->setQuestion(typed);
    model->ask();
    ASSERT_EQ(scripted->count(), 1);
    EXPECT_EQ(scripted->run(0).question, QStringLiteral("Which closers do I own?"));
    EXPECT_TRUE(scripted->run(0).conversation.isEmpty());
    ASSERT_NO_FATAL_FAILURE(answer(
        *model, 0, reply(QStringLiteral("Two of them."), {QStringLiteral("Dawn Chorus"), QStringLiteral("Foghorn")})));
    EXPECT_EQ(model->question(), typed);
    // A turn holds the question as it was sent, not as typed, together with the answer and the IDs
    // of the reply's songs.
    QList<Turn> expected {{QStringLiteral("Which closers do I own?"), QStringLiteral("Two of them."),
        {track(QStringLiteral("Dawn Chorus")).id, track(QStringLiteral("Foghorn")).id}}};
    EXPECT_EQ(model->history(), expected);

    // `i` is the run number and the text counts from one, so run 1 asks "Question 2". `expected`
    // grows only after the answer, so each run is compared with the turns before it and never with
    // its own.
    for (int i = 1; i <= 5; ++i) {
        const QString question = QStringLiteral("Question %1").arg(i + 1);
        model->setQuestion(question);
        model->ask();
        ASSERT_EQ(scripted->count(), i + 1);
        EXPECT_EQ(scripted->run(i).conversation, expected);
        ASSERT_NO_FATAL_FAILURE(answer(*model, i, reply(QStringLiteral("Answer %1").arg(i + 1), {})));
        expected.append({question, QStringLiteral("Answer %1").arg(i + 1), {}});
    }
    // One turn from the opening question and four from runs 1 to 4: nothing is cut from the front
    // as the conversation grows.
    EXPECT_EQ(scripted->run(5).conversation.size(), 5) << "the sixth question carries five turns";
    EXPECT_EQ(model->history(), expected);
}

// While a question is answered nothing else is sent: not Return, not a
// follow-up, which also leaves the field's text alone. A failure shows its
// text and keeps the earlier reply; the next question clears it.
TEST_F(LibrarianTest, OneQuestionAtATimeAndAFailureKeepsTheReply)
{
    ASSERT_TRUE(arrange());
    // This model never gets a reply, which shows the failure on an empty conversation. The rest of
    // the test uses a second model, whose first question is therefore run 1.
    const auto first = screen();
    first->setQuestion(QStringLiteral("What is quiet?"));
    first->ask();
    ASSERT_NO_FATAL_FAILURE(answer(*first, 0, AIFailure(Error::failure(QStringLiteral("Gemini is unavailable.")))));
    EXPECT_EQ(first->errorText(), QStringLiteral("Gemini is unavailable."));
    // What hides the starters is an answered question, not an attempted one.
    EXPECT_TRUE(first->startersShown()) << "no question answered yet";
    EXPECT_TRUE(first->history().isEmpty());

    const auto model = screen();
    model->setQuestion(QStringLiteral("Deep cuts?"));
    model->ask();
    ASSERT_NO_FATAL_FAILURE(answer(*model, 1,
        reply(QStringLiteral("These."), {QStringLiteral("Kites")}, {},
            {QStringLiteral("Which is longest?"), QStringLiteral("Any live ones?")})));
    EXPECT_EQ(column(model->followUps(), "followUp"),
        (QStringList {QStringLiteral("Which is longest?"), QStringLiteral("Any live ones?")}));

    model->setQuestion(QStringLiteral("And the oldest?"));
    model->ask();
    ASSERT_EQ(scripted->count(), 3);
    EXPECT_FALSE(model->canAsk());
    EXPECT_TRUE(model->replyShown()) << "the earlier reply stays while the next is answered";
    // Both ways of asking are tried while run 2 is open. The run count and the field must stay as
    // they are, so the follow-up has to be refused before its text is copied into the field.
    model->ask();
    model->askFollowUp(QStringLiteral("Which is longest?"));
    EXPECT_EQ(scripted->count(), 3);
    EXPECT_EQ(model->question(), QStringLiteral("And the oldest?"));

    ASSERT_NO_FATAL_FAILURE(answer(*model, 2, AIFailure(Error::failure(QStringLiteral("The request timed out.")))));
    EXPECT_EQ(model->errorText(), QStringLiteral("The request timed out."));
    EXPECT_EQ(model->answer(), QStringLiteral("These."));
    // The failed question adds no turn. That is why the follow-up below is sent with a
    // conversation of one turn, although it is this model's third question.
    EXPECT_EQ(model->history().size(), 1);
    EXPECT_FALSE(model->startersShown());

    // With nothing running, the same call that was ignored above now fills the field and asks as
    // run 3.
    model->askFollowUp(QStringLiteral("Any live ones?"));
    ASSERT_EQ(scripted->count(), 4);
    EXPECT_EQ(model->question(), QStringLiteral("Any live ones?"));
    EXPECT_EQ(scripted->run(3).question, QStringLiteral("Any live ones?"));
    EXPECT_EQ(scripted->run(3).conversation.size(), 1);
    EXPECT_FALSE(model->errorShown());
    ASSERT_NO_FATAL_FAILURE(answer(*model, 3, reply(QStringLiteral("None live."), {})));
    EXPECT_FALSE(model->errorShown()) << "a later success does not bring the error back";
    EXPECT_EQ(model->history().size(), 2);
}

// One card per album key, with the library's current album; gone albums
// left out; one album open at a time, kept open by a reply that lists it.
TEST_F(LibrarianTest, AlbumCardsAreTheLibrarysOwnOncePerKey)
{
    ASSERT_TRUE(arrange());
    const Album longWay = album(QStringLiteral("Long Way Home"));
    // The copy keeps its album key but gets another title, so a card titled "Blue Hour" can only
    // have come from the library.
    Album staleBlue = album(QStringLiteral("Blue Hour"));
    staleBlue.title = QStringLiteral("Blue Hour (as the reply had it)");
    Album gone = longWay;
    // An ID the library doesn't know makes this album gone, even though its title and songs still
    // match a real one.
    gone.stableID = QStringLiteral("no such album");
    const auto model = screen();
    model->setQuestion(QStringLiteral("Albums?"));
    model->ask();
    // Five entries become two cards: the repeats of Long Way Home fold into its first place, the
    // unknown album drops out, and the order of first appearance stays.
    ASSERT_NO_FATAL_FAILURE(answer(*model, 0,
        reply(QStringLiteral("Two albums."), {QStringLiteral("One")}, {longWay, staleBlue, longWay, gone, longWay})));
    EXPECT_EQ(
        titlesOf(model->shownAlbums()), (QStringList {QStringLiteral("Long Way Home"), QStringLiteral("Blue Hour")}));
    EXPECT_EQ(column(model->albums(), "subtitle"),
        (QStringList {QStringLiteral("Tall Tales \u00b7 5 songs"), QStringLiteral("Night Owls \u00b7 3 songs")}));
    EXPECT_EQ(column(model->albums(), "toggleTitle"), (QStringList {QStringLiteral("Open"), QStringLiteral("Open")}));

    model->toggleAlbum(0);
    EXPECT_EQ(column(model->albums(), "toggleTitle"), (QStringList {QStringLiteral("Hide"), QStringLiteral("Open")}));
    EXPECT_EQ(column(model->openAlbumTracks(), "title"),
        (QStringList {QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three"), QStringLiteral("Four"),
            QStringLiteral("Five")}));
    EXPECT_EQ(column(model->openAlbumTracks(), "length"), QStringList(5, QStringLiteral("0:01")));
    // Opening the second card closes the first. The track count of 3 instead of 5 confirms that
    // the rows were replaced too.
    model->toggleAlbum(1);
    EXPECT_EQ(column(model->albums(), "toggleTitle"), (QStringList {QStringLiteral("Open"), QStringLiteral("Hide")}));
    EXPECT_EQ(model->openAlbumTracks()->count(), 3);
    // Toggling the card that is already open closes it and leaves no album open.
    model->toggleAlbum(1);
    EXPECT_FALSE(model->expandedAlbumID().has_value());

    // A new reply that lists the open album keeps it open; one that does not
    // shows every card closed.
    model->toggleAlbum(1);
    // The field still holds "Albums?", so ask() sends it again without setting it. Blue Hour moves
    // from the second card to the first in this reply, and stays open because the open album is
    // remembered by its ID and not by its row.
    model->ask();
    ASSERT_NO_FATAL_FAILURE(answer(*model, 1, reply(QStringLiteral("Again."), {}, {staleBlue})));
    EXPECT_EQ(column(model->albums(), "toggleTitle"), QStringList {QStringLiteral("Hide")});
    model->ask();
    ASSERT_NO_FATAL_FAILURE(answer(*model, 2, reply(QStringLiteral("Other."), {}, {longWay})));
    EXPECT_EQ(column(model->albums(), "toggleTitle"), QStringList {QStringLiteral("Open")});
    EXPECT_EQ(model->openAlbumTracks()->count(), 0);
    EXPECT_TRUE(model->songs()->rows().isEmpty()) << "no songs: no song lines";
}

// The songs, an album and an album from its third row play in order, only
// what the library still holds.
TEST_F(LibrarianTest, PlayingFromTheReply)
{
    ASSERT_TRUE(arrange());
    // Has the title and artist of a real song but an ID the library doesn't hold, so it can be
    // shown in a reply but not played.
    Track ghost = track(QStringLiteral("Kites"));
    ghost.stableID = QStringLiteral("no such track");
    const auto model = screen();
    model->setQuestion(QStringLiteral("Play something"));
    model->ask();
    Reply answered = reply(QStringLiteral("Here."), {QStringLiteral("Low Tide"), QStringLiteral("Streetlights")},
        {album(QStringLiteral("Long Way Home"))});
    // Placed between two real songs, so playback has to step over it and still go on to the song
    // after it.
    answered.play.insert(1, ghost);
    ASSERT_NO_FATAL_FAILURE(answer(*model, 0, answered));
    // The title and the song lines follow the reply and count the unknown song, 3 in all; the
    // queue made from them below holds 2.
    EXPECT_EQ(model->playSongsTitle(), QStringLiteral("Play 3 songs"));
    EXPECT_EQ(column(model->songs(), "line"),
        (QStringList {QStringLiteral("Low Tide \u2014 Harbour Lights"), QStringLiteral("Kites \u2014 June Parade"),
            QStringLiteral("Streetlights \u2014 Night Owls")}));

    DesktopPlayer &player = window->player();
    model->playSongs();
    EXPECT_EQ(titlesOf(player.queue()), (QStringList {QStringLiteral("Low Tide"), QStringLiteral("Streetlights")}));
    model->toggleAlbum(0);
    // Rows count from zero, so row 2 is "Three". The queue begins there, with the two earlier
    // songs left out of it rather than skipped.
    model->playOpenAlbum(2);
    EXPECT_EQ(titlesOf(player.queue()),
        (QStringList {QStringLiteral("Three"), QStringLiteral("Four"), QStringLiteral("Five")}));
    ASSERT_TRUE(player.currentTrack());
    EXPECT_EQ(player.currentTrack()->descriptor.title, QStringLiteral("Three"));
    // Playing the whole album replaces the shorter queue and starts over at its first song.
    model->playAlbum(0);
    EXPECT_EQ(player.queue().size(), 5);
    EXPECT_EQ(player.currentTrack()->descriptor.title, QStringLiteral("One"));
}

// Both saves store an AI mix first in "mac-ai-playlists.json" with their
// recipes; every press stores one more.
TEST_F(LibrarianTest, SavesStoreAIMixesFirstWithTheirRecipes)
{
    ASSERT_TRUE(arrange());
    const auto model = screen();
    model->setQuestion(QStringLiteral("Closers?"));
    model->ask();
    // The reply's title is nothing but spaces, which is treated as no title: the saved playlist is
    // named "New Playlist".
    ASSERT_NO_FATAL_FAILURE(answer(*model, 0,
        reply(QStringLiteral("Two closers."), {QStringLiteral("Dawn Chorus"), QStringLiteral("Foghorn")},
            {album(QStringLiteral("Blue Hour"))}, {}, QStringLiteral("   "))));
    // Changed after the answer arrived. The recipe takes the field's text at the moment of saving,
    // spaces included, and not the question that was answered.
    const QString edited = QStringLiteral("  Closers, but edited ");
    model->setQuestion(edited);
    const Date before = Date::now();
    model->saveSelection();
    QList<Playlist> stored = storedPlaylists();
    ASSERT_EQ(stored.size(), 1);
    const Playlist selection = stored.first();
    EXPECT_EQ(selection.name, QStringLiteral("New Playlist"));
    EXPECT_EQ(selection.subtitle, QStringLiteral("Two closers."));
    EXPECT_EQ(titlesOf(selection.tracks), (QStringList {QStringLiteral("Dawn Chorus"), QStringLiteral("Foghorn")}));
    EXPECT_EQ(selection.origin, Playlist::Origin::aiMix);
    EXPECT_FALSE(selection.artworkImageData.has_value());
    EXPECT_FALSE(selection.mixVersions.has_value());
    ASSERT_TRUE(selection.mixRecipe.has_value());
    EXPECT_EQ(selection.mixRecipe->prompt, edited);
    EXPECT_EQ(selection.mixRecipe->vibe, QStringLiteral("Two closers."));
    EXPECT_TRUE(selection.mixRecipe->requirements.isEmpty());
    EXPECT_EQ(selection.mixRecipe->targetCount, 2);
    EXPECT_EQ(selection.mixRecipe->adventure, MixAdventure::balanced);
    // The date has been through the JSON file, so it is compared with a slack of 1 instead of
    // exactly.
    EXPECT_GE(selection.mixRecipe->createdAt.sinceReference(), before.sinceReference() - 1);

    // The same album is saved twice on purpose: the second save must add a playlist with its own
    // ID, not replace or reuse the first.
    model->saveAlbum(0);
    model->saveAlbum(0);
    stored = storedPlaylists();
    ASSERT_EQ(stored.size(), 3);
    // New playlists go to the front, so after three saves the two album copies are at 0 and 1 and
    // the selection has moved to 2.
    for (const Playlist &saved : stored.mid(0, 2)) {
        EXPECT_EQ(saved.name, QStringLiteral("Blue Hour"));
        EXPECT_EQ(saved.subtitle, QStringLiteral("Saved from your library"));
        EXPECT_EQ(titlesOf(saved.tracks),
            (QStringList {
                QStringLiteral("Streetlights"), QStringLiteral("Last Train"), QStringLiteral("Dawn Chorus")}));
        ASSERT_TRUE(saved.mixRecipe.has_value());
        // For an album the prompt is made from its title; the edited text still in the field plays
        // no part.
        EXPECT_EQ(saved.mixRecipe->prompt, QStringLiteral("Album from AI Librarian: Blue Hour"));
        EXPECT_EQ(saved.mixRecipe->vibe, QStringLiteral("Saved from your library"));
        EXPECT_EQ(saved.mixRecipe->targetCount, 3);
    }
    EXPECT_NE(stored[0].id, stored[1].id);
    EXPECT_GE(stored[0].mixRecipe->createdAt.sinceReference(), stored[1].mixRecipe->createdAt.sinceReference());
    EXPECT_EQ(stored[2].id, selection.id) << "the newest first";

    // Without an answer the subtitle counts the songs still held; the recipe
    // asks for at least one.
    Track ghost = track(QStringLiteral("Kites"));
    ghost.stableID = QStringLiteral("no such track");
    // The subtitle and the target count differently. "Kites" with the unknown song gives "1 song",
    // as one is held, but a target of 2, as the reply named two. An empty reply gives "0 songs"
    // and a target raised from 0 to 1.
    const struct {
        QStringList songs;
        bool withGhost;
        QString subtitle;
        qint64 target;
    } cases[] = {{{QStringLiteral("Kites"), QStringLiteral("One")}, false, QStringLiteral("2 songs"), 2},
        {{QStringLiteral("Kites")}, true, QStringLiteral("1 song"), 2}, {{}, false, QStringLiteral("0 songs"), 1}};
    // Run 0 was answered at the start of the test, so these cases continue from run 1.
    qsizetype run = 1;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.subtitle.toStdString());
        model->ask();
        Reply empty = reply(QString(), c.songs);
        if (c.withGhost)
            empty.play.append(ghost);
        ASSERT_NO_FATAL_FAILURE(answer(*model, run++, empty));
        model->saveSelection();
        const Playlist &saved = library().userPlaylists().first();
        EXPECT_EQ(saved.subtitle, c.subtitle);
        EXPECT_EQ(saved.mixRecipe->targetCount, c.target);
    }
}

// In the main window over Gemini: behind the gate until Gemini is set up,
// then a starter asks, the reply's album opens and its third row plays the
// rest, a follow-up asks with the conversation, the selection is saved and
// the back control returns to the list.
TEST_F(LibrarianTest, ThePageAsksGeminiAndPlaysAndSavesItsReply)
{
    ASSERT_TRUE(arrange(true));
    // Turned off again after arrange() and before the window loads, so that the page opens behind
    // its gate.
    harness.defaults().set(AIConfig::kGeminiEnabledKey, false);
    // The fake names songs, not albums. Two come from Long Way Home and one from Salt & Static,
    // which gives the two album cards checked further down, in the order of the songs.
    world->answerWith(QStringLiteral("Album closers reward a patient listen."),
        {QStringLiteral("Three"), QStringLiteral("Five"), QStringLiteral("Foghorn")},
        {QStringLiteral("Which did I play least?")}, QStringLiteral("Album Closers"));
    ASSERT_TRUE(loadWindow());
    // Opening Albums first gives the librarian a list to return to; the back control at the end
    // carries its name.
    harness.click(QStringLiteral("sidebar.Albums"));
    harness.click(QStringLiteral("toolbar.librarian"));
    ASSERT_TRUE(shown(QStringLiteral("aiLibrarian")));
    // The pageHeader names say nothing of the librarian, so they are searched for beneath this
    // page.
    QQuickItem *page = harness.find(QStringLiteral("aiLibrarian"));
    EXPECT_EQ(harness.findUnder(page, QStringLiteral("pageHeader.title"))->property("text").toString(),
        QStringLiteral("AI Librarian"));
    QQuickItem *subtitle = harness.findUnder(page, QStringLiteral("pageHeader.subtitle"));
    EXPECT_EQ(subtitle->property("text").toString(),
        QStringLiteral("Ask natural-language questions about this computer's library"));
    // Beside the window's search field and buttons it takes a second line.
    EXPECT_FALSE(subtitle->property("truncated").toBool());
    EXPECT_TRUE(shown(QStringLiteral("aiGate.setupCard")));
    EXPECT_EQ(
        textOf(QStringLiteral("aiGate.message")), QStringLiteral("Enable Google Gemini to use AI in this edition."));

    // The setting changes while the page is open: the gate has to follow it without the page being
    // opened again, which may take a moment, hence the wait.
    harness.defaults().set(AIConfig::kGeminiEnabledKey, true);
    VELMO_TRY_VERIFY(shown(QStringLiteral("aiLibrarian.starters")), 5000);

    // A template only fills the field and focuses it.
    harness.click(QStringLiteral("aiLibrarian.starter.6"));
    QQuickItem *field = harness.find(QStringLiteral("aiLibrarian.question"));
    EXPECT_EQ(field->property("text").toString(), Model::starterTable()[6].prompt);
    EXPECT_TRUE(field->hasActiveFocus());
    // Checked before the next starter is clicked, so any request here could only come from the
    // template.
    EXPECT_TRUE(world->gemini().requests().isEmpty());

    harness.click(QStringLiteral("aiLibrarian.starter.0"));
    // Looked at directly after the click, while the request is still open; once the reply is shown
    // the progress must be gone.
    EXPECT_TRUE(shown(QStringLiteral("aiLibrarian.progress")));
    EXPECT_FALSE(harness.find(QStringLiteral("aiLibrarian.ask"))->isEnabled());
    VELMO_TRY_VERIFY(shown(QStringLiteral("aiLibrarian.reply")), 30000);
    EXPECT_FALSE(shown(QStringLiteral("aiLibrarian.progress")));
    EXPECT_FALSE(shown(QStringLiteral("aiLibrarian.starters")));
    ASSERT_EQ(world->gemini().requests().size(), 1);
    EXPECT_TRUE(QString::fromUtf8(world->gemini().requests()[0].body)
                    .contains(QStringLiteral("Current question: Ask for the best deep cuts")));
    EXPECT_EQ(textOf(QStringLiteral("aiLibrarian.answer")), QStringLiteral("Album closers reward a patient listen."));
    EXPECT_EQ(textOf(QStringLiteral("aiLibrarian.playSongs")), QStringLiteral("Play 3 songs"));
    EXPECT_EQ(textOf(QStringLiteral("aiLibrarian.song.2")), QStringLiteral("Foghorn \u2014 Harbour Lights"));
    EXPECT_EQ(textOf(QStringLiteral("aiLibrarian.album.0.title")), QStringLiteral("Long Way Home"));
    EXPECT_EQ(textOf(QStringLiteral("aiLibrarian.album.1.title")), QStringLiteral("Salt & Static"));

    // Checked while the reply is on the page, so that its songs, albums, follow-ups and save
    // controls are covered too.
    EXPECT_EQ(harness.controlsWithoutAccessibleName(), QStringList {});
    press(QStringLiteral("aiLibrarian.album.0.toggle"));
    EXPECT_EQ(textOf(QStringLiteral("aiLibrarian.album.0.toggle")), QStringLiteral("Hide"));
    // The album's rows belong to the open card, so the toggle has to be pressed first. Row 2 is
    // the third song.
    press(QStringLiteral("aiLibrarian.albumRow.2"));
    EXPECT_EQ(titlesOf(window->player().queue()),
        (QStringList {QStringLiteral("Three"), QStringLiteral("Four"), QStringLiteral("Five")}));

    press(QStringLiteral("aiLibrarian.followUp.0"));
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("Which did I play least?"));
    // This waits for the request to arrive, not for its answer, which is enough to read what was
    // sent.
    ASSERT_TRUE(world->gemini().server().waitForRequests(2, 30000));
    const QString second = QString::fromUtf8(world->gemini().requests()[1].body);
    // The doubled backslash looks for a backslash and an "n" in the body: the request is JSON,
    // where the line break between question and answer is written escaped.
    EXPECT_TRUE(second.contains(QStringLiteral("User: Ask for the best deep cuts\\nLibrarian: Album closers")))
        << second.left(600).toStdString();
    EXPECT_TRUE(second.contains(QStringLiteral("Current question: Which did I play least?")));
    // The ask button comes back once the second answer is in, so the save below is not made
    // halfway through a question.
    VELMO_TRY_VERIFY(harness.find(QStringLiteral("aiLibrarian.ask"))->isEnabled(), 30000);

    press(QStringLiteral("aiLibrarian.saveSelection"));
    ASSERT_FALSE(library().userPlaylists().isEmpty());
    EXPECT_EQ(library().userPlaylists().first().name, QStringLiteral("Album Closers"));
    // The follow-up replaced the field's text, so it is the follow-up and not the starter that
    // ends up in the recipe.
    EXPECT_EQ(library().userPlaylists().first().mixRecipe->prompt, QStringLiteral("Which did I play least?"));

    QQuickItem *back = harness.findUnder(page, QStringLiteral("pageHeader.back"));
    EXPECT_EQ(back->property("text").toString(), QStringLiteral("Albums"));
    harness.click(back);
    EXPECT_FALSE(window->model().browseDestination().has_value());
    EXPECT_TRUE(shown(QStringLiteral("albumsPage")));
}

// A typed question, then leaving mid-question: the page that opens next
// starts afresh, and the late answer changes nothing anywhere.
TEST_F(LibrarianTest, ALateAnswerAfterTheScreenWentChangesNothing)
{
    ASSERT_TRUE(arrange());
    ASSERT_TRUE(loadWindow());
    harness.click(QStringLiteral("sidebar.Albums"));
    harness.click(QStringLiteral("toolbar.librarian"));
    // Typed into the field: Shift+Return starts a line, Return asks.
    harness.click(QStringLiteral("aiLibrarian.question"));
    harness.type(QStringLiteral(" What is quiet?"));
    // Adds a line break to the field without asking. It is still there in the field's text below,
    // while the question that was sent has lost both it and the leading space.
    harness.press(Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(scripted->count(), 0);
    harness.press(Qt::Key_Return);
    ASSERT_EQ(scripted->count(), 1);
    EXPECT_EQ(scripted->run(0).question, QStringLiteral("What is quiet?"));
    EXPECT_EQ(textOf(QStringLiteral("aiLibrarian.question")), QStringLiteral(" What is quiet?\n"));
    EXPECT_TRUE(shown(QStringLiteral("aiLibrarian.progress")));
    // A QPointer turns null when its model is deleted, so it can be used to wait for the old
    // page's model to go without keeping it alive.
    const QPointer<Model> asked = window->view().librarianPage();

    harness.click(harness.findUnder(harness.find(QStringLiteral("aiLibrarian")), QStringLiteral("pageHeader.back")));
    ASSERT_TRUE(shown(QStringLiteral("albumsPage")));
    harness.click(QStringLiteral("toolbar.librarian"));
    Model *fresh = window->view().librarianPage();
    ASSERT_TRUE(fresh);
    // Holds whether or not the old model has been deleted by now: if it has, the pointer is null,
    // and `fresh` was just found not to be.
    EXPECT_NE(fresh, asked.data());
    EXPECT_TRUE(shown(QStringLiteral("aiLibrarian.starters")));
    EXPECT_FALSE(shown(QStringLiteral("aiLibrarian.progress")));
    EXPECT_EQ(textOf(QStringLiteral("aiLibrarian.question")), QString());
    // The old model must be gone before the answer is released below, otherwise this would test an
    // answer to a model that still exists.
    VELMO_TRY_VERIFY(!asked, 5000);

    scripted->finish(0, reply(QStringLiteral("Late."), {QStringLiteral("Kites")}));
    // Waiting for the delivery gives the checks below their meaning: without it they would also
    // pass if the answer simply had not arrived yet.
    VELMO_TRY_VERIFY(scripted->delivered() == 1, 5000);
    EXPECT_FALSE(fresh->replyShown());
    EXPECT_TRUE(fresh->history().isEmpty());
    EXPECT_TRUE(shown(QStringLiteral("aiLibrarian.starters")));
    EXPECT_TRUE(window->player().queue().isEmpty());
}
