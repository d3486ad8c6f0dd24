// Measures the loudness of files as the loudness service does, N files at a
// time on N threads, and reports how much faster than real time that was.
//
// velmo_bench_loudness [--jobs N] FILE...
//
// One line per file, in the order given: integrated loudness [LUFS], a tab,
// true peak [dBTP], a tab, the path ("-" for both figures when the file gives
// no result); then one line with the seconds of audio measured, the wall time
// and the real-time multiple.
#include "platform/media/audio_file.h"
#include "velmo/sources/loudness_analyzer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <optional>
#include <thread>
#include <vector>

using namespace velmo;

namespace {

int usage(const char *problem)
{
    std::fprintf(stderr, "%s\nusage: velmo_bench_loudness [--jobs N] FILE...\n", problem);
    return 2;
}

double secondsOfAudio(const QString &path)
{
    const Result<AudioFile> file = AudioFile::open(path, {.anyChannelCount = true});
    return file ? file->durationSeconds() : 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    int jobs = 1;
    if (!arguments.isEmpty() && arguments.first() == QLatin1String("--jobs")) {
        bool ok = false;
        jobs = arguments.size() > 1 ? arguments[1].toInt(&ok) : 0;
        if (!ok || jobs < 1)
            return usage("--jobs takes a whole number of at least 1");
        arguments = arguments.mid(2);
    }
    if (arguments.isEmpty())
        return usage("no files given");

    const qsizetype count = arguments.size();
    std::vector<std::optional<LoudnessAnalyzer::Result>> results(size_t(count), std::nullopt);
    std::atomic<qsizetype> next {0};
    QElapsedTimer wall;
    wall.start();
    std::vector<std::thread> workers;
    for (int job = 0; job < std::min<qsizetype>(jobs, count); ++job) {
        workers.emplace_back([&] {
            for (qsizetype i = next++; i < count; i = next++)
                results[size_t(i)] = LoudnessAnalyzer::measure(arguments[i]);
        });
    }
    for (std::thread &worker : workers)
        worker.join();
    const double wallSeconds = double(wall.nsecsElapsed()) / 1e9;

    double audioSeconds = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const QByteArray path = arguments[i].toLocal8Bit();
        if (const auto &result = results[size_t(i)]) {
            std::printf("%.2f\t%.2f\t%s\n", result->lufs, 20 * std::log10(result->truePeak), path.constData());
            audioSeconds += secondsOfAudio(arguments[i]);
        } else {
            std::printf("-\t-\t%s\n", path.constData());
        }
    }
    std::printf("%.2f s of audio in %.3f s: %.1fx real time\n", audioSeconds, wallSeconds,
        wallSeconds > 0 ? audioSeconds / wallSeconds : 0.0);
    return 0;
}
