/*
 * Checks how a track is turned into a stable identity and how two copies are ranked. Names are
 * folded into components and joined into an identity text or duplicate key; a text is digested
 * into a 128-bit value, shown as a lowercase identifier or as a UUID. Folding belongs to the first
 * step, since the digest takes its text as it is. The remaining tests cover the quality order and
 * the trimming of blank text.
 */
#include "platform/json_coding.h"
#include "velmo/library/identity_digest.h"
#include "velmo/library/track_descriptor.h"

#include <gtest/gtest.h>

using namespace velmo;
using namespace velmo::VelmoTransferContract;

namespace {

// Both texts show the same 128 bits; they differ only in letter case.
struct DigestCase {
    const char *text;
    const char *identifier;
    const char *uuid;
};

// The last two texts are the identity texts built further down, which ties the digests to the keys
// that feed them.
const DigestCase kDigestCases[] = {
    {"abc", "4b574105-19a2-1fe7-27f9-b6cc2d99f802", "4B574105-19A2-1FE7-27F9-B6CC2D99F802"},
    {"", "25232284-e49c-f2cb-4fb0-86e3711381d0", "25232284-E49C-F2CB-4FB0-86E3711381D0"},
    {"album|abc", "b0f9a29d-f585-e507-666e-01087cb6356b", "B0F9A29D-F585-E507-666E-01087CB6356B"},
    {"nightowls|bluehour|position|1|3|lanterns", "56e7c8e2-5d9c-6aad-0938-b1fb0cb26f9b",
        "56E7C8E2-5D9C-6AAD-0938-B1FB0CB26F9B"},
    {"nightowls|bluehour|metadata|lanterns|nightowls|241", "ded8ec8a-8a81-5d21-e4ba-fdb297e8c0e5",
        "DED8EC8A-8A81-5D21-E4BA-FDB297E8C0E5"},
};

} // namespace

TEST(IdentityDigestTest, WorkedValuesReproduce)
{
    for (const DigestCase &c : kDigestCases) {
        const QString text = QString::fromUtf8(c.text);
        SCOPED_TRACE(c.text);
        EXPECT_EQ(stableIdentifier(text), QLatin1String(c.identifier));
        EXPECT_EQ(Json::uuidText(identityDigest(text)), QLatin1String(c.uuid));
    }
    // The two words of "abc", least significant byte first.
    EXPECT_EQ(
        identityDigest(QStringLiteral("abc")).toRfc4122().toHex(), QByteArray("4b57410519a21fe727f9b6cc2d99f802"));
}

TEST(IdentityDigestTest, WorksOnStoredBytesWithoutNormalising)
{
    // Both spellings look alike, but one holds é as a single code point and the other as e plus a
    // combining accent. Such names get equal digests once identityComponent has folded them.
    EXPECT_NE(identityDigest(QStringLiteral("Caf\u00e9")), identityDigest(QStringLiteral("Cafe\u0301")));
    EXPECT_NE(identityDigest(QStringLiteral("ABC")), identityDigest(QStringLiteral("abc")));
}

TEST(TrackIdentityTest, IdentityTextOfTheWorkedExamples)
{
    const QString owls = QStringLiteral("Night Owls");
    const QString blueHour = QStringLiteral("Blue Hour");
    const QString lanterns = QStringLiteral("Lanterns");
    // Track 3 gives the position form, track 0 the metadata form with title, artist and duration.
    // What follows the artist and album matches duplicateKey for the same values.
    EXPECT_EQ(identityText(owls, blueHour, lanterns, owls, 1, 3, 241),
        QStringLiteral("nightowls|bluehour|position|1|3|lanterns"));
    EXPECT_EQ(identityText(owls, blueHour, lanterns, owls, 1, 0, 241),
        QStringLiteral("nightowls|bluehour|metadata|lanterns|nightowls|241"));
}

TEST(TrackIdentityTest, IdentityComponentFoldsAndKeepsAlphanumerics)
{
    // A text of punctuation alone folds to an empty component, the same as no text, so a key can
    // contain empty parts.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("Night Owls"), QStringLiteral("nightowls")},
        {QStringLiteral("NIGHT-OWLS"), QStringLiteral("nightowls")},
        {QStringLiteral("night owls!"), QStringLiteral("nightowls")},
        {QStringLiteral("Café"), QStringLiteral("cafe")},
        {QStringLiteral("Cafe\u0301 No. 5"), QStringLiteral("cafeno5")},
        {QStringLiteral("?!…"), QString()},
        {QString(), QString()},
    };
    for (const auto &[text, key] : cases)
        EXPECT_EQ(identityComponent(text), key) << text.toStdString();
}

TEST(TrackIdentityTest, DuplicateKeyForms)
{
    struct Case {
        const char *title;
        const char *artist;
        qint64 disc, track, duration;
        const char *key;
    };
    // A disc of 0 counts as 1. The track number chooses the form, and -2 is no position just as 0
    // is none. A negative duration goes into the key unchanged, and a title without letters or
    // digits leaves its place empty after the last bar.
    const Case cases[] = {
        {"Lanterns", "Night Owls", 1, 3, 241, "position|1|3|lanterns"},
        // Artist and duration play no part in the position form.
        {"Lanterns", "Someone Else", 1, 3, 999, "position|1|3|lanterns"},
        {"...", "Night Owls", 1, 3, 241, "position|1|3|"},
        {"Lanterns", "Night Owls", 0, 3, 241, "position|1|3|lanterns"},
        {"Lanterns", "Night Owls", 2, 3, 241, "position|2|3|lanterns"},
        // Without a position the disc plays no part.
        {"Lanterns", "Night Owls", 4, 0, 241, "metadata|lanterns|nightowls|241"},
        {"Lanterns", "Night Owls", 1, -2, -5, "metadata|lanterns|nightowls|-5"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(duplicateKey(QString::fromUtf8(c.title), QString::fromUtf8(c.artist), c.disc, c.track, c.duration),
            QLatin1String(c.key))
            << c.key;
    }
}

TEST(TrackIdentityTest, QualityOrdering)
{
    auto make = [](std::optional<bool> lossless, std::optional<qint64> rate, std::optional<qint64> bitrate) {
        TrackDescriptor d;
        d.isLossless = lossless;
        d.sampleRateHz = rate;
        d.bitrateKbps = bitrate;
        return d;
    };
    const TrackDescriptor undescribed;
    struct Case {
        const char *name;
        TrackDescriptor a, b;
        bool lower;
    };
    // The lossless flag decides first, then the sample rate, then the bit rate; a later field
    // counts only when the earlier ones are equal. An absent rate ranks below a present one, so
    // 900 kbps without a sample rate is below 8000 Hz without a bit rate. Equal descriptions are
    // not lower in either direction, as a strict order needs.
    const Case cases[] = {
        {"undescribed below bit rate only", undescribed, make({}, {}, 128), true},
        {"described never below undescribed", make({}, {}, 128), undescribed, false},
        {"two undescribed are equal", undescribed, undescribed, false},
        {"lossless 44.1 not below lossy 96", make(true, 44100, {}), make(false, 96000, {}), false},
        {"lossy 96 below lossless 44.1", make(false, 96000, {}), make(true, 44100, {}), true},
        {"absent flag below lossless", make({}, 96000, {}), make(true, 44100, {}), true},
        {"lossless never below on the flag", make(true, 44100, {}), make({}, 96000, {}), false},
        {"equal flags: 44.1 below 48", make(true, 44100, {}), make(true, 48000, {}), true},
        {"absent rate below any rate", make(true, {}, 900), make(true, 8000, {}), true},
        {"256 below 320", make({}, {}, 256), make({}, {}, 320), true},
        {"equal rates decide by bit rate", make(false, 44100, 320), make(false, 44100, 256), false},
        {"never below itself", make(false, 44100, 256), make(false, 44100, 256), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.a.isLowerQuality(c.b), c.lower) << c.name;
}

TEST(TrackIdentityTest, TrimmedNonEmpty)
{
    EXPECT_EQ(trimmedNonEmpty(QStringLiteral("\n\t ")), std::nullopt);
    EXPECT_EQ(trimmedNonEmpty(QString()), std::nullopt);
    EXPECT_EQ(trimmedNonEmpty(QStringLiteral(" a b ")), QStringLiteral("a b"));
    // A no-break space and a line separator count as blank at the ends; the space inside a name
    // stays.
    EXPECT_EQ(trimmedNonEmpty(QStringLiteral("\u00a0Night Owls\u2028")), QStringLiteral("Night Owls"));
}
