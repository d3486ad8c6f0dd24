#pragma once

#include <QList>
#include <QObject>

#include <functional>
#include <optional>

namespace velmo {

// The commands the system's media controls, media keys and headphone buttons
// send to the player.
enum class RemoteCommand { play, pause, togglePlayPause, nextTrack, previousTrack, changePlaybackPosition };

// The repeat and shuffle the player is in, shown to the system's controls.
enum class RemoteRepeatType { off, one, all };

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

    RemoteRepeatType currentRepeatType() const { return m_repeatType; }
    bool currentShuffleEnabled() const { return m_shuffleEnabled; }
    void setPlaybackModes(RemoteRepeatType repeat, bool shuffle)
    {
        if (repeat == m_repeatType && shuffle == m_shuffleEnabled)
            return;
        m_repeatType = repeat;
        m_shuffleEnabled = shuffle;
        Q_EMIT playbackModesChanged();
    }

Q_SIGNALS:
    void targetsChanged();
    void playbackModesChanged();

private:
    struct Target {
        Token token;
        RemoteCommand command;
        Handler handler;
    };
    QList<Target> m_targets;
    Token m_lastToken = 0;
    RemoteRepeatType m_repeatType = RemoteRepeatType::off;
    bool m_shuffleEnabled = false;
};

} // namespace velmo
