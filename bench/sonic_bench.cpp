// The sonic analysis at full size: a network of the published MSD musicnn
// shapes with generated weights, each stage of the front end on real files,
// `nearest` over 100,000 signatures and "sonic.json" of 100,000.
//
//   velmo_bench_sonic [--threads N] [FILE…]
//
// Without a file it makes a 6-minute 44.1 kHz stereo FLAC with ffmpeg.
#include "tests/radio/model_file.h"
#include "velmo/radio/similarity_index.h"
#include "velmo/radio/sonic_analyzer.h"
#include "velmo/radio/sonic_decoder.h"
#include "velmo/radio/sonic_mel.h"
#include "velmo/radio/sonic_network.h"
#include "velmo/radio/sonic_store.h"
#include "velmo/radio/tempo_estimator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>
#include <random>
#include <thread>

using namespace velmo;

namespace {

// The MSD musicnn layer shapes: a front end of two timbral and three
// temporal convolutions, three residual mid-end convolutions, a pooled
// dense back end.
test::ModelFile musicnn()
{
    test::ModelFile m(2024);
    m.setInput("mel_input", 1, 187, 96);
    m.batchNorm("mel_input", "in", 2, 96);
    QJsonArray front;
    // Each of the two branches is one chain: convolution "c", relu "r", batch norm "b", then the
    // pooled result under the plain name. Axis 0 is the channels and axis 2 the 96-wide one, so
    // the pooling here removes the width that the two kernels leave unequal.
    for (const auto &[name, kf] : {std::pair {"t38", 38}, {"t67", 67}}) {
        const QString n = name;
        m.conv("in", n + "c", 1, 204, 7, kf, true);
        m.simple("relu", {n + "c"}, n + "r");
        m.batchNorm(n + "r", n + "b", 0, 204);
        m.simple("maxpool", {n + "b"}, n, 2);
        front.append(n);
    }
    m.simple("meanpool", {"in"}, "avg", 2);
    // These branches work on "avg", where axis 2 is already averaged away, so their kernels span
    // 128, 64 or 32 steps of the other axis and are 1 wide.
    for (const int kt : {128, 64, 32}) {
        const QString n = QString("s%1").arg(kt);
        m.conv("avg", n + "c", 1, 51, kt, 1, true);
        m.simple("relu", {n + "c"}, n + "r");
        m.batchNorm(n + "r", n, 0, 51);
        front.append(n);
    }
    m.simple("concat", front, "front", 0);
    QString previous = "front";
    // The channels of "front": 2 x 204 + 3 x 51 = 561. Changing a branch's width above means
    // changing this number too.
    int channels = 561;
    QJsonArray all {"front"};
    for (int i = 1; i <= 3; ++i) {
        const QString n = QString("m%1").arg(i);
        m.conv(previous, n + "c", channels, 64, 7, 1, true);
        m.simple("relu", {n + "c"}, n + "r");
        // The first block turns 561 channels into 64, so there is no input of equal shape to add
        // and its batch norm takes the block's final name. Blocks 2 and 3 write "b" first and then
        // add the previous block's output.
        m.batchNorm(n + "r", i == 1 ? n : n + "b", 0, 64);
        if (i > 1)
            m.simple("add", {n + "b", previous}, n);
        previous = n;
        channels = 64;
        all.append(n);
    }
    m.simple("concat", all, "mid", 0);
    m.simple("maxpool", {"mid"}, "max", 1);
    m.simple("meanpool", {"mid"}, "mean", 1);
    m.simple("concat", {"max", "mean"}, "pool", 0);
    // "mid" stacks 561 + 3 x 64 = 753 channels; its maximum and its mean side by side make 1506,
    // the input width of the dense layer as well.
    m.batchNorm("pool", "poolb", 0, 1506);
    m.dense("poolb", "penultimate", 1506, 200);
    m.simple("relu", {"penultimate"}, "pr");
    m.batchNorm("pr", "embedding", 0, 200);
    m.dense("embedding", "logits", 200, 50);
    m.simple("sigmoid", {"logits"}, "tags");
    m.setOutputs("embedding", "tags");
    return m;
}

double peakMegabytes()
{
    // Linux gives ru_maxrss in KiB. It is the highest value since the process began, so the figure
    // printed at the end also covers the network and audio stages.
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

double loadAverage()
{
    double load[1] = {0};
    getloadavg(load, 1);
    return load[0];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int threads = 1;
    QStringList files;
    const QStringList arguments = app.arguments().mid(1);
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        // The value is consumed with its option, so it isn't taken for a file. Text that isn't a
        // number converts to 0 and is raised to 1, because with no workers the network stage would
        // time nothing.
        if (arguments[i] == "--threads" && i + 1 < arguments.size())
            threads = std::max(1, arguments[++i].toInt());
        else
            files.append(arguments[i]);
    }
    QTemporaryDir dir;
    const QString modelPath = dir.filePath("MSD_musicnn.vmodel");
    // The network is written out and read back, so the one measured has gone through the ordinary
    // reader.
    musicnn().save(modelPath);
    const auto network = SonicNetwork::read(modelPath);
    if (!network.ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(network.error().message));
        return 1;
    }
    if (files.isEmpty()) {
        const QString flac = dir.filePath("six.flac");
        // The call waits for ffmpeg to end before the file is decoded. The fixed noise seed keeps
        // the input the same from run to run.
        QProcess::execute(
            "ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "anoisesrc=duration=360:seed=1:r=44100", "-ac", "2", flac});
        files.append(flac);
    }
    std::printf("load average %.2f, %d thread(s) for the network\n", loadAverage(), threads);

    const SonicMel mel;
    for (const QString &file : files) {
        QElapsedTimer timer;
        timer.start();
        const auto samples = SonicDecoder::load(file, {});
        const double decode = timer.nsecsElapsed() / 1e9;
        if (!samples) {
            std::printf("%s: cannot be decoded\n", qPrintable(file));
            continue;
        }
        // The length comes from the decoded samples, not from the file's own data, and every "x
        // real time" figure below divides this by a stage's time.
        const double seconds = double(samples->size()) / SonicDecoder::kSampleRate;
        timer.restart();
        const LogMelSpectrogram spectrogram = mel.melSpectrogram(*samples, {});
        const double melTime = timer.nsecsElapsed() / 1e9;
        timer.restart();
        const auto tempo = TempoEstimator::estimateTempo(spectrogram);
        const double tempoTime = timer.nsecsElapsed() / 1e9;
        timer.restart();
        std::vector<int> starts;
        // Patches lie end to end without overlap. A last start is kept even when fewer frames than
        // a whole patch remain after it.
        for (int s = 0; s < spectrogram.frames; s += SonicModel::kPatchFrames)
            starts.push_back(s);
        std::vector<std::thread> workers;
        for (int w = 0; w < threads; ++w)
            workers.emplace_back([&, w] {
                // Worker w takes every threads-th patch from w on: with two threads, 0, 2, 4… and
                // 1, 3, 5…. No patch is shared and the spectrogram is only read, so there is no
                // lock, but predict must allow concurrent calls on the one network.
                for (size_t i = size_t(w); i < starts.size(); i += size_t(threads))
                    (void)(*network)->predict(SonicAnalyzer::patch(spectrogram, starts[i]));
            });
        // All workers must have ended before the timer is read, and before the vectors they refer
        // to go out of scope.
        for (std::thread &worker : workers)
            worker.join();
        const double networkTime = timer.nsecsElapsed() / 1e9;
        const double total = decode + melTime + tempoTime + networkTime;
        std::printf("%s (%.0f s analysed, %zu patches, tempo %.1f at %.2f)\n", qPrintable(QFileInfo(file).fileName()),
            seconds, starts.size(), tempo.bpm, tempo.confidence);
        for (const auto &[stage, time] : {std::pair {"decode", decode}, {"spectrogram", melTime}, {"tempo", tempoTime},
                 {"network", networkTime}, {"total", total}})
            std::printf("  %-12s %8.3f s  %8.1f x real time\n", stage, time, seconds / time);
        // A tempo needs no network, so that stage is left out here: 360 s of audio with 2.5 s for
        // these three stages gives 144 x, and 20 s more in the network gives 16 x for the whole
        // analysis.
        std::printf("  tempo alone  %8.1f x real time (decode, spectrogram, tempo; goal 100)\n",
            seconds / (decode + melTime + tempoTime));
        std::printf("  analysis     %8.1f x real time (goal 10)\n", seconds / total);
    }

    SimilarityIndex index;
    // The fixed seed repeats the same embeddings each run, while the track IDs are new ones.
    std::mt19937 random(5);
    std::normal_distribution<float> draw;
    for (int i = 0; i < 100000; ++i) {
        SonicSignature s;
        s.trackID = QUuid::createUuid();
        s.embedding.resize(200);
        float squares = 0;
        for (float &v : s.embedding) {
            v = draw(random);
            squares += v * v;
        }
        // Scaling to unit length: 200 draws of variance 1 have squares adding up to about 200, so
        // each value is divided by roughly 14.1.
        for (float &v : s.embedding)
            v /= std::sqrt(squares);
        s.tagScores.assign(50, 0.25f);
        s.bpm = 120.5f;
        s.bpmConfidence = 0.75f;
        s.auxVersion = 1;
        index.signatures.insert(s.trackID, s);
    }
    const QUuid seed = index.signatures.cbegin().key();
    QElapsedTimer timer;
    timer.start();
    const QList<QUuid> nearest = index.nearest(seed, 50);
    std::printf(
        "nearest over 100,000: %.1f ms, %lld found (goal 50 ms)\n", timer.nsecsElapsed() / 1e6, qint64(nearest.size()));

    SonicStore store(dir.filePath("sonic.json"));
    // The signatures are gathered before the timer restarts, so the save time covers the store's
    // work alone.
    const std::vector<SonicSignature> all = index.all();
    timer.restart();
    const bool saved = store.save(all);
    const double save = timer.nsecsElapsed() / 1e9;
    timer.restart();
    // A second store on the same path makes the load start from the file rather than from anything
    // the first one may hold.
    SonicStore reader(dir.filePath("sonic.json"));
    const std::vector<SonicSignature> loaded = reader.load();
    const double load = timer.nsecsElapsed() / 1e9;
    std::printf("sonic.json of 100,000: %.1f MB, saved %s in %.2f s, loaded %zu in %.2f s (goal 3 s), peak %.0f MB\n",
        QFileInfo(dir.filePath("sonic.json")).size() / 1e6, saved ? "" : "(failed)", save, loaded.size(), load,
        peakMegabytes());
    return 0;
}
