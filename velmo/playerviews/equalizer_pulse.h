#pragma once

#include <QList>
#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace velmo {

// The equalizer pulse's bars: heights that follow the clock while the row
// animates (shown, playing, motion not reduced), ticking 10 times a second,
// and stand still otherwise, with no timer running. The bars' wave takes
// 0.9 s, so ten heights a second still read as a smooth pulse, and each
// frame redraws the whole window.
class EqualizerPulse : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int barCount READ barCount WRITE setBarCount NOTIFY shapeChanged)
    Q_PROPERTY(double barHeight READ barHeight WRITE setBarHeight NOTIFY shapeChanged)
    Q_PROPERTY(bool isPlaying READ isPlaying WRITE setIsPlaying NOTIFY stateChanged)
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY stateChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY stateChanged)
    Q_PROPERTY(bool animating READ animating NOTIFY stateChanged)
    Q_PROPERTY(double rowWidth READ rowWidth NOTIFY shapeChanged)
    Q_PROPERTY(QList<qreal> heights READ heights NOTIFY heightsChanged)

public:
    // The frame interval [ms].
    static constexpr int kFrameInterval = 1000 / 10;

    explicit EqualizerPulse(QObject *parent = nullptr);

    int barCount() const { return m_barCount; }
    // A negative count counts as none.
    void setBarCount(int count);
    double barHeight() const { return m_barHeight; }
    void setBarHeight(double height);
    bool isPlaying() const { return m_isPlaying; }
    void setIsPlaying(bool playing);
    bool shown() const { return m_shown; }
    void setShown(bool shown);
    bool reduceMotion() const { return m_reduceMotion; }
    void setReduceMotion(bool reduce);

    bool animating() const;
    double rowWidth() const;
    const QList<qreal> &heights() const { return m_heights; }
    // The frame timer runs.
    bool ticking() const { return m_timer.isActive(); }

    // The clock [ms since 1970]; the system's by default.
    void setClock(std::function<qint64()> clock);

Q_SIGNALS:
    void shapeChanged();
    void stateChanged();
    void heightsChanged();

private:
    void stateDidChange();
    void refreshHeights();

    int m_barCount = 0;
    double m_barHeight = 0;
    bool m_isPlaying = false;
    bool m_shown = true;
    bool m_reduceMotion = false;
    QList<qreal> m_heights;
    QTimer m_timer;
    std::function<qint64()> m_clock;
};

} // namespace velmo
