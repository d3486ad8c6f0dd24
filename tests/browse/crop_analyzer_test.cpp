// Artist photos framed on their subject: the detection order, the cache of
// answers, the photo's orientation, and OpenCV's real detectors.
#include "tests/support/test_images.h"
#include "velmo/browse/mac_artist_crop_analyzer.h"
#include "velmo/browse/subject_layout.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImageWriter>
#include <QMutex>
#include <QPainter>
#include <QProcess>

#include <qcoro/qcorotask.h>

using namespace velmo;

namespace {

// Answers fixed boxes and notes the sizes it was shown.
class FakeDetector : public SubjectDetector {
public:
    explicit FakeDetector(QList<QRectF> boxes) : m_boxes(std::move(boxes)) { }

    QList<QRectF> detect(const QImage &grey) override
    {
        QMutexLocker lock(&m_mutex);
        m_sizes << grey.size();
        return m_boxes;
    }

    QList<QSize> sizes()
    {
        QMutexLocker lock(&m_mutex);
        return m_sizes;
    }

private:
    QList<QRectF> m_boxes;
    QMutex m_mutex;
    QList<QSize> m_sizes;
};

MacArtistCropAnalyzer::CachedResult analyzeAndWait(MacArtistCropAnalyzer &analyzer, const QByteArray &photo)
{
    QCoro::Task<MacArtistCropAnalyzer::CachedResult> task = analyzer.analyze(photo);
    return QCoro::waitFor(task);
}

// A grey field with one small bright disc centred at `centre`.
QImage greyFieldWithShape(QSize size, QPointF centre, double radius)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(128, 128, 128));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(250, 250, 250));
    painter.drawEllipse(centre, radius, radius);
    return image;
}

// A JPEG whose header says to turn it 90° clockwise for display.
QByteArray turnedJpeg(const QImage &stored)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setTransformation(QImageIOHandler::TransformationRotate90);
    EXPECT_TRUE(writer.write(stored)) << writer.errorString().toStdString();
    return bytes;
}

} // namespace

TEST(CropAnalyzer, FacesDecideFirstThenSaliencyElseNothing)
{
    const QByteArray photo = test::solidImage({400, 300}, Qt::darkGray, "JPEG");
    // Two faces far apart (top-left origin): their union, flipped for the
    // crop, padded by 0.16.
    const QList<QRectF> faces {QRectF(0.1, 0.4, 0.1, 0.1), QRectF(0.7, 0.3, 0.1, 0.1)};
    auto *saliencyOfFaces = new FakeDetector({QRectF(0, 0, 1, 1)});
    MacArtistCropAnalyzer withFaces(
        std::make_unique<FakeDetector>(faces), std::unique_ptr<SubjectDetector>(saliencyOfFaces));
    EXPECT_EQ(
        analyzeAndWait(withFaces, photo).subjectRect, normalizedSubjectRect(QRectF(0.1, 1 - 0.5, 0.7, 0.2), 0.16));
    EXPECT_NEAR(analyzeAndWait(withFaces, photo).subjectRect->top(), 0.3 - 0.7 * 0.16, 1e-12);
    EXPECT_TRUE(saliencyOfFaces->sizes().isEmpty());

    // No face: the salient region, padded by 0.1.
    MacArtistCropAnalyzer salient(std::make_unique<FakeDetector>(QList<QRectF> {}),
        std::make_unique<FakeDetector>(QList<QRectF> {QRectF(0.5, 0.5, 0.2, 0.3)}));
    EXPECT_EQ(analyzeAndWait(salient, photo).subjectRect, normalizedSubjectRect(QRectF(0.5, 0.2, 0.2, 0.3), 0.1));

    // Neither, or bytes that do not decode: no subject.
    MacArtistCropAnalyzer none(std::make_unique<FakeDetector>(QList<QRectF> {}),
        std::make_unique<FakeDetector>(QList<QRectF> {QRectF(0.2, 0.2, 0, 0.5)}));
    EXPECT_FALSE(analyzeAndWait(none, photo).subjectRect);
    EXPECT_FALSE(analyzeAndWait(none, QByteArray("not a photo")).subjectRect);
}

TEST(CropAnalyzer, EveryAnswerIsKeptSoASecondRequestRunsNoDetection)
{
    auto *faces = new FakeDetector({});
    MacArtistCropAnalyzer analyzer(
        std::unique_ptr<SubjectDetector>(faces), std::make_unique<FakeDetector>(QList<QRectF> {}));
    const QByteArray photo = test::solidImage({64, 64}, Qt::gray, "PNG");
    // Two at once: the second waits for the first and finds its answer.
    QCoro::Task<MacArtistCropAnalyzer::CachedResult> first = analyzer.analyze(photo);
    QCoro::Task<MacArtistCropAnalyzer::CachedResult> second
        = analyzer.analyze(QByteArray(photo.constData(), photo.size()));
    EXPECT_FALSE(QCoro::waitFor(first).subjectRect);
    EXPECT_FALSE(QCoro::waitFor(second).subjectRect);
    EXPECT_EQ(analyzer.detectionCount(), 1);
    EXPECT_EQ(faces->sizes().size(), 1);
    analyzeAndWait(analyzer, QByteArray("garbage"));
    analyzeAndWait(analyzer, QByteArray("garbage"));
    EXPECT_EQ(analyzer.detectionCount(), 2);
}

TEST(CropAnalyzer, DetectorsSeeTheUprightPhotoAtMostAbout1024Wide)
{
    auto *faces = new FakeDetector({QRectF(0.4, 0.05, 0.2, 0.1)});
    MacArtistCropAnalyzer analyzer(std::unique_ptr<SubjectDetector>(faces), nullptr);
    // Stored 2000 × 1000 and tagged to be turned: upright it is 1000 × 2000.
    const QByteArray photo = turnedJpeg(greyFieldWithShape({2000, 1000}, {100, 500}, 60));
    ASSERT_TRUE(analyzeAndWait(analyzer, photo).subjectRect);
    ASSERT_EQ(faces->sizes().size(), 1);
    EXPECT_EQ(faces->sizes().first(), QSize(512, 1024));
}

TEST(CropAnalyzer, TheSaliencyMapFindsOneBrightShapeOnAGreyField)
{
    MacArtistCropAnalyzer analyzer; // OpenCV's face cascade, then saliency
    const QPointF centre(620, 170);
    const QByteArray photo = test::encodedImage(greyFieldWithShape({800, 600}, centre, 30), "PNG");
    const std::optional<QRectF> subject = analyzeAndWait(analyzer, photo).subjectRect;
    ASSERT_TRUE(subject);
    const QPointF normalised(centre.x() / 800, centre.y() / 600);
    EXPECT_TRUE(subject->contains(normalised))
        << subject->left() << " " << subject->top() << " " << subject->right() << " " << subject->bottom();
    EXPECT_LT(subject->width(), 0.4);
    EXPECT_LT(subject->height(), 0.5);
    // Upright orientation matters: the same field turned puts it elsewhere.
    const QByteArray turned = turnedJpeg(greyFieldWithShape({800, 600}, centre, 30));
    const std::optional<QRectF> turnedSubject = analyzeAndWait(analyzer, turned).subjectRect;
    ASSERT_TRUE(turnedSubject);
    // Turned clockwise, (x, y) of the stored image shows at (h − y, x).
    EXPECT_TRUE(turnedSubject->contains(QPointF((600 - centre.y()) / 600, centre.x() / 800)));
}

// No public-domain portrait ships in the packages the project installs, so
// the face pass's geometry is tested through the fake detector above and
// the real cascade only loads and runs here.
TEST(CropAnalyzer, TheFaceCascadeLoadsAndRuns)
{
    const std::unique_ptr<SubjectDetector> faces = makeFaceDetector();
    ASSERT_TRUE(faces) << "haarcascade_frontalface_default.xml from opencv-data";
    const QImage field = greyFieldWithShape({640, 480}, {320, 240}, 80).convertToFormat(QImage::Format_Grayscale8);
    EXPECT_TRUE(faces->detect(field).isEmpty());
    EXPECT_FALSE(makeFaceDetector(QStringLiteral("/nonexistent/cascade.xml")));
}

// OpenCV's GUI module would bring Qt 5 into the process: neither the
// application nor this test (which runs the detectors) may load it.
TEST(CropAnalyzer, NoQt5IsLoaded)
{
    for (const QString &binary : {QStringLiteral(VELMO_APP_BINARY), QCoreApplication::applicationFilePath()}) {
        QProcess readelf;
        readelf.start(QStringLiteral("readelf"), {QStringLiteral("-d"), binary});
        ASSERT_TRUE(readelf.waitForFinished(30000));
        const QString dynamic = QString::fromUtf8(readelf.readAllStandardOutput());
        EXPECT_TRUE(dynamic.contains(QStringLiteral("libQt6Core"))) << dynamic.toStdString();
        EXPECT_FALSE(dynamic.contains(QStringLiteral("Qt5"))) << dynamic.toStdString();
        EXPECT_FALSE(dynamic.contains(QStringLiteral("opencv_highgui"))) << dynamic.toStdString();
    }
    const QStringList loaded = QString::fromUtf8([] {
        QFile maps(QStringLiteral("/proc/self/maps"));
        return maps.open(QIODevice::ReadOnly) ? maps.readAll() : QByteArray();
    }())
                                   .split(u'\n');
    EXPECT_FALSE(loaded.filter(QStringLiteral("libopencv_objdetect")).isEmpty());
    EXPECT_TRUE(loaded.filter(QStringLiteral("Qt5")).isEmpty());
}
