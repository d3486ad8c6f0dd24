/*
 * Stands in for the playback engine in player tests: requests change a few plain fields, most are
 * also logged as text, and the results come from answers the test sets beforehand. A load needs
 * the token of the latest beginLoad; a later beginLoad or a stop makes it stale. Time does not
 * move by itself, so the test sets the position and calls finishTrack to end a file. Files opened
 * ahead can be held back and released later, to try out slow disks.
 */
#pragma once

#include "velmo/playback/playback_engine.h"

#include <QFileInfo>
#include <QList>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <optional>

namespace velmo::test {

// An engine that plays nothing: it records what the player asks, in order,
// and answers as told.
class FakePlaybackEngine : public PlaybackEngine {
public:
    // "beginLoad", "load NAME at SECONDS", "pause", "resume", "stop",
    // "seek SECONDS", "prepareGapless NAME", "crossfade NAME from NAME",
    // "cancelPendingFile", "settleCrossfade", "crossfade on"…
    QStringList calls;

    // Answers.
    QSet<QString> refusedFiles; // file names it cannot open, play next or fade into
    QString outputErrorOnLoad; // every load fails with this output error
    QString standingOutputError; // an earlier failure's text that a refused file leaves standing
    bool resumeSucceeds = true;
    QString outputErrorOnResume;
    double fileDuration = 180; // of every file it opens [s]
    QString deviceName = QStringLiteral("System Output");
    int sampleRate = 44100; // [Hz]

    // State.
    std::optional<QString> currentPath;
    double time = 0; // [s]
    bool playing = false;
    bool crossfading = false;
    bool pending = false;
    std::optional<QString> pendingPath;
    // Raised by beginLoad and by stop; a load is accepted only with the current value.
    qint64 generation = 0;
    QString outputError;
    bool failedOnOutput = false;
    float gainDb = 0;
    float pendingGainDb = 0;
    std::array<float, 10> equalizerGains {};
    bool equalizerEnabled = false;
    float equalizerPreamp = 0;
    // Empty until the first setVolume, so a test can tell "not set" from a volume of 0.
    std::optional<float> volume;
    bool matchSampleRate = false;
    bool crossfadeEnabled = false;
    double crossfadeDuration = 0;

    // The loads asked for, as "NAME at SECONDS".
    QStringList loads() const { return calls.filter(QStringLiteral("load ")); }
    // How often `name` was asked ("pause", "setVolume"…).
    qsizetype count(const QString &name) const { return calls.count(name); }

    // The current file ends, as the engine reports it.
    void finishTrack(bool handedOver)
    {
        // Without a handover nothing is current any more. With one, the pending file takes over;
        // if none is pending, the current file stays.
        if (!handedOver)
            currentPath.reset();
        else if (pendingPath)
            currentPath = pendingPath;
        time = 0;
        pending = false;
        pendingPath.reset();
        // Called last, when the state is already that of the next file, so the handler may query
        // the engine or start a new load.
        if (onTrackFinished)
            onTrackFinished(handedOver);
    }

    // While true, files "open" only when the test releases them, as on a
    // disk that answers slowly.
    bool holdOpens = false;
    QList<std::function<void()>> heldOpens;
    void openAhead(const QString &path, std::function<void()> opened) override
    {
        (void)path;
        // Without holding, the callback runs before openAhead returns, so callers must cope with
        // an immediate answer.
        if (holdOpens)
            heldOpens.append(std::move(opened));
        else
            opened();
    }
    void releaseOpens()
    {
        // The list is emptied before the callbacks run. One that opens another file while
        // holdOpens is set adds to the new list, not to the one being walked, and waits for the
        // next release.
        const QList<std::function<void()>> held = std::exchange(heldOpens, {});
        for (const std::function<void()> &opened : held)
            opened();
    }

    double currentTime() override { return currentPath ? time : 0; }
    qint64 beginLoad() override
    {
        calls << QStringLiteral("beginLoad");
        // Clears the text of an earlier failure, but loadFailedOnOutput keeps its answer until a
        // load with a valid token.
        outputError.clear();
        reset();
        return ++generation;
    }
    bool load(const QString &path, bool startPlaying, qint64 token, float gain, double startTime) override
    {
        const QString name = QFileInfo(path).fileName();
        calls << QStringLiteral("load %1 at %2").arg(name).arg(startTime);
        // A stale token leaves the state and both error answers untouched, though the call is
        // already logged. Example: beginLoad returns 1, stop raises the generation to 2, and a
        // load with 1 is refused.
        if (token != generation)
            return false;
        // Checked before the refused files, so an output failure wins when both are set up.
        failedOnOutput = !outputErrorOnLoad.isEmpty();
        if (failedOnOutput) {
            outputError = outputErrorOnLoad;
            return false;
        }
        if (refusedFiles.contains(name)) {
            // Here failedOnOutput is false even if the text is not empty, so only
            // loadFailedOnOutput tells a refused file from a failed output.
            outputError = standingOutputError;
            return false;
        }
        currentPath = path;
        // With the default 180 s, a start at 200 becomes 180 and one at -5 becomes 0.
        time = std::clamp(startTime, 0.0, fileDuration);
        playing = startPlaying;
        gainDb = gain;
        return true;
    }
    void pause() override
    {
        calls << QStringLiteral("pause");
        playing = false;
    }
    bool resume() override
    {
        calls << QStringLiteral("resume");
        outputError.clear();
        if (!resumeSucceeds) {
            // The text may be empty, which makes a resume that fails without an output error.
            outputError = outputErrorOnResume;
            return false;
        }
        playing = true;
        return true;
    }
    void stop() override
    {
        calls << QStringLiteral("stop");
        // Makes any load still under way stale, so it cannot bring a file back after the stop.
        ++generation;
        reset();
    }
    void seek(double seconds) override
    {
        calls << QStringLiteral("seek %1").arg(seconds);
        // Stored as given, without clamping to the duration; without a current file, currentTime
        // still answers 0.
        time = seconds;
    }
    void setEqualizer(const std::array<float, 10> &gains, bool enabled, float preamp) override
    {
        calls << QStringLiteral("setEqualizer");
        equalizerGains = gains;
        equalizerEnabled = enabled;
        equalizerPreamp = preamp;
    }
    void setVolume(float value) override
    {
        calls << QStringLiteral("setVolume");
        volume = value;
    }
    // Not logged in calls, like the crossfade duration: tests read the field instead.
    void setMatchSampleRate(bool match) override { matchSampleRate = match; }
    void setCrossfadeEnabled(bool enabled) override
    {
        calls << (enabled ? QStringLiteral("crossfade on") : QStringLiteral("crossfade off"));
        crossfadeEnabled = enabled;
    }
    void setCrossfadeDuration(double seconds) override { crossfadeDuration = seconds; }
    bool prepareGapless(const QString &path, float gain) override
    {
        const QString name = QFileInfo(path).fileName();
        calls << QStringLiteral("prepareGapless %1").arg(name);
        // A refusal leaves an earlier pending file in place.
        if (refusedFiles.contains(name))
            return false;
        pending = true;
        pendingPath = path;
        pendingGainDb = gain;
        return true;
    }
    bool cancelPendingFile(bool resumePlaying) override
    {
        calls << QStringLiteral("cancelPendingFile %1").arg(resumePlaying ? "playing" : "paused");
        // Remembered before clearing, because the answer is whether there was anything to cancel.
        // The playing flag is left alone; resumePlaying shows only in the log.
        const bool had = pending;
        pending = false;
        pendingPath.reset();
        return had;
    }
    bool crossfade(const QString &nextPath, const QString &outgoingPath, float gain) override
    {
        const QString name = QFileInfo(nextPath).fileName();
        calls << QStringLiteral("crossfade %1 from %2").arg(name, QFileInfo(outgoingPath).fileName());
        if (refusedFiles.contains(name))
            return false;
        crossfading = true;
        // The next file is current from the start of the fade, at position 0; the outgoing one
        // appears only in the log.
        currentPath = nextPath;
        time = 0;
        gainDb = gain;
        return true;
    }
    void settleCrossfade(bool play) override
    {
        calls << QStringLiteral("settleCrossfade %1").arg(play ? "playing" : "paused");
        crossfading = false;
    }
    bool isCrossfading() const override { return crossfading; }
    bool hasPendingFile() const override { return pending; }
    bool hasCurrentFile() const override { return currentPath.has_value(); }
    double currentFileDuration() const override { return currentPath ? fileDuration : 0; }
    QString outputStartupError() const override { return outputError; }
    QString outputDeviceName() const override { return deviceName; }
    int outputSampleRate() const override { return sampleRate; }
    bool loadFailedOnOutput() const override { return failedOnOutput; }

private:
    // Drops the files and the playback state shared by beginLoad and stop. Settings, gains, the
    // log, error answers and the generation survive it.
    void reset()
    {
        currentPath.reset();
        time = 0;
        playing = false;
        crossfading = false;
        pending = false;
        pendingPath.reset();
    }
};

} // namespace velmo::test
