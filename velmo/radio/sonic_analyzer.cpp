/*
 * Decodes a file, computes its log-mel spectrogram and reduces that to a signature or just a
 * tempo. The coroutines hand the work to the serial worker and wait for it, while the Now methods
 * do the same work on the caller's thread. signatureOf() cuts the spectrogram into patches,
 * averages the model's answers and adds the tempo. The cancel token is looked at between the
 * stages, and a cancelled run gives nothing rather than a partial result.
 */
#include "velmo/radio/sonic_analyzer.h"

#include "velmo/radio/sonic_decoder.h"
#include "velmo/radio/tempo_estimator.h"

#include <cmath>

namespace velmo {

SonicAnalyzer::SonicAnalyzer(std::shared_ptr<const SonicModel> model)
    : m_model(std::move(model)), m_worker(std::make_shared<SerialExecutor>())
{ }

QCoro::Task<std::optional<SonicSignature>> SonicAnalyzer::analyze(QString path, QUuid trackID, CancellationToken cancel)
{
    if (!m_model || cancel.isCancelled())
        co_return std::nullopt;
    // The job uses this object on the worker, so the analyzer must stay alive until it has
    // finished. The path, the id and the token are copied into it.
    QCoro::Task<std::optional<SonicSignature>> work
        = m_worker->run([this, path, trackID, cancel] { return analyzeNow(path, trackID, cancel); });
    std::optional<SonicSignature> result = co_await work;
    // A cancel that arrives after the work has finished still drops its result.
    co_return cancel.isCancelled() ? std::nullopt : result;
}

QCoro::Task<std::optional<SonicTempo>> SonicAnalyzer::analyzeTempo(QString path, CancellationToken cancel)
{
    if (cancel.isCancelled())
        co_return std::nullopt;
    QCoro::Task<std::optional<SonicTempo>> work
        = m_worker->run([this, path, cancel] { return analyzeTempoNow(path, cancel); });
    std::optional<SonicTempo> result = co_await work;
    co_return cancel.isCancelled() ? std::nullopt : result;
}

std::optional<SonicSignature> SonicAnalyzer::analyzeNow(
    const QString &path, const QUuid &trackID, const CancellationToken &cancel) const
{
    if (!m_model || cancel.isCancelled())
        return std::nullopt;
    const auto samples = SonicDecoder::load(path, cancel);
    if (!samples)
        return std::nullopt;
    const LogMelSpectrogram mel = m_mel.melSpectrogram(*samples, cancel);
    if (mel.isEmpty() || cancel.isCancelled())
        return std::nullopt;
    return signatureOf(mel, trackID, cancel);
}

std::optional<SonicTempo> SonicAnalyzer::analyzeTempoNow(const QString &path, const CancellationToken &cancel) const
{
    if (cancel.isCancelled())
        return std::nullopt;
    const auto samples = SonicDecoder::load(path, cancel);
    if (!samples)
        return std::nullopt;
    const LogMelSpectrogram mel = m_mel.melSpectrogram(*samples, cancel);
    if (mel.isEmpty() || cancel.isCancelled())
        return std::nullopt;
    const auto estimate = TempoEstimator::estimateTempo(mel);
    if (cancel.isCancelled())
        return std::nullopt;
    return tempoOf(estimate.bpm, estimate.confidence);
}

std::optional<SonicSignature> SonicAnalyzer::signatureOf(
    const LogMelSpectrogram &mel, const QUuid &trackID, const CancellationToken &cancel) const
{
    if (!m_model)
        return std::nullopt;
    const auto tempo = TempoEstimator::estimateTempo(mel);
    std::vector<float> embedding(SonicModel::kEmbeddingSize, 0.0f), tags(SonicModel::kTagCount, 0.0f);
    int counted = 0;
    // Patches follow one another without overlap. With 400 frames they start at 0, 187 and 374,
    // and the last holds 26 real frames followed by zeros.
    for (int start = 0; start < mel.frames; start += SonicModel::kPatchFrames) {
        if (cancel.isCancelled())
            return std::nullopt;
        const auto prediction = m_model->predict(patch(mel, start));
        // A patch without a usable answer is left out of both the sums and the count, so the
        // averages cover only the answered patches.
        if (!prediction || prediction->embedding.size() < embedding.size() || prediction->tags.size() < tags.size())
            continue;
        for (size_t i = 0; i < embedding.size(); ++i)
            embedding[i] += prediction->embedding[i];
        for (size_t i = 0; i < tags.size(); ++i)
            tags[i] += prediction->tags[i];
        ++counted;
    }
    if (counted == 0 || cancel.isCancelled())
        return std::nullopt;
    float squares = 0;
    for (float &v : embedding) {
        v /= float(counted);
        squares += v * v;
    }
    // The mean is scaled to length 1, which makes the dot product in SimilarityIndex a cosine. An
    // all-zero mean stays as it is, since dividing by its length would give NaN.
    if (squares > 0) {
        const float length = std::sqrt(squares);
        for (float &v : embedding)
            v /= length;
    }
    for (float &v : tags)
        v /= float(counted);

    SonicSignature signature;
    signature.trackID = trackID;
    signature.embedding = std::move(embedding);
    signature.tagScores = std::move(tags);
    signature.version = 1;
    const SonicTempo found = tempoOf(tempo.bpm, tempo.confidence);
    signature.bpm = found.bpm;
    signature.bpmConfidence = found.confidence;
    signature.auxVersion = 1;
    // A non-finite value could never be saved, and would stall every later save.
    if (!signature.isFinite())
        return std::nullopt;
    return signature;
}

std::vector<float> SonicAnalyzer::patch(const LogMelSpectrogram &mel, int start)
{
    constexpr int bands = SonicModel::kBands;
    std::vector<float> out(size_t(SonicModel::kPatchFrames) * bands, 0.0f);
    const int end = std::min(mel.frames, start + SonicModel::kPatchFrames);
    // The spectrogram keeps the frames of one band side by side, but the model wants the bands of
    // one frame side by side, so this transposes: band 5 of the patch's frame 2 goes to 2 * 96 + 5
    // = 197.
    for (int t = start; t < end; ++t)
        for (int b = 0; b < bands; ++b)
            out[size_t(t - start) * bands + size_t(b)] = mel.at(b, t);
    return out;
}

SonicTempo SonicAnalyzer::tempoOf(float bpm, float confidence)
{
    // Written as a negation so that a NaN tempo, which is not greater than 0, is refused too.
    if (!(bpm > 0) || !std::isfinite(bpm) || !std::isfinite(confidence))
        return {};
    return {bpm, confidence};
}

} // namespace velmo
