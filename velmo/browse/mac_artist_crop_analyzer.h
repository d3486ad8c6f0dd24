#pragma once

#include "platform/async.h"
#include "velmo/browse/subject_detector.h"

#include <QByteArray>
#include <QHash>
#include <QRectF>

#include <atomic>
#include <memory>
#include <optional>

namespace velmo {

// Where the subject of artist photos is, so that a wide backdrop keeps it in
// view: faces, else the salient region, else nothing. One worker analyses one
// photo at a time and remembers every answer (also "nothing") by the
// photo's digest for the life of the analyser.
class MacArtistCropAnalyzer {
public:
    struct CachedResult {
        // Normalised, origin top-left of the upright image.
        std::optional<QRectF> subjectRect;
        friend bool operator==(const CachedResult &, const CachedResult &) = default;
    };

    // Either detector may be null (that pass finds nothing).
    MacArtistCropAnalyzer(std::unique_ptr<SubjectDetector> faces, std::unique_ptr<SubjectDetector> saliency);
    // OpenCV's face cascade and the spectral-residual saliency.
    MacArtistCropAnalyzer();
    ~MacArtistCropAnalyzer();

    QCoro::Task<CachedResult> analyze(QByteArray photo);

    // Photos detection has run on.
    int detectionCount() const { return m_detections.load(); }

    // The subject of a decoded photo, as the worker finds it.
    CachedResult detectSubject(const QByteArray &photo);

private:
    CachedResult analyzeInTurn(const QByteArray &photo);

    std::unique_ptr<SubjectDetector> m_faces;
    std::unique_ptr<SubjectDetector> m_saliency;
    QHash<QByteArray, CachedResult> m_cache; // by SHA-256, only on the worker
    std::atomic<int> m_detections {0};
    SerialExecutor m_worker;
};

// The photo decoded upright (by its orientation tag), as grey, at most
// `longestSide` pixels a side; null when it does not decode.
QImage uprightGreyCopy(const QByteArray &photo, int longestSide = 1024);

} // namespace velmo
