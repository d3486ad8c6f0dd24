// The AI mixes screen's fixed texts and formulas: the progress lines, the
// caption, lengths, the Refine menu's targets and the suggestions' pictures.
#include "velmo/aihub/mac_ai_mixes_view_model.h"

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

using namespace velmo;
using Phase = AIService::Phase;
using Mixes = MacAIMixesViewModel;

TEST(AIMixesRulesTest, ProgressLinesFollowThePhase)
{
    // The idle phase has a line of its own, a general one that ends in a single ellipsis
    // character; the other four end in three full stops. The comparison is exact, so the two forms
    // must not be mixed up.
    const QList<std::pair<Phase, QString>> table {
        {Phase::idle, QStringLiteral("Working with Google Gemini\u2026")},
        {Phase::preparing, QStringLiteral("Reading your library...")},
        {Phase::curating, QStringLiteral("Finding the right tracks...")},
        {Phase::verifying, QStringLiteral("Checking every selection...")},
        {Phase::sequencing, QStringLiteral("Shaping the running order...")},
    };
    for (const auto &[phase, line] : table)
        EXPECT_EQ(Mixes::progressText(phase), line) << AIService::rawValue(phase).toStdString();
}

TEST(AIMixesRulesTest, CaptionsAndLengths)
{
    // The caption has no singular form, so one track still reads "1 SONGS".
    EXPECT_EQ(Mixes::caption(1), QStringLiteral("AI MIX \u00b7 1 SONGS"));
    EXPECT_EQ(Mixes::caption(12), QStringLiteral("AI MIX \u00b7 12 SONGS"));
    // Minutes are not carried into hours: 3725 s is 62 * 60 + 5, hence "62:05". A negative length
    // shows as zero.
    const QList<std::pair<qint64, QString>> lengths {
        {0, "0:00"}, {59, "0:59"}, {60, "1:00"}, {600, "10:00"}, {3725, "62:05"}, {-4, "0:00"}};
    for (const auto &[seconds, text] : lengths)
        EXPECT_EQ(Mixes::lengthText(seconds), text) << seconds;
}

TEST(AIMixesRulesTest, RefineTargetsAndShorterNeverLengthens)
{
    struct Row {
        qsizetype count;
        qint64 shorter;
        bool canShorten;
        qint64 longer;
    };
    // Shorter takes five away but never goes below 5, and longer adds five but never goes above
    // 50. For 12 songs that gives 7 and 17; for 48 it gives 43 and 50. With 3 songs the shorter
    // target would be 5, more than there are, so shortening is allowed only when the target lies
    // below the present count.
    const QList<Row> table {
        {1, 5, false, 6},
        {3, 5, false, 8},
        {5, 5, false, 10},
        {6, 5, true, 11},
        {10, 5, true, 15},
        {11, 6, true, 16},
        {12, 7, true, 17},
        {48, 43, true, 50},
        {50, 45, true, 50},
    };
    for (const Row &row : table) {
        EXPECT_EQ(Mixes::shorterTarget(row.count), row.shorter) << row.count;
        EXPECT_EQ(Mixes::canShorten(row.count), row.canShorten) << row.count;
        EXPECT_EQ(Mixes::longerTarget(row.count), row.longer) << row.count;
    }
}

TEST(AIMixesRulesTest, SixSuggestionsWithTheirOwnPictures)
{
    const auto &suggestions = Mixes::suggestionTable();
    // The test stops on a wrong size, since an entry is read by its index further down.
    ASSERT_EQ(suggestions.size(), 6);
    QStringList titles;
    for (const auto &suggestion : suggestions) {
        titles.append(suggestion.title);
        ASSERT_TRUE(suggestion.artworkAssetName.has_value());
        EXPECT_TRUE(suggestion.artworkAssetName->startsWith(QStringLiteral("ai-mix-")));
        // QImage stays null when the file is missing or cannot be decoded, so this checks the
        // picture itself and not just its name.
        const QImage picture(Mixes::assetPath(*suggestion.artworkAssetName));
        EXPECT_FALSE(picture.isNull()) << suggestion.artworkAssetName->toStdString();
    }
    EXPECT_EQ(titles,
        (QStringList {"Acoustic Retreat", "Live", "Below the Singles", "Discovery Mode", "Slow Burn", "High Voltage"}));
    // Index 4 is "Slow Burn"; the screen test presses the suggestion by that index and expects
    // this same prompt.
    EXPECT_EQ(suggestions[4].prompt, QStringLiteral("A patient low-key mix that builds gently"));
}
