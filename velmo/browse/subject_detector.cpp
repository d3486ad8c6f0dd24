/*
 * Finds subject boxes in a grey picture with OpenCV in two ways: a trained face cascade, and a map
 * of what stands out from the picture's overall frequency pattern. Both view the QImage's pixels
 * without copying them, write into matrices of their own and turn pixel boxes into fractions
 * through one helper. The face factory loads the cascade before it hands the detector out, so
 * detect starts with a loaded one. An empty list means a null image or nothing found.
 */
#include "velmo/browse/subject_detector.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include <QFile>

namespace velmo {

namespace {

// Rows are stepped by bytesPerLine because a QImage line can be padded: 30 grey pixels may take 32
// bytes. The const_cast only satisfies cv::Mat's constructor, so callers must do no more than read
// from the result.
cv::Mat greyMat(const QImage &grey)
{
    // A view of the image's pixels; the image outlives it.
    return cv::Mat(
        grey.height(), grey.width(), CV_8UC1, const_cast<uchar *>(grey.constBits()), size_t(grey.bytesPerLine()));
}

QRectF normalised(const cv::Rect &box, const cv::Size &size)
{
    return QRectF(double(box.x) / size.width, double(box.y) / size.height, double(box.width) / size.width,
        double(box.height) / size.height);
}

class HaarFaceDetector : public SubjectDetector {
public:
    // Whether the cascade loaded.
    bool load(const QString &path) { return QFile::exists(path) && m_cascade.load(path.toStdString()); }

    QList<QRectF> detect(const QImage &grey) override
    {
        if (grey.isNull())
            return {};
        cv::Mat equalised;
        cv::equalizeHist(greyMat(grey), equalised);
        // A face must span a sixteenth of the shorter side and at least 24 pixels: 1024 by 768
        // gives 48, while 320 by 240 gives 15, raised to 24.
        const int smallest = std::max(24, std::min(grey.width(), grey.height()) / 16);
        std::vector<cv::Rect> faces;
        m_cascade.detectMultiScale(equalised, faces, 1.1, 5, 0, cv::Size(smallest, smallest));
        QList<QRectF> boxes;
        for (const cv::Rect &face : faces)
            boxes.append(normalised(face, equalised.size()));
        return boxes;
    }

private:
    cv::CascadeClassifier m_cascade;
};

// Hou and Zhang's spectral residual: the log amplitude spectrum less its
// local mean, back through the inverse transform with the original phase,
// squared and blurred, on a 64-pixel copy.
class SpectralResidualSaliency : public SubjectDetector {
public:
    QList<QRectF> detect(const QImage &grey) override
    {
        if (grey.isNull())
            return {};
        constexpr int kSide = 64;
        cv::Mat small;
        // Both axes are squeezed to 64 whatever the aspect, so fractions of this copy are also
        // fractions of the full picture.
        cv::resize(greyMat(grey), small, cv::Size(kSide, kSide), 0, 0, cv::INTER_AREA);
        small.convertTo(small, CV_32F, 1.0 / 255);

        cv::Mat planes[] = {small, cv::Mat::zeros(small.size(), CV_32F)};
        cv::Mat spectrum;
        cv::merge(planes, 2, spectrum);
        cv::dft(spectrum, spectrum);
        cv::split(spectrum, planes);
        cv::Mat magnitude, phase;
        cv::cartToPolar(planes[0], planes[1], magnitude, phase);
        cv::Mat logAmplitude;
        // The tiny addend keeps the logarithm finite where a frequency has no amplitude.
        cv::log(magnitude + 1e-9f, logAmplitude);
        cv::Mat mean;
        cv::blur(logAmplitude, mean, cv::Size(3, 3), cv::Point(-1, -1), cv::BORDER_REPLICATE);
        cv::Mat residual;
        cv::exp(logAmplitude - mean, residual);
        cv::polarToCart(residual, phase, planes[0], planes[1]);
        cv::merge(planes, 2, spectrum);
        cv::dft(spectrum, spectrum, cv::DFT_INVERSE | cv::DFT_SCALE);
        cv::split(spectrum, planes);
        cv::Mat saliency;
        cv::magnitude(planes[0], planes[1], saliency);
        cv::multiply(saliency, saliency, saliency);
        cv::GaussianBlur(saliency, saliency, cv::Size(5, 5), 8, 8);
        double lowest = 0;
        double highest = 0;
        cv::minMaxLoc(saliency, &lowest, &highest);
        // A flat map has nothing that stands out, and its zero range would be the divisor below.
        if (highest <= lowest)
            return {};
        cv::Mat map8;
        // Stretches the lowest value to 0 and the highest to 255: for 2 and 12 the scale is 25.5
        // and the shift -51, so 2 gives 0 and 12 gives 255.
        saliency.convertTo(map8, CV_8U, 255.0 / (highest - lowest), -lowest * 255.0 / (highest - lowest));

        cv::Mat binary;
        // Otsu's method picks the threshold from the map's histogram, so the 0 passed here is not
        // used.
        cv::threshold(map8, binary, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
        cv::Mat labels, stats, centroids;
        const int count = cv::connectedComponentsWithStats(binary, labels, stats, centroids, 8);
        QList<QRectF> boxes;
        // 4096 / 200 is 20 in whole numbers, so a region of 19 pixels is dropped and one of 20
        // stays.
        constexpr int kSpeck = kSide * kSide / 200; // under half a percent of the picture
        // Label 0 is the background, so the regions start at 1.
        for (int label = 1; label < count; ++label) {
            if (stats.at<int>(label, cv::CC_STAT_AREA) < kSpeck)
                continue;
            const cv::Rect box(stats.at<int>(label, cv::CC_STAT_LEFT), stats.at<int>(label, cv::CC_STAT_TOP),
                stats.at<int>(label, cv::CC_STAT_WIDTH), stats.at<int>(label, cv::CC_STAT_HEIGHT));
            boxes.append(normalised(box, binary.size()));
        }
        return boxes;
    }
};

} // namespace

std::unique_ptr<SubjectDetector> makeFaceDetector(const QString &cascadePath)
{
    auto detector = std::make_unique<HaarFaceDetector>();
    if (!detector->load(cascadePath))
        return nullptr;
    return detector;
}

std::unique_ptr<SubjectDetector> makeSaliencyDetector()
{
    return std::make_unique<SpectralResidualSaliency>();
}

} // namespace velmo
