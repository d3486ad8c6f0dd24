#pragma once

#include "platform/audio/offline_audio_output.h"

#include <QColor>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QProcess>
#include <QString>
#include <QTextStream>
#include <QTimer>

#include <optional>

#include <sys/resource.h>

// What the benchmarks that play a track share: the track itself, the event
// loop run for a while, and the process's processor time.
namespace velmo::bench {

// Runs the event loop, idle when nothing happens, for `ms` milliseconds.
inline void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// Processor time of the whole process, every thread [s].
inline double processorSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &time) { return double(time.tv_sec) + double(time.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The 3-minute FLAC with its 1200 × 1200 cover, made in `folder`; empty,
// said on stderr, when ffmpeg fails.
inline QString makeTrack(const QString &folder)
{
    QImage image(1200, 1200, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 1200, 1200);
    sky.setColorAt(0, QColor(0x2b, 0x4c, 0x9a));
    sky.setColorAt(1, QColor(0xf0, 0x83, 0x76));
    painter.fillRect(image.rect(), sky);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 14; ++i) {
        painter.setBrush(QColor::fromHsv((i * 47) % 360, 140, 250, 150));
        painter.drawEllipse(QPointF(100 + (i * 173) % 1000, 100 + (i * 251) % 1000), 50 + i * 10, 50 + i * 10);
    }
    painter.end();
    const QString cover = folder + QStringLiteral("/cover.jpg");
    const QString track = folder + QStringLiteral("/Tide.flac");
    image.save(cover, "JPEG", 90);
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
            QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("sine=frequency=440:duration=180:sample_rate=44100"), QStringLiteral("-i"), cover,
            QStringLiteral("-map"), QStringLiteral("0:a"), QStringLiteral("-map"), QStringLiteral("1:v"),
            QStringLiteral("-c:v"), QStringLiteral("copy"), QStringLiteral("-disposition:v"),
            QStringLiteral("attached_pic"), QStringLiteral("-c:a"), QStringLiteral("flac"), QStringLiteral("-metadata"),
            QStringLiteral("title=Tide"), QStringLiteral("-metadata"), QStringLiteral("artist=Ava Lune"),
            QStringLiteral("-metadata"), QStringLiteral("album=Shore"), track});
    if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0) {
        QTextStream(stderr) << "ffmpeg could not make the track: " << ffmpeg.readAllStandardError() << Qt::endl;
        return {};
    }
    return track;
}

// The whole seconds measured for each state, from `--seconds N` (default
// 10, `secondsHelp` its help); none, said on stderr, when N is not a whole number of at least 1.
inline std::optional<int> secondsArgument(
    const QCoreApplication &app, const QString &description, const QString &secondsHelp)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(description);
    parser.addHelpOption();
    const QCommandLineOption secondsOption(
        QStringLiteral("seconds"), secondsHelp, QStringLiteral("N"), QStringLiteral("10"));
    parser.addOption(secondsOption);
    parser.process(app);
    bool valid = false;
    const int seconds = parser.value(secondsOption).toInt(&valid);
    if (!valid || seconds < 1) {
        QTextStream(stderr) << "--seconds takes a whole number of at least 1." << Qt::endl;
        return std::nullopt;
    }
    return seconds;
}

// Without a sound server the offline output renders as fast as a clock on
// the wall runs; with one, this does nothing.
class WallClockRendering {
public:
    explicit WallClockRendering(OfflineAudioOutput *offline)
    {
        if (!offline)
            return;
        m_wall.start();
        m_pump.setInterval(40);
        QObject::connect(&m_pump, &QTimer::timeout, [this, offline] {
            const qint64 due = m_wall.elapsed();
            if (due > m_rendered)
                offline->renderSeconds(double(due - m_rendered) / 1000.0);
            m_rendered = due;
        });
        m_pump.start();
    }

private:
    QTimer m_pump;
    QElapsedTimer m_wall;
    qint64 m_rendered = 0;
};

} // namespace velmo::bench
