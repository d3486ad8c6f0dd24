// The playback preferences and the equalizer.
#include "velmo/playback/desktop_player.h"

#include "velmo/playback/engine_rules.h"
#include "velmo/playback/player_rules.h"

#include <algorithm>

namespace velmo {

namespace rules = player_rules;

// Like the other setters here, it stores the value, passes it to the engine and then saves. The
// engine gets what volumeSetting makes of the value, while the field keeps it as given.
void DesktopPlayer::setVolume(double volume)
{
    assign(m_volume, volume, &DesktopPlayer::volumeChanged);
    m_audio->setVolume(float(rules::volumeSetting(volume)));
    savePreferences();
}

void DesktopPlayer::setAutoFollowEnabled(bool enabled)
{
    assign(m_autoFollowEnabled, enabled, &DesktopPlayer::autoFollowEnabledChanged);
    savePreferences();
}

void DesktopPlayer::setGaplessEnabled(bool enabled)
{
    assign(m_gaplessEnabled, enabled, &DesktopPlayer::gaplessEnabledChanged);
    // Turning gapless off drops a file already prepared for the hand-over; turning it on leaves
    // the present state alone.
    if (!enabled)
        clearPendingTransition();
    savePreferences();
}

void DesktopPlayer::setCrossfadeEnabled(bool enabled)
{
    assign(m_crossfadeEnabled, enabled, &DesktopPlayer::crossfadeEnabledChanged);
    // Dropped in both directions and before the engine changes, so a hand-over set up under the
    // old setting does not run under the new one.
    clearPendingTransition();
    m_audio->setCrossfadeEnabled(enabled);
    savePreferences();
}

void DesktopPlayer::setCrossfadeDuration(double seconds)
{
    assign(m_crossfadeDuration, seconds, &DesktopPlayer::crossfadeDurationChanged);
    m_audio->setCrossfadeDuration(engine_rules::crossfadeSetting(seconds));
    savePreferences();
}

void DesktopPlayer::setEqualizerEnabled(bool enabled)
{
    assign(m_equalizerEnabled, enabled, &DesktopPlayer::equalizerEnabledChanged);
    applyEqualizer();
    savePreferences();
}

void DesktopPlayer::setEqualizerGains(const QList<float> &gains)
{
    assign(m_equalizerGains, gains, &DesktopPlayer::equalizerGainsChanged);
    applyEqualizer();
    savePreferences();
}

void DesktopPlayer::setEqualizerPreamp(float preampDb)
{
    assign(m_equalizerPreamp, preampDb, &DesktopPlayer::equalizerPreampChanged);
    applyEqualizer();
    savePreferences();
}

void DesktopPlayer::setMatchSourceSampleRate(bool match)
{
    assign(m_matchSourceSampleRate, match, &DesktopPlayer::matchSourceSampleRateChanged);
    m_audio->setMatchSampleRate(match);
    savePreferences();
}

// Bass and treble have no fields of their own. They are read from the band gains and written back
// through setEqualizerGains, which also applies and saves them.
float DesktopPlayer::bassGain() const
{
    return rules::bass(m_equalizerGains);
}

void DesktopPlayer::setBassGain(float gainDb)
{
    setEqualizerGains(rules::withBass(m_equalizerGains, gainDb));
}

float DesktopPlayer::trebleGain() const
{
    return rules::treble(m_equalizerGains);
}

void DesktopPlayer::setTrebleGain(float gainDb)
{
    setEqualizerGains(rules::withTreble(m_equalizerGains, gainDb));
}

// Writes the whole record from the fields each time, so a setter has to assign its field before
// calling this. The crossfade length and the equalizer values pass through their rules on the way.
void DesktopPlayer::savePreferences()
{
    MacPlaybackPreferences preferences;
    preferences.volume = m_volume;
    preferences.autoFollowEnabled = m_autoFollowEnabled;
    preferences.gaplessEnabled = m_gaplessEnabled;
    preferences.crossfadeEnabled = m_crossfadeEnabled;
    preferences.crossfadeDuration = engine_rules::crossfadeSetting(m_crossfadeDuration);
    preferences.equalizerEnabled = m_equalizerEnabled;
    preferences.equalizerGains = rules::tenBands(m_equalizerGains);
    preferences.equalizerPreamp = rules::gainSetting(m_equalizerPreamp);
    preferences.matchSourceSampleRate = m_matchSourceSampleRate;
    m_preferencesStore.save(preferences);
}

void DesktopPlayer::applyEqualizer()
{
    const QList<float> gains = rules::equalizerSetting(m_equalizerGains);
    // Zero-filled first, so bands beyond the end of the list stay at 0. The copy is bounded by the
    // list and not by the array, so equalizerSetting must give no more than kBandCount values.
    std::array<float, rules::kBandCount> bands {};
    std::copy(gains.cbegin(), gains.cend(), bands.begin());
    m_audio->setEqualizer(bands, m_equalizerEnabled, rules::gainSetting(m_equalizerPreamp));
}

void DesktopPlayer::setEqualizerGain(int band, float gainDb)
{
    // When the rule gives no list for this band, nothing is applied or saved.
    if (const std::optional<QList<float>> gains = rules::withBandGain(m_equalizerGains, band, gainDb))
        setEqualizerGains(*gains);
}

void DesktopPlayer::applyEqualizerPreset(const QList<float> &gains)
{
    // The gains go in before the switch, so the equalizer is not turned on with the previous
    // curve.
    setEqualizerGains(gains);
    setEqualizerEnabled(true);
}

// Undoes a hand-over to the next track, whether it is sounding or only prepared. With nothing
// under way it only resets the flag, so callers need not check first. They call it before changing
// what comes next.
void DesktopPlayer::clearPendingTransition()
{
    // A running crossfade is settled and a waiting file is cancelled, never both in one call; the
    // play state tells the engine whether sound goes on.
    if (m_audio->isCrossfading())
        m_audio->settleCrossfade(m_isPlaying);
    else if (m_audio->hasPendingFile())
        (void)m_audio->cancelPendingFile(m_isPlaying);
    if (m_pendingURL) {
        // The URL is cleared only after its access is released, since the release needs it.
        releaseAccess(m_pendingURL, true);
        setPendingURL(std::nullopt);
    }
    // Lets a new hand-over be tried for whatever now follows.
    setPendingTransitionAttempted(false);
}

} // namespace velmo
