/*
 * Checks audio fingerprints against the fpcalc tool, and separately the duration, unusable files
 * and the conversion of samples. For the comparison, the fingerprint's text is decoded to 32-bit
 * items and set against fpcalc's raw items bit by bit. A small share of differing bits is
 * tolerated, so the two need not be identical.
 */
#include "tests/sources/source_fixtures.h"
#include "tests/support/test_files.h"

#include "velmo/sources/chromaprint.h"

#include <chromaprint.h>

#include <bit>
#include <cmath>
#include <limits>

using namespace velmo;

namespace {

QList<quint32> decoded(const QString &fingerprint)
{
    uint32_t *items = nullptr;
    int size = 0;
    int algorithm = -1;
    const QByteArray text = fingerprint.toLatin1();
    // The final 1 says that the text is base64. A failure gives an empty list, which the caller's
    // size check then reports.
    if (chromaprint_decode_fingerprint(text.constData(), int(text.size()), &items, &size, &algorithm, 1) != 1)
        return {};
    const QList<quint32> result(items, items + size);
    // The library allocated the items, so it must free them, and only after they have been copied.
    chromaprint_dealloc(items);
    return result;
}

// fpcalc's raw fingerprint items of the first 120 s.
QList<quint32> fpcalcItems(const QString &path)
{
    const QByteArray output = test::runTool(
        QStringLiteral("fpcalc"), {QStringLiteral("-raw"), QStringLiteral("-length"), QStringLiteral("120"), path});
    QList<quint32> items;
    for (const QByteArray &line : output.split('\n')) {
        if (line.startsWith("FINGERPRINT=")) {
            // Items are parsed as 64-bit and cut to 32 bits, so -1 and 4294967295 give the same
            // item.
            for (const QByteArray &item : line.mid(12).split(','))
                items.append(quint32(item.toLongLong()));
        }
    }
    return items;
}

} // namespace

TEST(ChromaprintTest, FingerprintsTheFirst120SecondsAsFpcalcDoes)
{
    const QString path = test::threeMinutes();
    const std::optional<Chromaprint::Fingerprint> first = Chromaprint::fingerprint(path, 120);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->duration, 180); // the whole file, not what was fed
    EXPECT_EQ(Chromaprint::fingerprint(path, 120), first);

    const QList<quint32> ours = decoded(first->value);
    const QList<quint32> theirs = fpcalcItems(path);
    // Two empty lists would agree in size and lead to a division by zero below.
    ASSERT_FALSE(theirs.isEmpty());
    ASSERT_EQ(ours.size(), theirs.size());
    qint64 differing = 0;
    for (qsizetype i = 0; i < ours.size(); ++i)
        differing += std::popcount(ours[i] ^ theirs[i]);
    // An item has 32 bits, so 100 items make 3200 bits, of which at most 32 may differ.
    const double equal = 1.0 - double(differing) / double(ours.size() * 32);
    EXPECT_GE(equal, 0.99);
    RecordProperty("equal_bits_percent", std::to_string(equal * 100));
}

TEST(ChromaprintTest, DurationRoundsHalfSecondsUp)
{
    struct Case {
        const char *seconds;
        qint64 duration;
    };
    for (const Case c : {Case {"59.5", 60}, Case {"59.4", 59}}) {
        SCOPED_TRACE(c.seconds);
        const QString path = test::soxStereo(QStringLiteral("sine-%1s.wav").arg(QLatin1String(c.seconds)),
            {QStringLiteral("synth"), QLatin1String(c.seconds), QStringLiteral("sine"), QStringLiteral("440")});
        const std::optional<Chromaprint::Fingerprint> print = Chromaprint::fingerprint(path, 120);
        ASSERT_TRUE(print);
        EXPECT_EQ(print->duration, c.duration);
        EXPECT_FALSE(print->value.isEmpty());
    }
}

TEST(ChromaprintTest, FilesWithoutAudioGiveNothing)
{
    const QString notAudio = test::fixtureFolder() + QStringLiteral("/not-audio.wav");
    // It begins like a WAV file but holds no audio chunks.
    test::writeFile(notAudio, "RIFF....WAVE");
    EXPECT_FALSE(Chromaprint::fingerprint(notAudio, 120));
    EXPECT_FALSE(Chromaprint::fingerprint(test::fixtureFolder() + QStringLiteral("/missing.wav"), 120));
}

TEST(ChromaprintTest, SamplesClampScaleAndTruncate)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float sample;
        qint16 expected;
    };
    // Samples are clamped to ±1, scaled by 32767 and cut toward zero: 0.5 gives 16383.5 and so
    // 16383, and -0.5 gives -16383. NaN fits no range and has to become 0.
    const Case cases[] = {
        {0.0f, 0},
        {0.5f, 16383},
        {-0.5f, -16383},
        {1.0f, 32767},
        {1.5f, 32767},
        {-1.0f, -32767},
        {-2.0f, -32767},
        {inf, 32767},
        {-inf, -32767},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {-std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Chromaprint::sampleToInt16(c.sample), c.expected) << c.sample;
}
