// Up Next's rows over the real player: what each row shows, clicks, the
// menu, and queue edits that reach a view as moves, removals and insertions
// (never a reset), also over a queue of 100,000 entries.
#include "tests/playback/player_fixture.h"
#include "velmo/library/mac_library.h"
#include "velmo/library/mac_library_store.h"
#include "velmo/playerviews/queue_list_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

using namespace velmo;

namespace {

class QueueListModelTest : public test::PlayerTest {
protected:
    QueueListModelTest() { makePlayer(); }

    QueueListModel &makeModel()
    {
        model = std::make_unique<QueueListModel>(*player, library);
        tester = std::make_unique<QAbstractItemModelTester>(
            model.get(), QAbstractItemModelTester::FailureReportingMode::Warning);
        resets = std::make_unique<QSignalSpy>(model.get(), &QAbstractItemModel::modelReset);
        moves = std::make_unique<QSignalSpy>(model.get(), &QAbstractItemModel::rowsMoved);
        removals = std::make_unique<QSignalSpy>(model.get(), &QAbstractItemModel::rowsRemoved);
        insertions = std::make_unique<QSignalSpy>(model.get(), &QAbstractItemModel::rowsInserted);
        return *model;
    }

    QVariant cell(int row, QueueListModel::Role role) const { return model->data(model->index(row), role); }

    // The rows' library ids, read through the model.
    QString rowIDs() const
    {
        QStringList result;
        for (int row = 0; row < model->rowCount(); ++row)
            result << cell(row, QueueListModel::LibraryIDRole).toString();
        return result.join(QLatin1Char(' '));
    }

    void clearSpies()
    {
        for (QSignalSpy *spy : {resets.get(), moves.get(), removals.get(), insertions.get()})
            spy->clear();
    }

    MacLibrary library {std::make_shared<MacLibraryStore>(MacLibraryStore::defaultDirectoryPath())};
    std::unique_ptr<QueueListModel> model;
    std::unique_ptr<QAbstractItemModelTester> tester;
    std::unique_ptr<QSignalSpy> resets, moves, removals, insertions;
};

} // namespace

// Numbers from the track number or the position, effective texts, the
// descriptor's length, the current track's rows lit and not removable.
TEST_F(QueueListModelTest, RowsShowTheirTrackAndLightTheCurrentOnes)
{
    MacTrack seven = track(QStringLiteral("a"));
    seven.descriptor.trackNumber = 7;
    seven.descriptor.durationSeconds = 61;
    MacTrack b = track(QStringLiteral("b"));
    b.descriptor.durationSeconds = 0;
    MacTrack zero = track(QStringLiteral("c"));
    zero.descriptor.trackNumber = 0;
    zero.descriptor.durationSeconds = 3725;
    zero.metadataOverride = MacTrack::MetadataOverride {};
    zero.metadataOverride->title = QStringLiteral("<i>Edited</i>");
    zero.metadataOverride->artist = QStringLiteral("Someone");
    QueueListModel &m = makeModel();
    EXPECT_EQ(m.count(), 0);
    // The current track queued twice, and a track numbered 7 twice: rows
    // are numbered by their place.
    player->play(b, {seven, b, zero, b, seven}, QStringLiteral("Trio"));
    settle();

    ASSERT_EQ(m.rowCount(), 5);
    EXPECT_EQ(m.count(), 5);
    EXPECT_EQ(m.sourceText(), "Playing from Trio");
    const struct {
        const char *number;
        const char *title;
        const char *artist;
        const char *duration;
        bool current;
    } rows[] = {
        {"1", "Song a", "Artist", "1:01", false},
        {"2", "Song b", "Artist", "0:00", true},
        {"3", "<i>Edited</i>", "Someone", "1:02:05", false},
        {"4", "Song b", "Artist", "0:00", true},
        {"5", "Song a", "Artist", "1:01", false},
    };
    for (int row = 0; row < 5; ++row) {
        EXPECT_EQ(cell(row, QueueListModel::NumberRole), QString::fromUtf8(rows[row].number)) << row;
        EXPECT_EQ(cell(row, QueueListModel::TitleRole), QString::fromUtf8(rows[row].title)) << row;
        EXPECT_EQ(cell(row, QueueListModel::ArtistRole), QString::fromUtf8(rows[row].artist)) << row;
        EXPECT_EQ(cell(row, QueueListModel::DurationRole), QString::fromUtf8(rows[row].duration)) << row;
        EXPECT_EQ(cell(row, QueueListModel::CurrentRole), rows[row].current) << row;
        EXPECT_EQ(cell(row, QueueListModel::RemovableRole), !rows[row].current) << row;
        EXPECT_EQ(m.openMenu(row), !rows[row].current) << row;
    }

    // Another track current: the light moves with one change of every row.
    QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);
    m.play(2);
    settle();
    EXPECT_EQ(currentID(), "c");
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(cell(1, QueueListModel::CurrentRole), false);
    EXPECT_EQ(cell(2, QueueListModel::CurrentRole), true);
    EXPECT_EQ(resets->size(), 0);
}

// A click plays its row's track from 0:00 in the same queue, a fresh play.
TEST_F(QueueListModelTest, AClickPlaysTheRowFromItsStartInTheSameQueue)
{
    QueueListModel &m = makeModel();
    playing(QStringLiteral("a b c d e"), QStringLiteral("a"));
    player->seek(42);
    const QList<MacTrack> queue = player->queue();
    engine->calls.clear();

    m.play(2);
    settle();
    EXPECT_EQ(currentID(), "c");
    EXPECT_EQ(player->queue(), queue);
    EXPECT_EQ(player->elapsed(), 0);
    EXPECT_FALSE(player->playCounted());
    EXPECT_TRUE(engine->calls.contains(QStringLiteral("load c.flac at 0")));
    // The current row does the same for its own track.
    m.play(2);
    settle();
    EXPECT_EQ(currentID(), "c");
    EXPECT_EQ(player->elapsed(), 0);
    // Outside the rows: nothing.
    m.play(5);
    m.play(-1);
    EXPECT_EQ(currentID(), "c");
}

// Moves, removals and additions arrive as such; the rows always read what
// the player holds.
TEST_F(QueueListModelTest, EditsArriveAsMovesRemovalsAndInsertions)
{
    QueueListModel &m = makeModel();
    playing(QStringLiteral("a b c d e"), QStringLiteral("a"));
    clearSpies();

    // The last row dragged to the top: one move.
    m.move(4, 0);
    EXPECT_EQ(queueIDs(), "e a b c d");
    EXPECT_EQ(rowIDs(), queueIDs());
    EXPECT_EQ(moves->size(), 1);
    // The first to the end: one move.
    m.move(0, 4);
    EXPECT_EQ(queueIDs(), "a b c d e");
    EXPECT_EQ(rowIDs(), queueIDs());
    EXPECT_EQ(moves->size(), 2);
    // The current row does not move.
    m.move(0, 3);
    EXPECT_EQ(queueIDs(), "a b c d e");
    EXPECT_EQ(moves->size(), 2);

    // Two rows removed through their menus: two removals.
    ASSERT_TRUE(m.openMenu(3));
    m.removeMenuRowFromQueue();
    ASSERT_TRUE(m.openMenu(1));
    m.removeMenuRowFromQueue();
    EXPECT_EQ(queueIDs(), "a c e");
    EXPECT_EQ(rowIDs(), queueIDs());
    EXPECT_EQ(removals->size(), 2);
    EXPECT_EQ(m.count(), 3);
    // Two removed by one call: runs of rows.
    player->addToQueue(tracks(QStringLiteral("f g h")));
    EXPECT_EQ(insertions->size(), 1);
    player->removeFromQueue({1, 3, 4});
    EXPECT_EQ(queueIDs(), "a e h");
    EXPECT_EQ(rowIDs(), queueIDs());
    EXPECT_EQ(removals->size(), 4);

    // Played next: one insertion after the current row.
    player->insertNext(track(QStringLiteral("x")));
    EXPECT_EQ(queueIDs(), "a x e h");
    EXPECT_EQ(rowIDs(), queueIDs());
    EXPECT_EQ(insertions->size(), 2);

    // Another album: its rows replace the old ones, still no reset.
    playing(QStringLiteral("p q"), QStringLiteral("q"));
    EXPECT_EQ(rowIDs(), "p q");
    EXPECT_EQ(m.count(), 2);
    EXPECT_EQ(resets->size(), 0);
    // Numbers follow positions after every change.
    EXPECT_EQ(cell(1, QueueListModel::NumberRole), "2");
}

// The whole library as the queue: a drag and a removal reach the view as one
// move and one removal, and nothing reads every record.
TEST_F(QueueListModelTest, AHundredThousandEntriesMoveAndShrinkInPlace)
{
    const MacTrack seed = track(QStringLiteral("seed"));
    QList<MacTrack> queue;
    queue.reserve(100000);
    for (int i = 0; i < 100000; ++i) {
        MacTrack entry = seed;
        entry.libraryID = QString::number(i);
        queue.append(entry);
    }
    QueueListModel &m = makeModel();
    // The tester reads every row after each change: too slow here.
    tester.reset();
    player->play(queue.first(), queue, std::nullopt);
    settle();
    ASSERT_EQ(m.rowCount(), 100000);
    clearSpies();

    m.move(99999, 1);
    ASSERT_EQ(moves->size(), 1);
    const QList<QVariant> move = moves->first();
    EXPECT_EQ(move.at(1).toInt(), 99999);
    EXPECT_EQ(move.at(4).toInt(), 1);
    EXPECT_EQ(cell(1, QueueListModel::LibraryIDRole), "99999");
    EXPECT_EQ(cell(2, QueueListModel::LibraryIDRole), "1");

    ASSERT_TRUE(m.openMenu(50000));
    m.removeMenuRowFromQueue();
    ASSERT_EQ(removals->size(), 1);
    EXPECT_EQ(removals->first().at(1).toInt(), 50000);
    EXPECT_EQ(m.rowCount(), 99999);
    EXPECT_EQ(cell(50000, QueueListModel::LibraryIDRole), "50000");
    EXPECT_EQ(resets->size(), 0);
    EXPECT_EQ(insertions->size(), 0);
}
