#pragma once

#include <QList>
#include <QObject>

#include <functional>
#include <optional>

namespace velmo {

// The commands the system's media controls, media keys and headphone buttons
// send to the player.
enum class RemoteCommand { play, pause, togglePlayPause, nextTrack, previousTrack, changePlaybackPosition };

enum class RemoteCommandHandlerStatus { success = 0, commandFailed = 200 };

struct RemoteCommandEvent {
    RemoteCommand command = RemoteCommand::play;
    // Where to go; only a change of playback position carries one [s].
    std::optional<double> positionTime;
};

// Hands the system's commands to the targets added for them. Lives on the
// main thread; a handler answers at once and does its work later.
class RemoteCommandCenter : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<RemoteCommandHandlerStatus(const RemoteCommandEvent &event)>;
    // Names one added target.
    using Token = quint64;

    explicit RemoteCommandCenter(QObject *parent = nullptr) : QObject(parent) { }

    Token addTarget(RemoteCommand command, Handler handler);
    bool hasTarget(RemoteCommand command) const;
    // Every target of the event's command in the order added; the answer is
    // the last one's, command-failed when there is none.
    RemoteCommandHandlerStatus send(const RemoteCommandEvent &event);

Q_SIGNALS:
    void targetsChanged();

private:
    struct Target {
        Token token;
        RemoteCommand command;
        Handler handler;
    };
    QList<Target> m_targets;
    Token m_lastToken = 0;
};

} // namespace velmo
