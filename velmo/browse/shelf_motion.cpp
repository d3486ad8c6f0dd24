/*
 * Turns drags, clicks, steps and album list changes into a continuous shelf position, and derives
 * the focused album from that position. A drag moves the position directly from the anchor taken
 * at its start; its end, like a step, sets a whole-number target that advanceGlide approaches
 * frame by frame. Indices made from a position pass through clamped, so they stay on the shelf
 * even when the position overshoots its ends. Callers feed dragChanged before dragEnded and keep
 * calling advanceGlide while isGliding holds.
 */
#include "velmo/browse/shelf_motion.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace velmo {

ShelfMotion::ShelfMotion(QStringList albumKeys) : m_keys(std::move(albumKeys))
{ }

int ShelfMotion::shelfSize() const
{
    return int(std::min<qsizetype>(m_keys.size(), kShelfLimit));
}

int ShelfMotion::lastShelfIndex() const
{
    return std::max(shelfSize() - 1, 0);
}

int ShelfMotion::clamped(double index) const
{
    if (m_keys.isEmpty())
        return 0;
    // std::round takes halves away from zero.
    return int(std::clamp(std::round(index), 0.0, double(lastShelfIndex())));
}

std::optional<QString> ShelfMotion::focusedAlbum() const
{
    if (m_keys.isEmpty())
        return std::nullopt;
    return m_keys.at(focusedIndex());
}

int ShelfMotion::focusedIndex() const
{
    if (!m_focusedAlbumID)
        return 0;
    // indexOf gives -1 for a key that has left the list; the max turns that into the first album.
    return int(std::max<qsizetype>(m_keys.indexOf(*m_focusedAlbumID), 0));
}

QList<int> ShelfMotion::visibleIndices() const
{
    QList<int> indices;
    if (m_keys.isEmpty())
        return indices;
    const int centre = clamped(m_position);
    // With 16 albums and position 14.6 the centre is 15, so the indices are 11 to 15.
    for (int i = std::max(0, centre - kWindow); i <= std::min(centre + kWindow, lastShelfIndex()); ++i)
        indices << i;
    return indices;
}

void ShelfMotion::startGlide(int target)
{
    m_glideTarget = target;
    // Without a last tick, the glide's first frame takes a fixed step rather than one measured
    // from an earlier glide.
    m_lastTick.reset();
    m_gliding = true;
}

void ShelfMotion::stepShelf(int delta)
{
    if (m_keys.isEmpty())
        return;
    startGlide(clamped(std::round(m_position) + delta));
}

void ShelfMotion::dragChanged(double translation, double firstOffset)
{
    if (m_keys.isEmpty() || firstOffset <= 0)
        return;
    if (!m_dragAnchor) {
        m_gliding = false;
        m_lastTick.reset();
        m_dragAnchor = m_position;
    }
    // Half a cover of overshoot is allowed at either end; with 16 albums the range is -0.5 to
    // 15.5.
    m_position = std::min(std::max(*m_dragAnchor - translation / firstOffset, -0.5), lastShelfIndex() + 0.5);
    syncFocusToPosition();
}

std::optional<int> ShelfMotion::dragEnded(
    QPointF start, QPointF location, QPointF predictedEnd, QPointF translation, double width, double firstOffset)
{
    if (m_keys.isEmpty() || firstOffset <= 0)
        return std::nullopt;
    const double anchor = m_dragAnchor.value_or(m_position);
    m_dragAnchor.reset();
    const int current = clamped(m_position);
    if (std::abs(translation.x()) < kClickDistance) {
        // Converts the press point into a cover index: width 500, firstOffset 100, position 3 and
        // x 350 give 4.
        const int clicked = clamped((start.x() - width * 0.5) / firstOffset + m_position);
        if (clicked == current)
            return current;
        startGlide(clicked);
        return std::nullopt;
    }
    // A fling adds at most two covers. With firstOffset 100, a predicted end 500 to the right
    // gives -1, one cover back.
    const double carry = std::clamp((predictedEnd.x() - location.x()) * -4 / firstOffset * 0.05, -2.0, 2.0);
    startGlide(clamped(anchor - translation.x() / firstOffset + carry));
    return std::nullopt;
}

void ShelfMotion::advanceGlide(double now)
{
    if (!m_gliding)
        return;
    // Exponential easing covers the same share of the way per unit of time at differing frame
    // rates. The 0.05 s cap limits a late frame to about 45% of the remaining distance; the first
    // frame covers about 10%.
    const double exponent = m_lastTick ? -12 * std::min(now - *m_lastTick, 0.05) : -0.1;
    m_lastTick = now;
    m_position += (1 - std::exp(exponent)) * (m_glideTarget - m_position);
    syncFocusToPosition();
    if (std::abs(m_glideTarget - m_position) < 0.002) {
        // The easing by itself only approaches the target, so the last bit is snapped to let the
        // glide end.
        m_position = m_glideTarget;
        syncFocusToPosition();
        m_gliding = false;
        m_lastTick.reset();
    }
}

void ShelfMotion::syncFocusToPosition()
{
    if (m_keys.isEmpty())
        return;
    const QString &key = m_keys.at(clamped(m_position));
    if (m_focusedAlbumID != key)
        m_focusedAlbumID = key;
}

void ShelfMotion::keepFocusOnShelf()
{
    if (focusedIndex() <= lastShelfIndex())
        return;
    m_focusedAlbumID = m_keys.first();
    m_position = 0;
}

void ShelfMotion::appear()
{
    if (!m_focusedAlbumID && !m_keys.isEmpty())
        m_focusedAlbumID = m_keys.first();
    m_position = focusedIndex();
    keepFocusOnShelf();
}

void ShelfMotion::disappear()
{
    m_dragAnchor.reset();
    m_gliding = false;
    m_lastTick.reset();
}

void ShelfMotion::albumKeysChanged(QStringList keys)
{
    m_keys = std::move(keys);
    if (!m_focusedAlbumID || !m_keys.contains(*m_focusedAlbumID))
        m_focusedAlbumID = m_keys.isEmpty() ? std::nullopt : std::optional(m_keys.first());
    m_gliding = false;
    m_lastTick.reset();
    // Recentres on the focused album, whose index may differ in the new list.
    m_position = focusedIndex();
    keepFocusOnShelf();
}

} // namespace velmo
