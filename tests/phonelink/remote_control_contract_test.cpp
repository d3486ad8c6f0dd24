/*
 * Pins down the JSON that commands and player states are read from and written to. Commands are
 * decoded from literal text, including text that must be refused, while states are mostly built in
 * code, encoded and decoded again. Each check starts from a copy of one sample state and changes
 * just the fields it is about.
 */
#include "velmo/phonelink/velmo_remote_control_contract.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace velmo;
using namespace velmo::VelmoRemoteControlContract;

namespace {

State playingState()
{
    State state;
    state.deviceName = QStringLiteral("Studio");
    state.trackTitle = QStringLiteral("Blue Hour");
    state.artist = QStringLiteral("Night Owls");
    state.album = QStringLiteral("Dusk");
    state.isPlaying = true;
    state.elapsed = 93.5;
    state.duration = 201;
    state.volume = 0.75;
    state.outputName = QStringLiteral("System Output");
    state.outputSampleRate = 44100;
    return state;
}

} // namespace

// What a command reads as, case by case; nothing where the whole object is
// refused.
TEST(RemoteControlContractTest, CommandsReadStrictly)
{
    struct Case {
        const char *json;
        std::optional<Command> command;
    };
    // An explicit null value reads like a missing one, 90 reads as the double 90.0 and unknown
    // keys such as sentAt are passed over. Action names must match in case and spacing, and a
    // quoted "93" is not converted but refuses the command.
    const Case cases[] = {
        {R"({"action":"toggle"})", Command {Action::toggle, std::nullopt}},
        {R"({"action":"toggle","value":null})", Command {Action::toggle, std::nullopt}},
        {R"({"action":"seek","value":93.5})", Command {Action::seek, 93.5}},
        {R"({"action":"seek","value":90})", Command {Action::seek, 90.0}},
        {R"({"action":"volume","value":0.25,"sentAt":"2024-01-01","id":7})", Command {Action::volume, 0.25}},
        {R"({"action":"previous"})", Command {Action::previous, std::nullopt}},
        {R"({"action":"Toggle"})", std::nullopt},
        {R"({"action":" toggle "})", std::nullopt},
        {R"({"action":""})", std::nullopt},
        {R"({"action":"stop"})", std::nullopt},
        {R"({"action":"seek","value":"93"})", std::nullopt},
        {R"({"action":7})", std::nullopt},
        {R"({"action":null})", std::nullopt},
        {R"({"value":1})", std::nullopt},
        {R"(["toggle"])", std::nullopt},
        {R"("toggle")", std::nullopt},
        {R"({"action":"toggle")", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case &c : cases) {
        // A failed EXPECT lets the loop go on, so the trace is what tells which JSON failed.
        SCOPED_TRACE(c.json);
        EXPECT_EQ(Command::decode(c.json), c.command);
    }
}

// Written compactly with exactly the contract's keys, optional ones left out
// when absent, and read back equal; a number that is not finite writes
// nothing at all.
TEST(RemoteControlContractTest, StatesWriteWhatReadsBack)
{
    const State playing = playingState();
    const std::optional<QByteArray> json = playing.encoded();
    // Stops here when nothing was written, because the lines below dereference the optional.
    ASSERT_TRUE(json);
    EXPECT_FALSE(json->contains('\n'));
    // Shows compact output only while no text in playingState() holds a colon followed by a space.
    EXPECT_FALSE(json->contains(": "));
    EXPECT_TRUE(json->contains(R"("outputSampleRate":44100)")) << json->toStdString();
    EXPECT_EQ(State::decode(*json), playing);

    State idle = playing;
    idle.trackTitle.reset();
    idle.artist.reset();
    idle.album.reset();
    const QJsonObject idleObject = QJsonDocument::fromJson(*idle.encoded()).object();
    // QJsonObject lists its keys sorted, so the expected names stand in alphabetical order
    // whatever order they were written in.
    EXPECT_EQ(idleObject.keys(),
        QStringList({"deviceName", "duration", "elapsed", "isPlaying", "outputName", "outputSampleRate", "volume"}));

    // A null QString inside a set optional still counts as present: it is written as an empty
    // string, whereas reset() above leaves the key out.
    State untitled = playing;
    untitled.trackTitle = QString();
    EXPECT_TRUE(untitled.encoded()->contains(R"("trackTitle":"")"));

    // JSON has no number for NaN or infinity, so the whole state is refused instead of losing one
    // field.
    for (const double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        State broken = playing;
        broken.elapsed = bad;
        EXPECT_FALSE(broken.encoded().has_value());
    }
    State notANumber = playing;
    notANumber.volume = std::nan("");
    EXPECT_NE(notANumber, notANumber) << "a NaN is never equal to itself";
    EXPECT_FALSE((Command {Action::seek, std::nan("")}).encoded().has_value());
    // Starts from the whole number 1, which must come back as the double 1.0 however JSON spells
    // it.
    EXPECT_EQ(Command::decode(*Command {Action::volume, 1}.encoded()), (Command {Action::volume, 1.0}));

    EXPECT_FALSE(State::decode(R"({"deviceName":"Studio","isPlaying":"yes"})"));
}
