/*
 * Combines the playing, shown and reduced-motion flags into one animating state that starts or
 * stops the frame timer. Each tick computes one height per bar from the clock. The property
 * setters drop unchanged values, then signal and recompute at once, so the bars never wait for a
 * tick.
 */
#include "velmo/playerviews/equalizer_pulse.h"

#include "velmo/playerviews/player_view_rules.h"

#include <QDateTime>

namespace velmo {

EqualizerPulse::EqualizerPulse(QObject *parent)
    : QObject(parent), m_clock([] { return QDateTime::currentMSecsSinceEpoch(); })
{
    m_timer.setInterval(kFrameInterval);
    // Qt's default coarse timer may be off by about 5 %, which would make the steps uneven.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &EqualizerPulse::refreshHeights);
}

void EqualizerPulse::setBarCount(int count)
{
    // Clamped before the comparison, so setting -3 on an empty row signals nothing.
    count = std::max(count, 0);
    if (count == m_barCount)
        return;
    m_barCount = count;
    Q_EMIT shapeChanged();
    refreshHeights();
}

void EqualizerPulse::setBarHeight(double height)
{
    if (height == m_barHeight)
        return;
    m_barHeight = height;
    Q_EMIT shapeChanged();
    refreshHeights();
}

void EqualizerPulse::setIsPlaying(bool playing)
{
    if (playing == m_isPlaying)
        return;
    m_isPlaying = playing;
    stateDidChange();
}

void EqualizerPulse::setShown(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    stateDidChange();
}

void EqualizerPulse::setReduceMotion(bool reduce)
{
    if (reduce == m_reduceMotion)
        return;
    m_reduceMotion = reduce;
    stateDidChange();
}

bool EqualizerPulse::animating() const
{
    return PlayerViewRules::pulseAnimates(m_shown, m_isPlaying, m_reduceMotion);
}

double EqualizerPulse::rowWidth() const
{
    return PlayerViewRules::pulseWidth(m_barCount);
}

void EqualizerPulse::setClock(std::function<qint64()> clock)
{
    m_clock = std::move(clock);
    refreshHeights();
}

void EqualizerPulse::stateDidChange()
{
    // The timer is settled before the signal, so a listener sees `ticking` agree with `animating`.
    if (animating())
        m_timer.start();
    else
        m_timer.stop();
    Q_EMIT stateChanged();
    // Needed after stopping too, or the bars would freeze in their last moving frame.
    refreshHeights();
}

void EqualizerPulse::refreshHeights()
{
    const bool moving = animating();
    // At rest the clock is not read, so the heights do not depend on when this runs.
    const double time = moving ? PlayerViewRules::referenceDateSeconds(m_clock()) : 0;
    QList<qreal> heights;
    heights.reserve(m_barCount);
    for (int i = 0; i < m_barCount; ++i)
        heights.append(PlayerViewRules::pulseBarHeight(i, time, m_barHeight, moving));
    if (heights == m_heights)
        return;
    m_heights = std::move(heights);
    Q_EMIT heightsChanged();
}

} // namespace velmo
