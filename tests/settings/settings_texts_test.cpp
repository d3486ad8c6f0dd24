/*
 * Table tests for the text helpers of the settings window: gain, output rate, remaining time as a
 * clock and in words, and the version line. Each table pairs an input with the exact text wanted
 * and concentrates on the edges where rounding, units or fallbacks change. A last check runs the
 * version line on the build's own info.
 */
#include "velmo/settings/settings_texts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace velmo;

namespace {

TEST(SettingsTexts, GainText)
{
    // Halves round away from zero (2.5 to "+3 dB", -2.5 to "-3 dB"), and the sign follows the
    // rounded value, so -0.4 must not give "-0 dB".
    const std::pair<double, const char *> cases[] {{0, "0 dB"}, {0.4, "0 dB"}, {-0.4, "0 dB"}, {3, "+3 dB"},
        {-12, "-12 dB"}, {3.6, "+4 dB"}, {-2.4, "-2 dB"}, {2.5, "+3 dB"}, {-2.5, "-3 dB"},
        {std::numeric_limits<double>::quiet_NaN(), "0 dB"}};
    for (const auto &[gain, text] : cases)
        EXPECT_EQ(gainText(gain), QString::fromUtf8(text)) << gain;
}

TEST(SettingsTexts, OutputRateText)
{
    // From 1000 up the text is kHz with one decimal; below that, whole Hz with the fraction cut.
    // Zero, negative and NaN rates count as unknown.
    const std::pair<double, const char *> cases[] {{44100, "44.1 kHz"}, {48000, "48.0 kHz"}, {96000, "96.0 kHz"},
        {1000, "1.0 kHz"}, {800.7, "800 Hz"}, {0, "rate follows device"}, {-1, "rate follows device"},
        {std::numeric_limits<double>::quiet_NaN(), "rate follows device"}};
    for (const auto &[rate, text] : cases)
        EXPECT_EQ(outputRateText(rate), QString::fromUtf8(text)) << rate;
}

TEST(SettingsTexts, RemainingTextTruncatesToWholeSeconds)
{
    // A fixed `now` makes the time left exactly `left` seconds.
    const Date now = Date::fromReference(1000);
    const std::pair<double, const char *> cases[] {
        {3600, "60:00"}, {900, "15:00"}, {899.6, "14:59"}, {61, "1:01"}, {1, "0:01"}, {0.9, "0:00"}, {-5, "0:00"}};
    for (const auto &[left, text] : cases)
        EXPECT_EQ(remainingText(now.addingSeconds(left), now), QString::fromUtf8(text)) << left;
}

TEST(SettingsTexts, RemainingDurationText)
{
    // Rounds to the nearest second before splitting, so 59.5 becomes 60 and reads "1 min"; the
    // least shown is 1 sec.
    const std::pair<double, const char *> cases[] {{0.3, "1 sec"}, {0, "1 sec"}, {1, "1 sec"}, {59.4, "59 sec"},
        {59.5, "1 min"}, {60, "1 min"}, {125, "2 min 5 sec"}, {3600, "60 min"}, {3661, "61 min 1 sec"}};
    for (const auto &[seconds, text] : cases)
        EXPECT_EQ(remainingDurationText(seconds), QString::fromUtf8(text)) << seconds;
}

TEST(SettingsTexts, VersionLine)
{
    const QString shortKey = QStringLiteral("CFBundleShortVersionString");
    const QString buildKey = QStringLiteral("CFBundleVersion");
    // Only string values count: the number 2.4 falls back to "1.0", and the number 112 drops the
    // build part.
    const std::pair<QVariantMap, const char *> cases[] {
        {{{shortKey, QStringLiteral("2.4")}, {buildKey, QStringLiteral("318")}}, "Version 2.4 (318)"},
        {{{shortKey, QStringLiteral("3.1")}}, "Version 3.1"},
        {{{shortKey, QStringLiteral("3.1")}, {buildKey, QString()}}, "Version 3.1"},
        {{{buildKey, QStringLiteral("57")}}, "Version 1.0 (57)"},
        {{{shortKey, 2.4}, {buildKey, QStringLiteral("9")}}, "Version 1.0 (9)"},
        {{{shortKey, QStringLiteral("2.4")}, {buildKey, 112}}, "Version 2.4"},
        {{}, "Version 1.0"},
    };
    for (const auto &[info, line] : cases)
        EXPECT_EQ(versionLine(info), QString::fromUtf8(line));
}

TEST(SettingsTexts, ThisBuildsLineCarriesItsVersion)
{
    EXPECT_TRUE(versionLine(buildInfoDictionary()).startsWith(QStringLiteral("Version 0.1.0")));
}

} // namespace
