// The removal confirmations over a real library in a temporary home: the
// texts, what a cancel and a removal change, and a protected library.
#include "platform/sha256.h"
#include "tests/browse/menu_world.h"
#include "tests/support/temp_home.h"
#include "tests/support/test_files.h"
#include "velmo/browse/album_menu_model.h"
#include "velmo/browse/confirmation_dialogs.h"

#include <QFile>
#include <QSignalSpy>

using namespace velmo;

namespace {

// An absent override leaves metadataOverride unset, while an engaged but empty string sets an
// override whose title is empty. The title tests rely on telling these two apart. Only the ID and
// the titles are filled in.
MacTrack track(const QString &id, const QString &title, std::optional<QString> override = std::nullopt)
{
    MacTrack track;
    track.libraryID = id;
    track.descriptor.title = title;
    if (override)
        track.metadataOverride = MacTrack::MetadataOverride {*override, {}, {}, {}, {}};
    return track;
}

// Puts a request into one list in a fixed order, so one comparison covers message, explanation and
// both buttons, and index 1 is the explanation.
QStringList text(const ConfirmationRequest &request)
{
    return {request.message, request.informativeText, request.confirmTitle, request.cancelTitle};
}

const QString kGuard = QStringLiteral("Resolve the protected library-index error before changing the library.");

} // namespace

// The songs form counts distinct IDs, but the album form counts list entries, so the same repeated
// track gives different numbers in the two.
TEST(RemovalTextsTest, TheFourFormsCountDistinctTracks)
{
    const MacTrack a = track("a", "Alpha");
    const MacTrack b = track("b", "Beta %1", QStringLiteral("Beta %1 (edit)"));
    const MacTrack c = track("c", "Tagged", QStringLiteral(""));
    // The first occurrence decides the place: a, b, a, c, b becomes a, b, c.
    EXPECT_EQ(uniqueTracksByID({a, b, a, c, b}), (QList<MacTrack> {a, b, c}));
    EXPECT_TRUE(uniqueTracksByID({}).isEmpty());

    const auto songs
        = [](const QList<MacTrack> &tracks) { return text(songsRemovalRequest(uniqueTracksByID(tracks))); };
    // Two entries of one track collapse to one, so the singular wording with the title is used.
    EXPECT_EQ(songs({a, a}),
        (QStringList {"Remove “Alpha” from Library?",
            "This removes the selected song from your Velmo library. The original audio file will not be deleted.",
            "Remove", "Cancel"}));
    // Three entries hold two distinct tracks, which switches both texts to the plural and drops
    // the title.
    EXPECT_EQ(songs({a, b, a}),
        (QStringList {"Remove 2 Songs from Library?",
            "This removes the selected songs from your Velmo library. The original audio files will not be deleted.",
            "Remove", "Cancel"}));
    // The edit's title, even an empty one; a "%1" stays as typed.
    EXPECT_EQ(songs({b}).first(), "Remove “Beta %1 (edit)” from Library?");
    // The override is present though empty, so the descriptor's "Tagged" must not come back as a
    // fallback.
    EXPECT_EQ(songs({c}).first(), "Remove “” from Library?");
    EXPECT_EQ(text(trackRemovalRequest(b)),
        (QStringList {"Remove “Beta %1 (edit)” from Library?",
            "This removes the song from your Velmo library. The original audio file will not be deleted.", "Remove",
            "Cancel"}));

    // The album counts its entries as listed.
    const MacAlbum one {"k1", "Solo %2", "X", {a}};
    // The track a is listed twice, so this album counts 3 entries where the songs form would say
    // 2.
    const MacAlbum three {"k3", "Trio", "X", {a, b, a}};
    EXPECT_EQ(text(albumRemovalRequest(one)).mid(0, 2),
        (QStringList {"Remove “Solo %2” from Library?",
            "This removes 1 song from your Velmo library. The original audio file will not be deleted."}));
    EXPECT_EQ(text(albumRemovalRequest(three))[1],
        "This removes 3 songs from your Velmo library. The original audio files will not be deleted.");
}

class RemovalConfirmationTest : public test::TempHomeTest {
protected:
    // The base class is constructed first, so the temporary home exists when the world opens its
    // library and defaults inside it.
    test::MenuWorld world {home.path()};

    QString indexPath() const { return world.library.store().indexPath(); }

    // The answer of one confirmation, which the scripted presenter gives at once.
    std::optional<bool> confirmSongs(const QList<MacTrack> &tracks)
    {
        // Starts empty so that a callback that never ran differs from one that answered false; a
        // comparison with false fails on an empty optional.
        std::optional<bool> result;
        // The callback writes to a local by reference, so it has to run before this helper
        // returns. A presenter that answered later would write to a dead variable.
        world.removal.confirmRemoveTracksFromLibrary(
            tracks, world.library, world.player, [&](bool removed) { result = removed; });
        return result;
    }
};

TEST_F(RemovalConfirmationTest, NothingToRemoveAsksNothing)
{
    EXPECT_EQ(confirmSongs({}), false);
    std::optional<bool> album;
    // The braces make an album without tracks, the album counterpart of the empty list above.
    world.removal.confirmRemoveAlbumFromLibrary(
        {}, world.library, world.player, [&](bool removed) { album = removed; });
    EXPECT_EQ(album, false);
    EXPECT_TRUE(world.presenter.asked.isEmpty());

    // Without a presenter nobody is asked and nothing goes.
    RemovalConfirmation unasked;
    // The callback must run even here: the result has to become false, not stay empty.
    std::optional<bool> result;
    unasked.confirmRemoveTrackFromLibrary(
        track("a", "A"), world.library, world.player, [&](bool removed) { result = removed; });
    EXPECT_EQ(result, false);
}

// A cancel changes no byte; a removal drops the records only, and the player
// forgets the one it played.
TEST_F(RemovalConfirmationTest, OnlyTheFirstButtonRemovesAndNeverAFile)
{
    const QStringList files = test::writeAlbum(home.filePath("Music"), "Alpha", "Ava", {"A1", "A2", "A3"});
    ASSERT_TRUE(world.import(files));
    QStringList hashes;
    for (const QString &file : files)
        hashes << *Sha256::hexDigestOfFile(file);
    const QList<MacTrack> tracks = world.library.tracks();
    // The favourite and the playing track are state that a removal has to clear along with the
    // record.
    world.library.toggleFavorite(tracks[0]);
    world.player.play(tracks[0], tracks, std::nullopt);
    // Read after the favourite and the play, so that anything they saved is already part of the
    // bytes compared later.
    const QByteArray index = test::readFile(indexPath());

    world.presenter.answers = {false};
    // The repeated first track checks that the confirmation itself drops duplicates: three entries
    // are asked about as 2 songs.
    EXPECT_EQ(confirmSongs({tracks[0], tracks[1], tracks[0]}), false);
    ASSERT_EQ(world.presenter.asked.size(), 1);
    EXPECT_EQ(world.presenter.asked[0].message, "Remove 2 Songs from Library?");
    EXPECT_EQ(test::readFile(indexPath()), index);
    EXPECT_EQ(world.library.tracks(), tracks);
    EXPECT_EQ(world.player.queue(), tracks);
    EXPECT_EQ(world.player.currentTrack(), tracks[0]);
    EXPECT_EQ(world.library.favoriteIDs().size(), 1);

    // The earlier answer was used up by the first question, so the script needs a new one.
    world.presenter.answers = {true};
    EXPECT_EQ(confirmSongs({tracks[0], tracks[1]}), true);
    EXPECT_EQ(world.library.tracks(), QList<MacTrack> {tracks[2]});
    EXPECT_EQ(world.library.status(), "Removed 2 items from the library. Source files were not deleted.");
    EXPECT_EQ(world.player.queue(), QList<MacTrack> {tracks[2]});
    // Says only that the removed track is no longer current, not what takes its place.
    EXPECT_NE(world.player.currentTrack(), tracks[0]);
    EXPECT_TRUE(world.library.favoriteIDs().isEmpty());
    EXPECT_NE(test::readFile(indexPath()), index);
    for (int i = 0; i < files.size(); ++i)
        EXPECT_EQ(*Sha256::hexDigestOfFile(files[i]), hashes[i]) << files[i].toStdString();
    // One question per call: a removal that succeeds shows no further notice, unlike the protected
    // library below.
    EXPECT_EQ(world.presenter.asked.size(), 2);
}

// A protected index keeps every record: the confirmation answers false and
// tells the user the library's reason instead of reporting a removal.
TEST_F(RemovalConfirmationTest, AProtectedLibraryAnswersFalseAndShowsItsGuardText)
{
    ASSERT_TRUE(world.import(test::writeAlbum(home.filePath("Music"), "Alpha", "Ava", {"A1", "A2"})));
    // A newer version's index: the next save fails and protects the library.
    QByteArray index = test::readFile(indexPath());
    // The searched text is 16 characters long, so "99" lands directly after the colon, in front of
    // the stored number. A 1 that follows without a space would then read 991.
    const qsizetype at = index.indexOf("\"schemaVersion\":");
    // Without a match the index would be -1 and the insertion would damage some other part of the
    // file.
    ASSERT_GE(at, 0);
    index.insert(at + 16, "99");
    test::writeFile(indexPath(), index);
    // The failed save is what turns the protection on here, and it must leave the altered file as
    // it is, which the byte comparison further down checks.
    ASSERT_FALSE(world.library.persist());
    ASSERT_FALSE(world.library.libraryIsWritable());
    const QList<MacTrack> tracks = world.library.tracks();

    // Opened before the first attempt and used again at the end, so its entries must still work
    // after a refused removal.
    AlbumMenuModel menu(world.services);
    menu.open(world.library.albums().first());
    // One scripted answer is enough: the question takes it, and the notice that follows gets the
    // presenter's default of false.
    world.presenter.answers = {true};
    std::optional<bool> result;
    world.removal.confirmRemoveAlbumFromLibrary(
        world.library.albums().first(), world.library, world.player, [&](bool removed) { result = removed; });
    EXPECT_EQ(result, false);
    EXPECT_EQ(world.library.tracks(), tracks);
    EXPECT_EQ(test::readFile(indexPath()), index);
    // The question comes first and the refusal second, so the user can confirm before learning
    // that nothing was removed.
    ASSERT_EQ(world.presenter.asked.size(), 2);
    EXPECT_EQ(world.presenter.asked[0].message, "Remove “Alpha” from Library?");
    // The notice has no explanation and an empty cancel title, leaving OK as its only button text.
    EXPECT_EQ(text(world.presenter.asked[1]), (QStringList {kGuard, "", "OK", ""}));

    // The menu's item goes the same way.
    world.presenter.answers = {true};
    // The entry is found by its ID because its row is not fixed here. Were it absent, nothing
    // would be triggered and the count below would stay at 2.
    for (int row = 0; row < menu.entries().size(); ++row)
        if (menu.entries()[row].id == "remove")
            menu.trigger(row);
    EXPECT_EQ(world.presenter.asked.size(), 4);
    EXPECT_EQ(world.library.tracks(), tracks);
}

// The dialogs show one question at a time, in turn; going away answers the
// rest with a cancel.
TEST(ConfirmationDialogsTest, QuestionsWaitTheirTurn)
{
    // Declared outside the block because the dialogs' destructor still calls the waiting
    // callbacks, which append to this list.
    QList<QString> answers;
    {
        ConfirmationDialogs dialogs;
        QSignalSpy changes(&dialogs, &ConfirmationDialogs::requestChanged);
        dialogs.present({"First?", "", "Remove", "Cancel"}, [&](bool yes) { answers << QString("first %1").arg(yes); });
        dialogs.present(
            {"Second?", "", "Remove", "Cancel"}, [&](bool yes) { answers << QString("second %1").arg(yes); });
        dialogs.present({"Third?", "", "OK", ""}, [&](bool yes) { answers << QString("third %1").arg(yes); });
        EXPECT_TRUE(dialogs.showing());
        EXPECT_EQ(dialogs.message(), "First?");
        dialogs.answer(true);
        EXPECT_EQ(dialogs.message(), "Second?");
        EXPECT_EQ(answers, QStringList {"first 1"});
        dialogs.answer(false);
        EXPECT_EQ(dialogs.message(), "Third?");
        EXPECT_EQ(dialogs.cancelTitle(), "");
        // Three questions came to the front, one by present and two by answer; queuing behind a
        // shown question signals nothing.
        EXPECT_EQ(changes.size(), 3);
    }
    // The third question was on show but unanswered when the dialogs went away, so its 0 comes
    // from the destructor.
    EXPECT_EQ(answers, (QStringList {"first 1", "second 0", "third 0"}));
}
