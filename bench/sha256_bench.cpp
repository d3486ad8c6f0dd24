// Content hashing throughput against coreutils' sha256sum on the same 256 MiB.
#include "platform/sha256.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Both benchmarks hash the one file that benchFile() writes on its first call. The first hashes
// inside this process, while the second starts a program for each iteration. Both report the bytes
// they processed, so their throughputs compare directly.
constexpr qint64 kFileSize = 256ll * 1024 * 1024;

const QString &benchFile()
{
    // Static, so the folder outlives the call and is removed only at exit. It comes before path,
    // whose initializer needs it.
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath(QStringLiteral("blob.bin"));
        QFile file(p);
        file.open(QIODevice::WriteOnly);
        QByteArray chunk(1 << 20, Qt::Uninitialized);
        QRandomGenerator generator(1);
        // Chunks of 1 MiB go evenly into the size: 256 rounds, with the same bytes each run from
        // the fixed seed.
        for (qint64 written = 0; written < kFileSize; written += chunk.size()) {
            generator.fillRange(reinterpret_cast<quint32 *>(chunk.data()), chunk.size() / 4);
            file.write(chunk);
        }
        return p;
    }();
    return path;
}

void BM_VelmoSha256File(benchmark::State &state)
{
    const QString path = benchFile();
    for (auto _ : state)
        benchmark::DoNotOptimize(velmo::Sha256::hexDigestOfFile(path));
    state.SetBytesProcessed(state.iterations() * kFileSize);
}

void BM_Sha256sum(benchmark::State &state)
{
    const QString path = benchFile();
    for (auto _ : state) {
        // Wall time by hand, from process start to exit, as the hashing uses the child's CPU time
        // and not this process's.
        QElapsedTimer timer;
        timer.start();
        QProcess process;
        process.start(QStringLiteral("sha256sum"), {path});
        process.waitForFinished(-1);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
    state.SetBytesProcessed(state.iterations() * kFileSize);
}

} // namespace

BENCHMARK(BM_VelmoSha256File)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Sha256sum)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchFile(); // warm the page cache before either side is timed
    QFile file(benchFile());
    file.open(QIODevice::ReadOnly);
    while (!file.read(1 << 20).isEmpty()) { }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
