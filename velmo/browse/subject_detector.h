#pragma once

#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>

#include <memory>

namespace velmo {

// Finds where the subject of a photo is: boxes normalised to the image
// (0 to 1, origin top-left). Given an upright 8-bit grey copy of at most
// about 1,024 pixels a side. Runs on the analyser's worker.
class SubjectDetector {
public:
    virtual ~SubjectDetector() = default;
    virtual QList<QRectF> detect(const QImage &grey) = 0;
};

// Frontal faces by OpenCV's Haar cascade; null when the cascade cannot be
// loaded.
std::unique_ptr<SubjectDetector> makeFaceDetector(
    const QString &cascadePath = QStringLiteral("/usr/share/opencv4/haarcascades/haarcascade_frontalface_default.xml"));
// The regions of a spectral-residual saliency map (specks ignored).
std::unique_ptr<SubjectDetector> makeSaliencyDetector();

} // namespace velmo
