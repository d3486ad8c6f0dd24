/*
 * Checks three separate things: how the wording of a request becomes a set of requirements,
 * whether a track meets such a set, and whether curation quality and radio themes survive being
 * written out and read back. The first two tests run tables through MixTrackRequirements, one
 * feeding request text to requirements() and the other feeding tracks and sets to track(). The
 * tracks come from a helper that makes them playable, so title, album and track number alone
 * decide the outcome. A third test then takes playability away and expects refusal whatever the
 * set holds. No state is shared between the tests.
 */
#include "velmo/ai/ai_radio_theme.h"
#include "velmo/ai/curation_quality.h"
#include "velmo/ai/mix_track_requirements.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <cmath>

using namespace velmo;

namespace {

using Set = QSet<MixTrackRequirement>;
constexpr auto live = MixTrackRequirement::live;
constexpr auto acoustic = MixTrackRequirement::acoustic;
constexpr auto deepCut = MixTrackRequirement::deepCut;

// Length and bookmark are filled in because a track without either meets no set at all. The
// default number 1 is low enough not to count as a deep cut by position.
Track track(const QString &title, const QString &album = QStringLiteral("Album"), qint64 number = 1)
{
    Track t;
    t.title = title;
    t.albumTitle = album;
    t.trackNumber = number;
    t.durationSeconds = 200;
    t.bookmark = QByteArrayLiteral("bookmark");
    return t;
}

} // namespace

TEST(MixTrackRequirementsTest, RequestsNameTheirRequirementsByPhrase)
{
    // The bare word "live" asks for nothing: "hear live" and "live at the proms" give the empty
    // set, while "live albums" and "recorded live" count. Case is ignored, and "acousticky" shows
    // that the acoustic phrase needs no word end after it.
    const struct {
        QString request;
        Set expected;
    } cases[] = {
        {QString(), {}},
        {QStringLiteral("live albums and b-sides"), {live, deepCut}},
        {QStringLiteral("an unplugged set"), {acoustic}},
        {QStringLiteral("tracks I'd love to hear live"), {}},
        {QStringLiteral("acousticky"), {acoustic}},
        {QStringLiteral("LIVE ALBUM CUTS"), {live, deepCut}},
        {QStringLiteral("Stripped-Down RARITIES recorded live"), {live, acoustic, deepCut}},
        {QStringLiteral("live at the proms"), {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MixTrackRequirements::requirements(c.request), c.expected) << c.request.toStdString();
}

TEST(MixTrackRequirementsTest, TracksMeetRequirementsByTheirTitlesAndAlbums)
{
    // Track number 3 is a deep cut and 2 is not, unless the title or album says so; 0 does not
    // count as one. An album counts as live when "live" is all of it apart from case, spaces and
    // punctuation, or when it has wording like "Live and Loud", but not for "A Live Thing". In a
    // title the spaced dash marks a live take and the bare hyphen of "Song-Live" does not.
    const struct {
        Track track;
        Set requirements;
        bool meets;
    } cases[] = {
        {track(QStringLiteral("Song"), QStringLiteral("Album"), 3), {deepCut}, true},
        {track(QStringLiteral("Song"), QStringLiteral("Album"), 2), {deepCut}, false},
        {track(QStringLiteral("Song (B-Side)"), QStringLiteral("Album"), 2), {deepCut}, true},
        {track(QStringLiteral("Song"), QStringLiteral("Rarities 1990"), 0), {deepCut}, true},
        {track(QStringLiteral("Song"), QStringLiteral("Album"), 0), {deepCut}, false},
        {track(QStringLiteral("Song"), QStringLiteral("  LIVE  ")), {live}, true},
        {track(QStringLiteral("Song"), QStringLiteral("Live!")), {live}, true},
        {track(QStringLiteral("Song"), QStringLiteral("A Live Thing")), {live}, false},
        {track(QStringLiteral("Song-Live")), {live}, false},
        {track(QStringLiteral("Song \u2014 Live")), {live}, true},
        {track(QStringLiteral("Live at Leeds")), {live}, true},
        {track(QStringLiteral("Song (Live) [Acoustic]")), {live, acoustic}, true},
        {track(QStringLiteral("Song"), QStringLiteral("MTV Unplugged in New York")), {live, acoustic}, true},
        {track(QStringLiteral("Song"), QStringLiteral("Live and Loud")), {live}, true},
        {track(QStringLiteral("Song"), QStringLiteral("The Album")), {}, true},
        {track(QStringLiteral("Song (Live)")), {acoustic}, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(MixTrackRequirements::track(c.track, c.requirements), c.meets)
            << c.track.title.toStdString() << " / " << c.track.albumTitle.toStdString();
    }
}

TEST(MixTrackRequirementsTest, AnUnplayableTrackMeetsNothingNotEvenTheEmptySet)
{
    // The "(Live)" title and number 5 would satisfy both live and deepCut, so a refusal below can
    // come only from the missing bookmark or the zero length.
    Track noBookmark = track(QStringLiteral("Song (Live)"), QStringLiteral("Album"), 5);
    noBookmark.bookmark.reset();
    Track silent = track(QStringLiteral("Song (Live)"), QStringLiteral("Album"), 5);
    silent.durationSeconds = 0;
    for (const Track &t : {noBookmark, silent}) {
        EXPECT_FALSE(MixTrackRequirements::track(t, {}));
        EXPECT_FALSE(MixTrackRequirements::track(t, {live, deepCut}));
        // The live test alone does not ask for a playable track.
        EXPECT_TRUE(MixTrackRequirements::isLiveRecording(t));
    }
}

TEST(MixTrackRequirementsTest, QualityAndThemesKeepTheirRawValues)
{
    const CurationQuality quality {0.5, 1, 0.25, 1, 2, 3};
    EXPECT_EQ(CurationQuality::fromJson(quality.toJson()).value(), quality);
    // A single absent key makes the whole reading fail; no default is put in its place.
    QJsonObject missing = quality.toJson();
    missing.remove(QStringLiteral("patternViolations"));
    EXPECT_FALSE(CurationQuality::fromJson(missing));
    // NaN is unequal to itself, so equality must compare the fields as numbers. A shortcut by
    // address or raw bytes would call this object equal to itself.
    CurationQuality notANumber = quality;
    notANumber.artistCoverage = std::nan("");
    EXPECT_FALSE(notANumber == notANumber);

    for (const AIRadioTheme theme : allAIRadioThemes())
        EXPECT_EQ(aiRadioThemeFromText(toText(theme)), theme);
    EXPECT_EQ(toText(AIRadioTheme::sixDegrees), QStringLiteral("sixDegrees"));
    // Reading a theme is case-sensitive: only the exact text that toText writes is accepted.
    EXPECT_EQ(aiRadioThemeFromText(u"SixDegrees"), std::nullopt);
}
