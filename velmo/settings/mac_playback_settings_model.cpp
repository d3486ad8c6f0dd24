/*
 * Connects the playback card to the player and the loudness service without keeping copies of
 * their settings. A setter hands its value on, rounded where a slider supplies it, and the card
 * learns of the change when the service's own signal is relayed as one of a few grouped signals.
 * The one thing run here is the countdown timer, which makes the sleep status be read again each
 * second while a timed sleep timer is set.
 */
#include "velmo/settings/mac_playback_settings_model.h"

#include "velmo/playback/desktop_player.h"
#include "velmo/playback/mac_eq_preset.h"
#include "velmo/playback/playback_engine.h"
#include "velmo/settings/settings_texts.h"
#include "velmo/sources/loudness_service.h"

#include <cmath>

namespace velmo {

MacPlaybackSettingsModel::MacPlaybackSettingsModel(DesktopPlayer &player, LoudnessService &loudness, QObject *parent)
    : QObject(parent), m_player(player), m_loudness(loudness)
{
    for (auto signal : {&DesktopPlayer::autoFollowEnabledChanged, &DesktopPlayer::gaplessEnabledChanged,
             &DesktopPlayer::crossfadeEnabledChanged, &DesktopPlayer::crossfadeDurationChanged})
        connect(&player, signal, this, &MacPlaybackSettingsModel::continuityChanged);
    for (auto signal : {&DesktopPlayer::equalizerEnabledChanged, &DesktopPlayer::equalizerGainsChanged,
             &DesktopPlayer::equalizerPreampChanged})
        connect(&player, signal, this, &MacPlaybackSettingsModel::equalizerChanged);
    connect(&player, &DesktopPlayer::matchSourceSampleRateChanged, this, &MacPlaybackSettingsModel::outputChanged);
    connect(&loudness, &LoudnessService::enabledChanged, this, &MacPlaybackSettingsModel::soundCheckChanged);
    for (auto signal : {&DesktopPlayer::hasSleepTimerChanged, &DesktopPlayer::sleepTimerEndChanged,
             &DesktopPlayer::sleepAtEndOfTrackChanged}) {
        // The three sleep properties together decide both the status sentence and whether the
        // countdown ticks, so a change in one of them brings all of it up to date.
        connect(&player, signal, this, [this] {
            Q_EMIT sleepTimerChanged();
            Q_EMIT sleepStatusChanged();
            followCountdown();
        });
    }
    m_countdown.setInterval(1000);
    // A tick changes no state; it only has the sentence read again against the player's clock.
    connect(&m_countdown, &QTimer::timeout, this, &MacPlaybackSettingsModel::sleepStatusChanged);
    // The player may already have a sleep timer when this model is made, and no signal would
    // announce it.
    followCountdown();
}

bool MacPlaybackSettingsModel::autoFollowEnabled() const
{
    return m_player.autoFollowEnabled();
}

void MacPlaybackSettingsModel::setAutoFollowEnabled(bool enabled)
{
    m_player.setAutoFollowEnabled(enabled);
}

bool MacPlaybackSettingsModel::gaplessEnabled() const
{
    return m_player.gaplessEnabled();
}

void MacPlaybackSettingsModel::setGaplessEnabled(bool enabled)
{
    m_player.setGaplessEnabled(enabled);
}

bool MacPlaybackSettingsModel::crossfadeEnabled() const
{
    return m_player.crossfadeEnabled();
}

void MacPlaybackSettingsModel::setCrossfadeEnabled(bool enabled)
{
    m_player.setCrossfadeEnabled(enabled);
}

double MacPlaybackSettingsModel::crossfadeDuration() const
{
    return m_player.crossfadeDuration();
}

// The conversion cuts off fractions, so a duration of 7.9 held by the player would show as "7s".
// Durations set through setCrossfadeDuration() are whole already.
QString MacPlaybackSettingsModel::crossfadeText() const
{
    return QStringLiteral("%1s").arg(qint64(m_player.crossfadeDuration()));
}

// Rounds to whole seconds first and then limits to 3 to 12: 7.6 becomes 8, 2.4 becomes 2 and then
// 3, and 14 becomes 12.
void MacPlaybackSettingsModel::setCrossfadeDuration(double seconds)
{
    m_player.setCrossfadeDuration(std::clamp(std::round(seconds), 3.0, 12.0));
}

bool MacPlaybackSettingsModel::equalizerEnabled() const
{
    return m_player.equalizerEnabled();
}

void MacPlaybackSettingsModel::setEqualizerEnabled(bool enabled)
{
    m_player.setEqualizerEnabled(enabled);
}

double MacPlaybackSettingsModel::bassGain() const
{
    return m_player.bassGain();
}

double MacPlaybackSettingsModel::trebleGain() const
{
    return m_player.trebleGain();
}

QString MacPlaybackSettingsModel::bassText() const
{
    return gainText(m_player.bassGain());
}

QString MacPlaybackSettingsModel::trebleText() const
{
    return gainText(m_player.trebleGain());
}

// Gains move in whole decibels, with halves rounded away from zero: 2.5 becomes 3 and -2.5 becomes
// -3. No limit is applied here, and the same goes for the treble, band and preamp setters.
void MacPlaybackSettingsModel::setBassGain(double gainDb)
{
    m_player.setBassGain(float(std::round(gainDb)));
}

void MacPlaybackSettingsModel::setTrebleGain(double gainDb)
{
    m_player.setTrebleGain(float(std::round(gainDb)));
}

// The gains are widened to double so that QML receives a list of plain numbers.
QVariantList MacPlaybackSettingsModel::bandGains() const
{
    QVariantList gains;
    for (float gain : m_player.equalizerGains())
        gains << double(gain);
    return gains;
}

QStringList MacPlaybackSettingsModel::bandTexts() const
{
    QStringList texts;
    for (float gain : m_player.equalizerGains())
        texts << gainText(gain);
    return texts;
}

// The property is declared CONSTANT, so bindings are not told of changes and the list must stay
// the same while the program runs.
QStringList MacPlaybackSettingsModel::bandLabels() const
{
    return {QStringLiteral("32"), QStringLiteral("64"), QStringLiteral("125"), QStringLiteral("250"),
        QStringLiteral("500"), QStringLiteral("1k"), QStringLiteral("2k"), QStringLiteral("4k"), QStringLiteral("8k"),
        QStringLiteral("16k")};
}

// The band number goes to the player as it is, without a range check here.
void MacPlaybackSettingsModel::setBandGain(int band, double gainDb)
{
    m_player.setEqualizerGain(band, float(std::round(gainDb)));
}

double MacPlaybackSettingsModel::preamp() const
{
    return m_player.equalizerPreamp();
}

QString MacPlaybackSettingsModel::preampText() const
{
    return gainText(m_player.equalizerPreamp());
}

void MacPlaybackSettingsModel::setPreamp(double gainDb)
{
    m_player.setEqualizerPreamp(float(std::round(gainDb)));
}

// The order is that of the built-in presets, so a position in this list is the index that
// applyPreset() expects.
QStringList MacPlaybackSettingsModel::presetNames() const
{
    QStringList names;
    for (const MacEQPreset &preset : MacEQPreset::builtInPresets())
        names << preset.name;
    return names;
}

// An index outside the list is ignored, such as the -1 that a Qt combo box reports when nothing is
// selected.
void MacPlaybackSettingsModel::applyPreset(int index)
{
    const QList<MacEQPreset> &presets = MacEQPreset::builtInPresets();
    if (index >= 0 && index < presets.size())
        m_player.applyEqualizerPreset(presets.at(index).gains);
}

// Device name and rate are asked of the engine on each read. No engine signal is connected here,
// so a change of device shows only after outputChanged, which refreshOutput() can send.
QString MacPlaybackSettingsModel::outputSubtitle() const
{
    const PlaybackEngine &engine = m_player.audio();
    return engine.outputDeviceName() + QStringLiteral(" · ") + outputRateText(engine.outputSampleRate());
}

void MacPlaybackSettingsModel::refreshOutput()
{
    Q_EMIT outputChanged();
}

bool MacPlaybackSettingsModel::matchSourceSampleRate() const
{
    return m_player.matchSourceSampleRate();
}

void MacPlaybackSettingsModel::setMatchSourceSampleRate(bool match)
{
    m_player.setMatchSourceSampleRate(match);
}

bool MacPlaybackSettingsModel::soundCheckEnabled() const
{
    return m_loudness.enabled();
}

void MacPlaybackSettingsModel::setSoundCheckEnabled(bool enabled)
{
    m_loudness.setEnabled(enabled);
}

bool MacPlaybackSettingsModel::hasSleepTimer() const
{
    return m_player.hasSleepTimer();
}

QString MacPlaybackSettingsModel::sleepStatus() const
{
    // Stopping at the end of the track takes precedence over a timed end, so the sentence names no
    // time in that case. followCountdown() applies the same precedence.
    if (m_player.sleepAtEndOfTrack())
        return QStringLiteral("Playback will pause when the current track ends.");
    if (const std::optional<Date> &end = m_player.sleepTimerEnd())
        return QStringLiteral("Playback pauses in ") + remainingText(*end, m_player.clock().now()) + QLatin1Char('.');
    return {};
}

// The earlier timer is cancelled before the new end is set. The end is reckoned on the player's
// clock, the one sleepStatus() subtracts from, so 15 minutes gives an end 900 seconds after that
// clock's now.
void MacPlaybackSettingsModel::setSleepTimer(int minutes)
{
    m_player.cancelSleepTimer();
    m_player.startSleepTimer(m_player.clock().now().addingSeconds(minutes * 60.0));
}

void MacPlaybackSettingsModel::sleepAtEndOfTrack()
{
    // Cancelling comes first so that it acts on the previous choice and not on the one made in the
    // next step.
    m_player.cancelSleepTimer();
    m_player.setSleepAtEndOfTrack(true);
    m_player.clearPendingTransition();
}

void MacPlaybackSettingsModel::cancelSleepTimer()
{
    m_player.cancelSleepTimer();
}

// Safe to repeat for each of the sleep signals: a countdown already running is not started again,
// which would put off its next tick, and it stops once there is no timed end or the end of the
// track decides.
void MacPlaybackSettingsModel::followCountdown()
{
    const bool counting = m_player.sleepTimerEnd().has_value() && !m_player.sleepAtEndOfTrack();
    if (counting && !m_countdown.isActive())
        m_countdown.start();
    else if (!counting)
        m_countdown.stop();
}

} // namespace velmo
