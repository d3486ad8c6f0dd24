#pragma once

#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmo {

// The cover shelf's motion: a continuous position along a row of at most 16
// albums, the focused album that follows it, and what drags, clicks, flings,
// steps and the glide do to them. It has no timer and no clock: the frame
// ticker hands each frame's time to `advanceGlide`.
class ShelfMotion {
public:
    // Covers built on each side of the centre one.
    static constexpr int kWindow = 4;
    // Albums taking part in the shelf.
    static constexpr int kShelfLimit = 16;
    // A drag shorter than this sideways is a click [pt].
    static constexpr double kClickDistance = 10;

    explicit ShelfMotion(QStringList albumKeys = {});

    const QStringList &albumKeys() const { return m_keys; }
    const std::optional<QString> &focusedAlbumID() const { return m_focusedAlbumID; }
    double position() const { return m_position; }
    const std::optional<double> &dragAnchor() const { return m_dragAnchor; }
    bool isGliding() const { return m_gliding; }
    double glideTarget() const { return m_glideTarget; }
    const std::optional<double> &lastTick() const { return m_lastTick; }

    // min(count, 16).
    int shelfSize() const;
    // The last shelf index; 0 without albums.
    int lastShelfIndex() const;
    // Key of the focused album: the one of `focusedAlbumID`, else the first;
    // none without albums.
    std::optional<QString> focusedAlbum() const;
    // Index of `focusedAlbumID`, 0 when it names no album; not limited to the shelf.
    int focusedIndex() const;
    // The covers to build, ascending: at most 2 × kWindow + 1.
    QList<int> visibleIndices() const;

    void stepShelf(int delta);
    void dragChanged(double translation, double firstOffset);
    // Answers the index of the album to open when the drag was a click on
    // the centred cover.
    std::optional<int> dragEnded(
        QPointF start, QPointF location, QPointF predictedEnd, QPointF translation, double width, double firstOffset);
    // `now`: the frame's time in seconds of a monotonic clock.
    void advanceGlide(double now);
    void syncFocusToPosition();

    void appear();
    void disappear();
    void albumKeysChanged(QStringList keys);

private:
    int clamped(double index) const;
    void startGlide(int target);
    // A focus beyond the shelf would leave the stage blank and the counter
    // above the shelf size: the first album takes it.
    void keepFocusOnShelf();

    QStringList m_keys;
    std::optional<QString> m_focusedAlbumID;
    double m_position = 0;
    std::optional<double> m_dragAnchor;
    bool m_gliding = false;
    double m_glideTarget = 0;
    std::optional<double> m_lastTick;
};

} // namespace velmo
