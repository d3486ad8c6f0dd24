/*
 * Turns the state of an Apple Music player into the texts, symbol names and numbers of a transport
 * bar, and passes the bar's actions back to it. The constructor ties the player's signals to four
 * coarser ones; when one fires, readers ask the getters again, and these compute their answers
 * from the player at that moment. Nothing is cached, so the connections must cover whatever a
 * getter reads. The player is held by reference and must outlive the bar.
 */
#include "velmo/applemusic/mac_apple_music_player_bar_model.h"

#include "velmo/applemusic/apple_music_artwork_sources.h"
#include "velmo/applemusic/mac_apple_music_player.h"
#include "velmo/design/symbol_table.h"

#include <qcoro/qcorotask.h>

#include <cmath>

namespace velmo {

using AppleMusic::RepeatMode;

MacAppleMusicPlayerBarModel::MacAppleMusicPlayerBarModel(MacAppleMusicPlayer &player, QObject *parent)
    : QObject(parent), m_player(player)
{
    // Queue artwork counts as a song change because `artworkTemplate` is announced by
    // `songChanged`.
    for (const auto signal : {&MacAppleMusicPlayer::currentSongChanged, &MacAppleMusicPlayer::queueArtworkChanged}) {
        connect(&player, signal, this, &MacAppleMusicPlayerBarModel::songChanged);
    }
    // A new song moves the progress too: `remainingText` depends on its duration, even when the
    // elapsed time stays the same.
    for (const auto signal : {&MacAppleMusicPlayer::elapsedChanged, &MacAppleMusicPlayer::currentSongChanged})
        connect(&player, signal, this, &MacAppleMusicPlayerBarModel::progressChanged);
    for (const auto signal : {&MacAppleMusicPlayer::isPlayingChanged, &MacAppleMusicPlayer::shuffleEnabledChanged,
             &MacAppleMusicPlayer::repeatModeChanged})
        connect(&player, signal, this, &MacAppleMusicPlayerBarModel::transportChanged);
    connect(
        &player, &MacAppleMusicPlayer::activeAudioVariantChanged, this, &MacAppleMusicPlayerBarModel::variantChanged);
}

QString MacAppleMusicPlayerBarModel::formatPlaybackTime(double seconds)
{
    // std::round takes halves away from zero.
    const qint64 whole = std::max<qint64>(0, qint64(std::round(seconds)));
    // Rounding comes before the split, so the seconds part never reaches 60: 59.6 → 60 → "1:00".
    // Minutes are not folded into hours: 3725 → "62:05".
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

QString MacAppleMusicPlayerBarModel::title() const
{
    return m_player.currentSong() ? m_player.currentSong()->title : QStringLiteral("Apple Music");
}

QString MacAppleMusicPlayerBarModel::subtitle() const
{
    const QString artist = m_player.nowPlayingSubtitle();
    if (m_player.currentSong() && m_player.currentSong()->albumTitle)
        return artist + QStringLiteral(" — ") + *m_player.currentSong()->albumTitle;
    return artist;
}

QString MacAppleMusicPlayerBarModel::artworkTemplate() const
{
    return AppleMusicArtworkSources::urlTemplate(m_player.nowPlayingArtwork());
}

bool MacAppleMusicPlayerBarModel::isPlaying() const
{
    return m_player.isPlaying();
}

QString MacAppleMusicPlayerBarModel::playPauseSymbol() const
{
    return m_player.isPlaying() ? symbolName("pause.fill") : symbolName("play.fill");
}

QString MacAppleMusicPlayerBarModel::playPauseName() const
{
    return m_player.isPlaying() ? QStringLiteral("Pause") : QStringLiteral("Play");
}

bool MacAppleMusicPlayerBarModel::shuffleAccented() const
{
    return m_player.shuffleEnabled();
}

QString MacAppleMusicPlayerBarModel::repeatSymbol() const
{
    // Off and repeat-all share one symbol; `repeatAccented` and `repeatName` tell them apart.
    return m_player.repeatMode() == RepeatMode::one ? symbolName("repeat.1") : symbolName("repeat");
}

bool MacAppleMusicPlayerBarModel::repeatAccented() const
{
    return m_player.repeatMode() != RepeatMode::none;
}

QString MacAppleMusicPlayerBarModel::repeatName() const
{
    switch (m_player.repeatMode()) {
    case RepeatMode::none:
        return QStringLiteral("Repeat Off");
    case RepeatMode::all:
        return QStringLiteral("Repeat All");
    case RepeatMode::one:
        return QStringLiteral("Repeat One");
    }
    // Reached only by a value outside the three cases; without a default the compiler can warn
    // about an enumerator left out.
    return {};
}

double MacAppleMusicPlayerBarModel::duration() const
{
    const std::optional<AppleMusic::Song> &song = m_player.currentSong();
    // No song and a song of unknown duration both give 0.
    return song ? song->duration.value_or(0) : 0;
}

double MacAppleMusicPlayerBarModel::sliderUpper() const
{
    // At least 1, so the slider's range is never empty: 0 → 1, 0.4 → 1, 187 → 187.
    return duration() > 1 ? duration() : 1;
}

double MacAppleMusicPlayerBarModel::elapsed() const
{
    return m_player.elapsed();
}

QString MacAppleMusicPlayerBarModel::elapsedText() const
{
    return formatPlaybackTime(m_player.elapsed());
}

QString MacAppleMusicPlayerBarModel::remainingText() const
{
    // Held at 0 when the elapsed time passes the duration or the duration is unknown: 0 - 12 →
    // "-0:00". With 187 and 42.4, 144.6 rounds to 145 → "-2:25".
    return QStringLiteral("-") + formatPlaybackTime(std::max(0.0, duration() - m_player.elapsed()));
}

QString MacAppleMusicPlayerBarModel::audioVariantLabel() const
{
    return m_player.audioVariantLabel();
}

void MacAppleMusicPlayerBarModel::toggleShuffle()
{
    m_player.toggleShuffle();
}

void MacAppleMusicPlayerBarModel::previous()
{
    // Started here; the player finishes it and reports through `message`.
    QCoro::Task<> skipping = m_player.skipToPrevious();
    // Dropping the handle does not cancel the coroutine.
    Q_UNUSED(skipping);
}

void MacAppleMusicPlayerBarModel::togglePlayPause()
{
    QCoro::Task<> toggling = m_player.togglePlayPause();
    Q_UNUSED(toggling);
}

void MacAppleMusicPlayerBarModel::next()
{
    QCoro::Task<> skipping = m_player.skipToNext();
    Q_UNUSED(skipping);
}

void MacAppleMusicPlayerBarModel::cycleRepeatMode()
{
    m_player.cycleRepeatMode();
}

void MacAppleMusicPlayerBarModel::seek(double seconds)
{
    m_player.seek(seconds);
}

} // namespace velmo
