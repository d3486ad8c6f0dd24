/*
 * Checks what happens to commands for the render thread when it stops taking them. The tests write
 * commands as short texts, post them to a lane and pop them again as text, so whole sequences
 * compare as lists. A posted command goes into a queue of fixed size while there is room; after
 * that it waits on the posting side, where later commands collapse earlier ones, until flush()
 * sends the rest. One thread plays both sides in turn, so the results don't depend on timing.
 */
#include "velmo/playback/render_command_lane.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <array>

using namespace velmo;

namespace {

using Kind = RenderCommand::Kind;

// Streams are only passed along, never read: four distinct addresses do.
std::array<char, 4> streamSlots;
// Only the names 'a' to 'd' have a slot. The address serves as an identity and must not be
// dereferenced.
DecodeStream *stream(char name)
{
    return reinterpret_cast<DecodeStream *>(&streamSlots[size_t(name - 'a')]);
}
// Turns the distance from the first slot back into the letter, so it takes only pointers made by
// stream(), not null.
char streamName(const DecodeStream *stream)
{
    return char('a' + (reinterpret_cast<const char *>(stream) - streamSlots.data()));
}

// "stop 0", "attach 0 a", "play 1", "pause 0".
RenderCommand command(const QString &text)
{
    // An attach needs its third word. A first word other than attach, stop or play is taken as a
    // pause.
    const QStringList words = text.split(QLatin1Char(' '));
    const int node = words[1].toInt();
    if (words[0] == QLatin1String("attach"))
        return {Kind::Attach, node, stream(words[2].at(0).toLatin1())};
    if (words[0] == QLatin1String("stop"))
        return {Kind::Stop, node, nullptr};
    return {words[0] == QLatin1String("play") ? Kind::Play : Kind::Pause, node, nullptr};
}

QString text(const RenderCommand &command)
{
    switch (command.kind) {
    case Kind::Attach:
        return QStringLiteral("attach %1 %2").arg(command.node).arg(QLatin1Char(streamName(command.stream)));
    case Kind::Stop:
        return QStringLiteral("stop %1").arg(command.node);
    case Kind::Play:
        return QStringLiteral("play %1").arg(command.node);
    case Kind::Pause:
        return QStringLiteral("pause %1").arg(command.node);
    }
    return {};
}

// Empties the queue, which is also how the tests make room in it again.
QStringList takeQueue(RenderCommandLane &lane)
{
    QStringList taken;
    RenderCommand next;
    while (lane.pop(next))
        taken << text(next);
    return taken;
}

} // namespace

// While the render thread takes nothing, commands wait on the main thread;
// what finally reaches it leaves every node as the whole sequence would.
TEST(RenderCommandLane, CommandsWaitingForAStalledRenderThreadCollapse)
{
    struct Case {
        const char *name;
        QStringList posted;
        QStringList delivered;
        QString dropped; // streams never handed over
    };
    // Collapsing works per node. A stop cancels what waits for its node, but a stop already
    // waiting keeps its place: in the last case the second "stop 0" removes "play 0" and the first
    // "stop 0" stays in front. A new attach, play or pause goes to the end, so in the fourth case
    // "attach 0 b" lands behind "pause 0".
    const Case cases[] = {
        {"a seek replaces the seek before it", {"stop 0", "attach 0 a", "play 0", "stop 0", "attach 0 b", "play 0"},
            {"stop 0", "attach 0 b", "play 0"}, "a"},
        {"only the last play or pause counts", {"pause 0", "play 0", "pause 0", "play 0"}, {"play 0"}, ""},
        {"a stop ends what came before it on its own node only",
            {"attach 1 c", "play 1", "attach 0 a", "play 0", "stop 0"}, {"attach 1 c", "play 1", "stop 0"}, "a"},
        {"a stream replaced by another never plays", {"stop 0", "attach 0 a", "pause 0", "attach 0 b"},
            {"stop 0", "pause 0", "attach 0 b"}, "a"},
        {"a fade's two nodes", {"stop 0", "stop 1", "attach 1 d", "play 0", "play 1", "stop 0", "pause 1"},
            {"stop 0", "stop 1", "attach 1 d", "pause 1"}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RenderCommandLane lane;
        // The render thread stopped taking commands with the queue full.
        for (std::size_t i = 0; i < RenderCommandLane::kCapacity; ++i)
            EXPECT_EQ(lane.post(command(QStringLiteral("pause 1"))), nullptr);
        QString dropped;
        for (const QString &posted : c.posted) {
            // A returned stream will not reach the render thread any more, so it is collected by
            // letter in the order it came back.
            if (const DecodeStream *gone = lane.post(command(posted)))
                dropped += QLatin1Char(streamName(gone));
        }
        EXPECT_EQ(dropped, c.dropped);
        EXPECT_EQ(lane.waitingCount(), std::size_t(c.delivered.size()));

        // It takes the queue, asks once for the rest, and the main thread sends it.
        EXPECT_EQ(takeQueue(lane).size(), qsizetype(RenderCommandLane::kCapacity));
        EXPECT_TRUE(lane.takeRoomRequest());
        EXPECT_FALSE(lane.takeRoomRequest());
        lane.flush();
        EXPECT_FALSE(lane.hasWaiting());
        EXPECT_EQ(takeQueue(lane), c.delivered);
    }
}

TEST(RenderCommandLane, AThousandSeeksWaitAsOneAndWithRoomNothingCollapses)
{
    RenderCommandLane lane;
    for (int seek = 0; seek < 1000; ++seek) {
        // Even seeks attach a and odd ones b, so the last, number 999, leaves b.
        for (const char *posted : {"stop 0", seek % 2 ? "attach 0 b" : "attach 0 a", "play 0"})
            lane.post(command(QString::fromLatin1(posted)));
        // One stop, one attach and one play at most, however many seeks have been posted.
        ASSERT_LE(lane.waitingCount(), 3u);
    }
    takeQueue(lane);
    EXPECT_TRUE(lane.takeRoomRequest());
    lane.flush();
    EXPECT_EQ(takeQueue(lane), QStringList({"stop 0", "attach 0 b", "play 0"}));

    // A render thread that keeps up gets every command as posted.
    const QStringList posted {"stop 0", "attach 0 a", "play 0", "stop 0", "attach 0 b", "pause 0"};
    for (const QString &each : posted)
        EXPECT_EQ(lane.post(command(each)), nullptr);
    EXPECT_FALSE(lane.hasWaiting());
    EXPECT_FALSE(lane.takeRoomRequest());
    EXPECT_EQ(takeQueue(lane), posted);
}
