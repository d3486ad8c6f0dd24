#pragma once

#include "platform/async.h"
#include "platform/cancellation.h"
#include "velmo/radio/log_mel_spectrogram.h"
#include "velmo/radio/sonic_mel.h"
#include "velmo/radio/sonic_model.h"
#include "velmo/radio/sonic_signature.h"

#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace velmo {

// A tempo and its confidence, both present or both absent.
struct SonicTempo {
    std::optional<float> bpm;
    std::optional<float> confidence;
};

// Turns audio files into signatures, one at a time on its own worker.
class SonicAnalyzer {
public:
    // Without a model, analyze() gives nothing and analyzeTempo() still works.
    explicit SonicAnalyzer(std::shared_ptr<const SonicModel> model);

    bool hasModel() const { return m_model != nullptr; }

    QCoro::Task<std::optional<SonicSignature>> analyze(QString path, QUuid trackID, CancellationToken cancel);
    QCoro::Task<std::optional<SonicTempo>> analyzeTempo(QString path, CancellationToken cancel);

    // The same work, on the calling thread.
    std::optional<SonicSignature> analyzeNow(
        const QString &path, const QUuid &trackID, const CancellationToken &cancel) const;
    std::optional<SonicTempo> analyzeTempoNow(const QString &path, const CancellationToken &cancel) const;
    // From the spectrogram on: tempo, patches, averages.
    std::optional<SonicSignature> signatureOf(
        const LogMelSpectrogram &mel, const QUuid &trackID, const CancellationToken &cancel) const;

    // Frames start … start + 187 of the spectrogram, frame-major, zero past its end.
    static std::vector<float> patch(const LogMelSpectrogram &mel, int start);
    // Present only for a finite positive tempo.
    static SonicTempo tempoOf(float bpm, float confidence);

private:
    SonicMel m_mel;
    std::shared_ptr<const SonicModel> m_model;
    std::shared_ptr<SerialExecutor> m_worker;
};

} // namespace velmo
