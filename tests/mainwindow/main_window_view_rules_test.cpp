/*
 * Checks the plain rules behind the main window's view, with no window, library or player
 * involved: inputs go straight into free functions and the results are compared. Each test walks a
 * table of rows and uses EXPECT, so one failing row is reported and the rest still run. Limits are
 * pinned by values on both sides of them, so a changed limit needs its rows changed too. The rows
 * share no state and can be reordered or extended.
 */
#include "velmo/mainwindow/main_window_view_rules.h"

#include <gtest/gtest.h>

using namespace velmo;
using Phase = ScanBannerProgress::Phase;

TEST(MainWindowViewRules, TheScanBannerSaysWhatTheScanDoes)
{
    struct Case {
        ScanBannerProgress progress;
        ScanBannerTexts texts;
    };
    const QString finding = QStringLiteral("Finding your music");
    const QString adding = QStringLiteral("Adding music to your library");
    // Counter and bar need the importing phase and a total above zero: 12 of 40 gives 12 / 40 =
    // 0.3, and 0 of 1 already shows an empty bar. With no phase the adding title stands, but 5 of
    // 10 is not shown.
    const Case cases[] = {
        {{Phase::listing, 0, 0}, {finding, {}, false, 0}},
        // The listing's counters are not the import's.
        {{Phase::listing, 3, 40}, {finding, {}, false, 0}},
        {{Phase::importing, 0, 0}, {adding, {}, false, 0}},
        {{Phase::importing, 12, 40}, {adding, QStringLiteral("12 of 40"), true, 0.3}},
        {{Phase::importing, 0, 1}, {adding, QStringLiteral("0 of 1"), true, 0}},
        {{Phase::importing, 1200, 4000}, {adding, QStringLiteral("1200 of 4000"), true, 0.3}},
        {{std::nullopt, 5, 10}, {adding, {}, false, 0}},
    };
    for (const Case &c : cases) {
        const ScanBannerTexts texts = scanBannerTexts(c.progress);
        EXPECT_EQ(texts.title, c.texts.title);
        EXPECT_EQ(texts.counter, c.texts.counter);
        EXPECT_EQ(texts.showsBar, c.texts.showsBar);
        EXPECT_DOUBLE_EQ(texts.fraction, c.texts.fraction) << c.progress.completedFiles;
    }
}

TEST(MainWindowViewRules, TheSettingsPanelKeepsItsMarginsWithinItsBounds)
{
    // The rows fit a width of space - 64 held to 540..920 and a height of space - 48 held to
    // 500..760. At 500 x 400 the minimum wins, so the panel is larger than the space.
    const std::pair<QSizeF, QSizeF> cases[] = {
        {{1200, 900}, {920, 760}},
        {{1120, 720}, {920, 672}},
        {{700, 520}, {636, 500}},
        {{500, 400}, {540, 500}},
        {{984, 808}, {920, 760}},
        {{983, 807}, {919, 759}},
    };
    for (const auto &[space, panel] : cases)
        EXPECT_EQ(settingsPanelSize(space), panel) << space.width() << " x " << space.height();
}

TEST(MainWindowViewRules, TheCoverSizeReadsAsAWholePercentage)
{
    // The scale times 100 is rounded to a whole number: 1.2468 gives 124.68 and so 125.
    const std::tuple<double, QString, QString> cases[] = {
        {1.0, QStringLiteral("100%"), QStringLiteral("100 percent")},
        {0.8, QStringLiteral("80%"), QStringLiteral("80 percent")},
        {1.2468, QStringLiteral("125%"), QStringLiteral("125 percent")},
        {0.655, QStringLiteral("66%"), QStringLiteral("66 percent")},
        {0.645, QStringLiteral("65%"), QStringLiteral("65 percent")},
        {1.6, QStringLiteral("160%"), QStringLiteral("160 percent")},
        {0.65, QStringLiteral("65%"), QStringLiteral("65 percent")},
        // Halves go away from zero.
        {-0.005, QStringLiteral("-1%"), QStringLiteral("-1 percent")},
    };
    for (const auto &[scale, text, spoken] : cases) {
        EXPECT_EQ(coverSizePercentText(scale), text) << scale;
        EXPECT_EQ(coverSizeSpokenPercent(scale), spoken) << scale;
    }
}

TEST(MainWindowViewRules, ResetAndTheKnobIgnoreTinyDifferences)
{
    // The limit for the reset lies between 0.0005 and 0.002 away from 1.0, in both directions.
    const std::pair<double, bool> resets[]
        = {{1.0, false}, {1.0005, false}, {0.9995, false}, {1.002, true}, {0.998, true}, {0.65, true}, {1.6, true}};
    for (const auto &[scale, enabled] : resets)
        EXPECT_EQ(coverSizeResetEnabled(scale), enabled) << scale;

    // The knob's tolerance is finer: a difference of 0.00005 is ignored, 0.0002 is followed.
    const std::tuple<double, double, bool> knobs[]
        = {{1.0, 1.00005, false}, {1.0, 0.99995, false}, {1.0, 1.0002, true}, {0.65, 1.6, true}, {1.2, 1.2, false}};
    for (const auto &[knob, value, follows] : knobs)
        EXPECT_EQ(coverSizeKnobFollows(knob, value), follows) << knob << " " << value;
}

TEST(MainWindowViewRules, OnlyLocalFilesAreTakenFromADrop)
{
    // Local files keep their order while other URLs drop out. The expected paths are decoded:
    // %C3%A9 becomes é and %20 a space.
    const struct {
        QList<QUrl> urls;
        QStringList paths;
    } cases[] = {
        {{}, {}},
        {{QUrl(QStringLiteral("https://example.com/a.mp3")), QUrl(QStringLiteral("velmox://album/1"))}, {}},
        // A song row's library id read as a URL.
        {{QUrl(QStringLiteral("6F9619FF-8B86-D011-B42D-00CF4FC964FF"))}, {}},
        {{QUrl(QStringLiteral("file:///music/b.zip")), QUrl(QStringLiteral("https://example.com/x")),
             QUrl::fromLocalFile(QStringLiteral("/music/My Album"))},
            {QStringLiteral("/music/b.zip"), QStringLiteral("/music/My Album")}},
        {{QUrl(QStringLiteral("file:///music/Caf%C3%A9%20Song.flac"))}, {QStringLiteral("/music/Café Song.flac")}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(localFilePaths(c.urls), c.paths) << c.urls.size();
}
