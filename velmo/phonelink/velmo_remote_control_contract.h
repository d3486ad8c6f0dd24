#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>

// The JSON between the phone's remote control and the player's remote-control
// server. Both records are written and read strictly: a member the contract
// requires must be there with its type, and a number that is not finite is
// never written.
namespace velmo::VelmoRemoteControlContract {

enum class Action { play, pause, toggle, next, previous, seek, volume };

// Each action travels as the text of its name; no other text reads.
QString toText(Action action);
std::optional<Action> actionFromText(QStringView text);

// What the desktop answers with.
struct State {
    QString deviceName;
    // All three, or none without a current track.
    std::optional<QString> trackTitle;
    std::optional<QString> artist;
    std::optional<QString> album;
    bool isPlaying = false;
    double elapsed = 0; // [s]
    double duration = 0; // [s]
    double volume = 0; // linear 0 … 1
    QString outputName;
    double outputSampleRate = 0; // [Hz]

    friend bool operator==(const State &, const State &) = default;

    // Compact JSON; nothing when a number is not finite.
    std::optional<QByteArray> encoded() const;
    static std::optional<State> decode(const QByteArray &json);
};

// What the phone asks for.
struct Command {
    Action action = Action::toggle;
    // Seconds for "seek", 0 … 1 for "volume"; ignored by the others.
    std::optional<double> value;

    friend bool operator==(const Command &, const Command &) = default;

    std::optional<QByteArray> encoded() const;
    static std::optional<Command> decode(const QByteArray &json);
};

} // namespace velmo::VelmoRemoteControlContract
