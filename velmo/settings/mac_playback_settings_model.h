#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace velmo {

class DesktopPlayer;
class LoudnessService;

// What the playback card's four panels show and do: the player's
// continuity, equalizer and sample-rate settings, Sound Check, the output
// line and the sleep timer. Every control reads and writes the player or the
// loudness service at once; sliders call the setters only when the user
// moves them. The countdown reads the player's clock and ticks each second
// while a timed sleep timer runs.
class MacPlaybackSettingsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The settings window makes its playback settings.")
    Q_PROPERTY(bool autoFollowEnabled READ autoFollowEnabled WRITE setAutoFollowEnabled NOTIFY continuityChanged)
    Q_PROPERTY(bool gaplessEnabled READ gaplessEnabled WRITE setGaplessEnabled NOTIFY continuityChanged)
    Q_PROPERTY(bool crossfadeEnabled READ crossfadeEnabled WRITE setCrossfadeEnabled NOTIFY continuityChanged)
    Q_PROPERTY(double crossfadeDuration READ crossfadeDuration NOTIFY continuityChanged)
    Q_PROPERTY(QString crossfadeText READ crossfadeText NOTIFY continuityChanged)

    Q_PROPERTY(bool equalizerEnabled READ equalizerEnabled WRITE setEqualizerEnabled NOTIFY equalizerChanged)
    Q_PROPERTY(double bassGain READ bassGain NOTIFY equalizerChanged)
    Q_PROPERTY(double trebleGain READ trebleGain NOTIFY equalizerChanged)
    Q_PROPERTY(QString bassText READ bassText NOTIFY equalizerChanged)
    Q_PROPERTY(QString trebleText READ trebleText NOTIFY equalizerChanged)
    Q_PROPERTY(QVariantList bandGains READ bandGains NOTIFY equalizerChanged)
    Q_PROPERTY(QStringList bandTexts READ bandTexts NOTIFY equalizerChanged)
    Q_PROPERTY(QStringList bandLabels READ bandLabels CONSTANT)
    Q_PROPERTY(double preamp READ preamp NOTIFY equalizerChanged)
    Q_PROPERTY(QString preampText READ preampText NOTIFY equalizerChanged)
    Q_PROPERTY(QStringList presetNames READ presetNames CONSTANT)

    Q_PROPERTY(QString outputSubtitle READ outputSubtitle NOTIFY outputChanged)
    Q_PROPERTY(
        bool matchSourceSampleRate READ matchSourceSampleRate WRITE setMatchSourceSampleRate NOTIFY outputChanged)
    Q_PROPERTY(bool soundCheckEnabled READ soundCheckEnabled WRITE setSoundCheckEnabled NOTIFY soundCheckChanged)

    Q_PROPERTY(bool hasSleepTimer READ hasSleepTimer NOTIFY sleepTimerChanged)
    Q_PROPERTY(QString sleepStatus READ sleepStatus NOTIFY sleepStatusChanged)

public:
    MacPlaybackSettingsModel(DesktopPlayer &player, LoudnessService &loudness, QObject *parent = nullptr);

    bool autoFollowEnabled() const;
    void setAutoFollowEnabled(bool enabled);
    bool gaplessEnabled() const;
    void setGaplessEnabled(bool enabled);
    bool crossfadeEnabled() const;
    void setCrossfadeEnabled(bool enabled);
    double crossfadeDuration() const;
    // Whole seconds followed by "s".
    QString crossfadeText() const;
    Q_INVOKABLE void setCrossfadeDuration(double seconds);

    bool equalizerEnabled() const;
    void setEqualizerEnabled(bool enabled);
    double bassGain() const;
    double trebleGain() const;
    QString bassText() const;
    QString trebleText() const;
    Q_INVOKABLE void setBassGain(double gainDb);
    Q_INVOKABLE void setTrebleGain(double gainDb);
    QVariantList bandGains() const;
    QStringList bandTexts() const;
    // "32" … "16k".
    QStringList bandLabels() const;
    Q_INVOKABLE void setBandGain(int band, double gainDb);
    double preamp() const;
    QString preampText() const;
    Q_INVOKABLE void setPreamp(double gainDb);
    QStringList presetNames() const;
    // Sets the preset's gains and turns the equalizer on.
    Q_INVOKABLE void applyPreset(int index);

    // "<device> · <rate>", read anew on `refreshOutput`.
    QString outputSubtitle() const;
    Q_INVOKABLE void refreshOutput();
    bool matchSourceSampleRate() const;
    void setMatchSourceSampleRate(bool match);
    bool soundCheckEnabled() const;
    void setSoundCheckEnabled(bool enabled);

    bool hasSleepTimer() const;
    // "Playback will pause when the current track ends.", "Playback pauses
    // in 14:59." or nothing.
    QString sleepStatus() const;
    // 15, 30 or 60 minutes from the player's now.
    Q_INVOKABLE void setSleepTimer(int minutes);
    Q_INVOKABLE void sleepAtEndOfTrack();
    Q_INVOKABLE void cancelSleepTimer();

Q_SIGNALS:
    void continuityChanged();
    void equalizerChanged();
    void outputChanged();
    void soundCheckChanged();
    void sleepTimerChanged();
    void sleepStatusChanged();

private:
    void followCountdown();

    DesktopPlayer &m_player;
    LoudnessService &m_loudness;
    QTimer m_countdown;
};

} // namespace velmo
