#pragma once

#include "platform/audio/offline_audio_output.h"

#include <QElapsedTimer>
#include <QTimer>

namespace velmo::test {

// Renders an offline output as fast as a clock on the wall runs, from
// `start` until `stop` or its end, as a sound server would pull it.
class WallPacedOutput {
public:
    explicit WallPacedOutput(OfflineAudioOutput &output, int intervalMs = 10) : m_output(output)
    {
        m_pump.setInterval(intervalMs);
        QObject::connect(&m_pump, &QTimer::timeout, [this] {
            const qint64 due = m_wall.elapsed();
            if (due > m_rendered)
                m_output.renderSeconds(double(due - m_rendered) / 1000.0);
            m_rendered = due;
        });
    }

    void start()
    {
        m_wall.start();
        m_rendered = 0;
        m_pump.start();
    }
    void stop() { m_pump.stop(); }

private:
    OfflineAudioOutput &m_output;
    QTimer m_pump;
    QElapsedTimer m_wall;
    qint64 m_rendered = 0;
};

} // namespace velmo::test
