// The decoded-cover cache: one decode per key on its workers, equal bytes
// sharing an entry, failures never stored, the byte budget, and blurred
// covers made once each; and the blur itself.
#include "tests/support/temp_home.h"
#include "tests/support/test_images.h"
#include "velmo/browse/artwork_blur.h"
#include "velmo/browse/artwork_keys.h"
#include "velmo/browse/mac_artwork_image_cache.h"

#include <QBuffer>
#include <QImageWriter>
#include <QMutex>
#include <QPainter>
#include <QTest>
#include <QThread>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

using namespace velmo;

namespace {

// What requests handed back, from whichever thread.
struct Answers {
    QMutex mutex;
    QList<QImage> images;
    QList<QThread *> threads;
    int count()
    {
        QMutexLocker lock(&mutex);
        return int(images.size());
    }
};

void ask(MacArtworkImageCache &cache, const std::shared_ptr<Answers> &answers, const QString &digest, int edge)
{
    cache.request(digest, edge, [answers](const QImage &image) {
        QMutexLocker lock(&answers->mutex);
        answers->images.append(image);
    });
}

void askBlurred(
    MacArtworkImageCache &cache, const std::shared_ptr<Answers> &answers, const QString &digest, ArtworkBlur blur)
{
    cache.requestBlurred(digest, blur, [answers](const QImage &image) {
        QMutexLocker lock(&answers->mutex);
        answers->images.append(image);
        answers->threads.append(QThread::currentThread());
    });
}

QImage askAndWait(MacArtworkImageCache &cache, const QString &digest, int edge)
{
    auto answers = std::make_shared<Answers>();
    ask(cache, answers, digest, edge);
    if (!QTest::qWaitFor([&] { return answers->count() == 1; }, 10000))
        return {};
    return answers->images.first();
}

// A 600 × 600 JPEG cover, different for every number.
QByteArray cover(int number, QSize size = {600, 600})
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, QColor::fromHsv(number * 37 % 360, 180, 200));
    gradient.setColorAt(1, QColor::fromHsv(number * 91 % 360, 120, 90));
    painter.fillRect(image.rect(), gradient);
    painter.end();
    return test::encodedImage(image, "JPEG");
}

} // namespace

TEST(ArtworkCache, ManyAsksOfOneKeyDecodeOnceOnAWorkerAtThatSize)
{
    MacArtworkImageCache cache;
    const QString key = cache.remember(cover(1));
    auto answers = std::make_shared<Answers>();
    for (int i = 0; i < 12; ++i)
        ask(cache, answers, key, 192);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers->count() == 12; }, 10000));
    EXPECT_EQ(cache.decodeCount(), 1);
    EXPECT_EQ(cache.mainThreadDecodeCount(), 0);
    for (const QImage &image : answers->images)
        EXPECT_EQ(image.size(), QSize(192, 192));
    // Stored: the next ask is answered at once.
    EXPECT_TRUE(cache.contains(key, 192));
    EXPECT_EQ(askAndWait(cache, key, 192).size(), QSize(192, 192));
    EXPECT_EQ(cache.decodeCount(), 1);
    // Another size is another decode; a small picture is never enlarged.
    EXPECT_EQ(askAndWait(cache, key, 0).size(), QSize(600, 600));
    EXPECT_EQ(askAndWait(cache, key, 1024).size(), QSize(600, 600));
    EXPECT_EQ(cache.decodeCount(), 3);
    // A wide cover covers the edge on its short side; one tagged to be
    // turned is decoded upright.
    const QString wide = cache.remember(cover(2, {800, 400}));
    EXPECT_EQ(askAndWait(cache, wide, 128).size(), QSize(256, 128));
    QByteArray turnedBytes;
    QBuffer buffer(&turnedBytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setTransformation(QImageIOHandler::TransformationRotate90);
    QImage stored(800, 400, QImage::Format_RGB32);
    stored.fill(Qt::darkCyan);
    ASSERT_TRUE(writer.write(stored));
    EXPECT_EQ(askAndWait(cache, cache.remember(turnedBytes), 128).size(), QSize(128, 256));
}

TEST(ArtworkCache, EqualBytesShareOneEntryAndEachBufferIsHashedOnce)
{
    MacArtworkImageCache cache;
    ArtworkKeys keys(cache);
    const QByteArray first = cover(3);
    const QByteArray shared = first; // the same buffer, as an album's tracks share it
    QByteArray copy(first.constData(), first.size()); // equal content, another buffer
    ASSERT_NE(copy.constData(), first.constData());

    const QString key = keys.key(first);
    EXPECT_EQ(keys.key(shared), key);
    EXPECT_EQ(keys.digestCount(), 1);
    EXPECT_EQ(keys.key(copy), key);
    EXPECT_EQ(keys.digestCount(), 2);
    EXPECT_EQ(keys.key(std::nullopt), QString());
    EXPECT_EQ(keys.key(QByteArray()), QString());

    auto answers = std::make_shared<Answers>();
    ask(cache, answers, keys.key(first), 128);
    ask(cache, answers, keys.key(copy), 128);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers->count() == 2; }, 10000));
    EXPECT_EQ(cache.decodeCount(), 1);
}

TEST(ArtworkCache, BytesThatDoNotDecodeLeaveNoEntryAndDecodeAgain)
{
    MacArtworkImageCache cache;
    const QByteArray whole = cover(4);
    const QString truncated = cache.remember(whole.left(whole.size() / 2));
    EXPECT_TRUE(askAndWait(cache, truncated, 128).isNull());
    EXPECT_FALSE(cache.contains(truncated, 128));
    EXPECT_TRUE(askAndWait(cache, truncated, 128).isNull());
    EXPECT_EQ(cache.decodeCount(), 2);
    EXPECT_EQ(cache.cachedBytes(), 0);
    // Not an image at all, and a digest nobody gave bytes for.
    EXPECT_TRUE(askAndWait(cache, cache.remember(QByteArray("not an image")), 128).isNull());
    EXPECT_TRUE(askAndWait(cache, QStringLiteral("00"), 128).isNull());
    EXPECT_EQ(cache.decodeCount(), 3);
}

TEST(ArtworkCache, TheCacheNeverHoldsMoreThanItsBudget)
{
    constexpr qsizetype kBudget = 4 << 20;
    MacArtworkImageCache cache(kBudget);
    QStringList keys;
    for (int i = 0; i < 12; ++i)
        keys << cache.remember(cover(10 + i));
    auto answers = std::make_shared<Answers>();
    for (const QString &key : keys)
        ask(cache, answers, key, 0); // 600 × 600 × 4 bytes each
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers->count() == 12; }, 20000));
    for (const QImage &image : answers->images)
        EXPECT_EQ(image.size(), QSize(600, 600));
    EXPECT_LE(cache.cachedBytes(), kBudget);
    EXPECT_LE(cache.peakBytes(), kBudget);
    EXPECT_GE(cache.peakBytes(), 2 * 600 * 600 * 4);
    QStringList held;
    for (const QString &key : keys) {
        if (cache.contains(key, 0))
            held << key;
    }
    ASSERT_EQ(held.size(), 2);
    // The least recently used goes first.
    askAndWait(cache, held[0], 0); // now the most recent
    askAndWait(cache, cache.remember(cover(50)), 0);
    EXPECT_TRUE(cache.contains(held[0], 0));
    EXPECT_FALSE(cache.contains(held[1], 0));
    // A picture above the whole budget is handed out but not kept.
    const QString huge = cache.remember(cover(99, {1200, 1000}));
    EXPECT_EQ(askAndWait(cache, huge, 0).size(), QSize(1200, 1000));
    EXPECT_FALSE(cache.contains(huge, 0));
    EXPECT_LE(cache.peakBytes(), kBudget);
}

// However many ask meanwhile, a cover is blurred once per blur, on a worker,
// and kept: the next ask is answered at once on the asking thread.
TEST(ArtworkCache, ACoverIsBlurredOncePerBlurOnAWorkerAndKept)
{
    MacArtworkImageCache cache;
    const QString key = cache.remember(cover(5));
    const ArtworkBlur blur {160, 2.34, 1.08};
    auto answers = std::make_shared<Answers>();
    for (int i = 0; i < 3; ++i)
        askBlurred(cache, answers, key, blur);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers->count() == 3; }, 10000));
    EXPECT_EQ(cache.blurCount(), 1);
    EXPECT_EQ(cache.mainThreadDecodeCount(), 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(answers->images[i].size(), QSize(160, 160));
        EXPECT_NE(answers->threads[i], QThread::currentThread());
    }
    EXPECT_TRUE(cache.containsBlurred(key, blur));
    EXPECT_FALSE(cache.contains(key, 160)); // the sharp copy is not kept for it

    auto again = std::make_shared<Answers>();
    askBlurred(cache, again, key, blur);
    ASSERT_EQ(again->count(), 1);
    EXPECT_EQ(again->threads.first(), QThread::currentThread());
    EXPECT_EQ(cache.blurCount(), 1);

    // A cover nobody gave bytes for: none, at once; another size class is
    // another blur.
    auto unknown = std::make_shared<Answers>();
    askBlurred(cache, unknown, QStringLiteral("00"), blur);
    ASSERT_EQ(unknown->count(), 1);
    EXPECT_TRUE(unknown->images.first().isNull());
    auto smaller = std::make_shared<Answers>();
    askBlurred(cache, smaller, key, {64, 2.34, 1.08});
    ASSERT_TRUE(QTest::qWaitFor([&] { return smaller->count() == 1; }, 10000));
    EXPECT_EQ(smaller->images.first().size(), QSize(64, 64));
    EXPECT_EQ(cache.blurCount(), 2);
}

// The blur keeps flat colour flat and softens an edge evenly on both sides
// and only within its reach; saturation moves a colour away from its grey
// and keeps greys and premultiplied pixels valid.
TEST(ArtworkBlur, BlurSoftensEdgesAndSaturationSpreadsColours)
{
    QImage halves(64, 8, QImage::Format_RGB32);
    halves.fill(Qt::black);
    for (int y = 0; y < halves.height(); ++y)
        for (int x = 32; x < 64; ++x)
            halves.setPixel(x, y, qRgb(255, 255, 255));
    const QImage blurred = blurArtwork(halves, {0, 2.34, 1});
    ASSERT_EQ(blurred.size(), halves.size());
    const auto grey = [&](int x) { return qRed(blurred.pixel(x, 4)); };
    EXPECT_EQ(grey(0), 0);
    EXPECT_EQ(grey(20), 0);
    EXPECT_EQ(grey(44), 255);
    EXPECT_EQ(grey(63), 255);
    EXPECT_GT(grey(31), 60);
    EXPECT_LT(grey(32), 195);
    EXPECT_NEAR(grey(31) + grey(32), 255, 2);
    for (int x = 1; x < 64; ++x)
        EXPECT_GE(grey(x), grey(x - 1));

    const std::vector<std::pair<double, int>> radii {{0, 0}, {-1, 0}, {std::nan(""), 0}, {0.3, 1}, {2.34, 2}, {6, 6}};
    for (const auto &[sigma, radius] : radii)
        EXPECT_EQ(gaussianBoxRadius(sigma), radius) << sigma;

    QImage colours(3, 1, QImage::Format_ARGB32_Premultiplied);
    colours.setPixel(0, 0, qRgba(128, 128, 128, 255));
    colours.setPixel(1, 0, qRgba(200, 100, 50, 255));
    colours.setPixel(2, 0, qRgba(100, 20, 0, 100)); // premultiplied, half seen
    saturate(colours, 1.08);
    EXPECT_EQ(colours.pixel(0, 0), qRgba(128, 128, 128, 255));
    EXPECT_EQ(colours.pixel(1, 0), qRgba(207, 99, 45, 255));
    EXPECT_LE(qRed(colours.pixel(2, 0)), 100);
    EXPECT_EQ(qAlpha(colours.pixel(2, 0)), 100);
}
