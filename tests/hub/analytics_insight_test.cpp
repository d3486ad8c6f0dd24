/*
 * Checks the insight view model twice: alone, on snapshots filled in by hand, and behind its sheet
 * with a real player. The InsightModel tests pass a null player, set just the snapshot fields they
 * need and read the resulting rows back by role name through cell and column. The InsightSheet
 * tests go through open, which imports a library, invents listens, builds the snapshot with
 * Snapshot::build and loads the QML around the model. Until open has run, model is null and ranked
 * is empty, so it comes first in each of those tests.
 */
#include "platform/audio/offline_audio_output.h"
#include "platform/user_defaults.h"
#include "tests/library/track_fixture.h"
#include "tests/support/fixture_library.h"
#include "tests/support/qt_waits.h"
#include "tests/support/temp_home.h"
#include "tests/support/view_harness.h"
#include "velmo/design/view_rows_model.h"
#include "velmo/hub/mac_analytics_insight_view_model.h"
#include "velmo/hub/mac_hub_palette.h"
#include "velmo/library/mac_library.h"
#include "velmo/playback/audio_engine.h"
#include "velmo/playback/desktop_player.h"
#include "velmo/playback/mac_playback_persistence.h"
#include "velmo/playback/mac_playback_preferences_store.h"

#include <QLocale>
#include <QPointer>
#include <QQuickItem>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace velmo {
namespace {

using Snapshot = MacListeningAnalyticsSnapshot;
using Model = MacAnalyticsInsightViewModel;

const QTimeZone kBerlin("Europe/Berlin");
// A Sunday, and the day Berlin's clocks go forward, so it lasts 23 hours. Day starts therefore
// come from calendar days through berlin, not from steps of 24 hours.
const QDate kToday(2026, 3, 29);
const QUrl kSample(QStringLiteral("qrc:/velmo/tests/hub/InsightSheetSample.qml"));

Date berlin(QDate day, QTime time = QTime(0, 0))
{
    return Date::fromDateTime(QDateTime(day, time, kBerlin));
}

// Days ending today, oldest first.
Snapshot withDays(const QList<qint64> &counts)
{
    Snapshot snapshot;
    // The last count lands on kToday: with three counts, index 0 is 0 - 3 + 1 = -2 days, Mar 27,
    // and index 2 is Mar 29.
    for (qsizetype i = 0; i < counts.size(); ++i)
        snapshot.dailyActivity.append({berlin(kToday.addDays(i - counts.size() + 1)), counts[i]});
    return snapshot;
}

// A row out of range or an unknown role gives an empty QVariant instead of a crash, so a renamed
// role shows up as a failed comparison.
QVariant cell(ViewRowsModel *rows, int row, const char *role)
{
    return rows->rows().value(row).value(QString::fromLatin1(role));
}

// Values are compared as text, which turns booleans into "true" and "false".
QStringList column(ViewRowsModel *rows, const char *role)
{
    QStringList values;
    for (const QVariantMap &row : rows->rows())
        values << row.value(QString::fromLatin1(role)).toString();
    return values;
}

// The default locale is process-wide and decides digit grouping and day names. US English is set
// for each test, and TearDown sets the C locale, not whatever was there before.
struct InsightModel : ::testing::Test {
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

TEST_F(InsightModel, HeaderPerInsight)
{
    // The figures disagree with each other, 5 heard out of 1 track at a reach of 0.5, so "50%" can
    // only come from libraryReach and not from a division of the counts. The total of 1 also pins
    // that the detail text keeps the plural "tracks".
    Snapshot snapshot;
    snapshot.totalListens = 12345;
    snapshot.heardTrackCount = 5;
    snapshot.heardArtistCount = 1234567;
    snapshot.totalTrackCount = 1;
    snapshot.libraryReach = 0.5;
    const struct {
        MacAnalyticsInsight insight;
        const char *title;
        const char *symbol;
        QColor tint;
        const char *figure;
        const char *detail;
    } cases[] = {
        {MacAnalyticsInsight::totalListens, "Listening pulse", "waveform.path.ecg", MacHubPalette::blue(), "12,345",
            "Your complete counted-listen history on this computer"},
        {MacAnalyticsInsight::songsHeard, "Songs heard", "music.note.list", MacHubPalette::red(), "5",
            "Unique tracks that have entered your rotation"},
        {MacAnalyticsInsight::artistsHeard, "Artists heard", "person.2.fill", MacHubPalette::green(), "1,234,567",
            "Artists represented in your listening history"},
        {MacAnalyticsInsight::libraryReach, "Library reach", "scope", MacHubPalette::amber(), "50%",
            "Of 1 tracks in your collection"},
    };
    for (const auto &entry : cases) {
        Model model(entry.insight, snapshot, nullptr);
        EXPECT_EQ(model.title(), entry.title);
        EXPECT_EQ(model.symbol(), entry.symbol);
        EXPECT_EQ(model.tint(), entry.tint);
        EXPECT_EQ(model.formattedValue(), entry.figure) << entry.title;
        EXPECT_EQ(model.detailText(), entry.detail);
    }
}

TEST_F(InsightModel, DailyBarsScaleToTheBusiestDay)
{
    // Heights are count / busiest * 170 with a floor of 6: 5 of 10 gives 85, while 1 of 300 would
    // be about 0.57 and is raised to 6. Fourteen empty days have no busiest day to divide by and
    // all stay at 6.
    const struct {
        QList<qint64> counts;
        QList<double> heights;
    } cases[] = {
        {{10, 5, 0}, {170, 85, 6}},
        {QList<qint64>(14, 0), QList<double>(14, 6)},
        {{1, 300}, {6, 170}},
    };
    for (const auto &entry : cases) {
        Model model(MacAnalyticsInsight::totalListens, withDays(entry.counts), nullptr);
        QList<double> heights;
        for (int i = 0; i < model.days()->count(); ++i) {
            heights << cell(model.days(), i, "barHeight").toDouble();
            const QColor colour = cell(model.days(), i, "barColor").value<QColor>();
            // Opacity separates a day with few listens from an empty one, since both can be 6
            // high. The tolerance is needed because QColor stores alpha in 16 bits, so 0.86 does
            // not come back exactly.
            EXPECT_NEAR(colour.alphaF(), entry.counts[i] > 0 ? 0.86 : 0.18, 1e-3);
        }
        EXPECT_EQ(heights, entry.heights);
    }
}

TEST_F(InsightModel, SelectingADaySummarisesIt)
{
    Model model(MacAnalyticsInsight::totalListens, withDays({0, 1, 3}), nullptr);
    // The day starts are Berlin midnights. Read in UTC, the start of Mar 29 is 23:00 on Mar 28,
    // which would shift both weekday and date.
    model.setCalendar(kBerlin);
    QSignalSpy changed(&model, &Model::selectionChanged);
    EXPECT_EQ(model.selectedDaySummary(), "Select a day to inspect your listening rhythm");
    EXPECT_EQ(column(model.days(), "selected"), QStringList({"false", "false", "false"}));
    // The three days are Friday, Saturday and Sunday, Mar 27 to 29.
    EXPECT_EQ(column(model.days(), "weekday"), QStringList({"F", "S", "S"}));

    model.selectDay(2);
    EXPECT_EQ(model.selectedDaySummary(), "Sunday, Mar 29 · 3 listens");
    EXPECT_EQ(column(model.days(), "selected"), QStringList({"false", "false", "true"}));
    // Selection replaces the colour that otherwise depends on the count.
    EXPECT_EQ(cell(model.days(), 2, "barColor").value<QColor>(), MacHubPalette::amber());
    model.selectDay(1);
    EXPECT_EQ(model.selectedDaySummary(), "Saturday, Mar 28 · 1 listen");
    // The same day again changes nothing.
    model.selectDay(1);
    EXPECT_EQ(changed.size(), 2);

    // A new snapshot keeps the day while it is in the window, and the
    // prompt comes back once it left.
    Snapshot later = withDays({4, 2, 0});
    // Row 1 is still Mar 28 but now holds 2 listens, so the summary has to be worked out from the
    // new snapshot, not kept from the time of the selection.
    model.setSnapshot(later);
    EXPECT_EQ(model.selectedDaySummary(), "Saturday, Mar 28 · 2 listens");
    // Taking out Mar 28 moves Mar 29 into row 1. A selection remembered by row number would now
    // light the wrong day; both rows must be unselected instead.
    later.dailyActivity.removeAt(1);
    model.setSnapshot(later);
    EXPECT_EQ(model.selectedDaySummary(), "Select a day to inspect your listening rhythm");
    EXPECT_EQ(column(model.days(), "selected"), QStringList({"false", "false"}));
}

TEST_F(InsightModel, RankingsShowTwentyRows)
{
    Snapshot snapshot;
    for (int i = 0; i < 25; ++i) {
        MacTrack track = test::makeTrack({.id = QStringLiteral("t%1").arg(i),
            .title = QStringLiteral("Song %1").arg(i),
            .artist = QStringLiteral("Artist %1").arg(i)});
        // One track carries edited metadata, and its row must show the edited title and artist in
        // place of the track's own.
        if (i == 1) {
            track.metadataOverride.emplace().title = QStringLiteral("Edited");
            track.metadataOverride->artist = QStringLiteral("Someone");
        }
        snapshot.topTracks.append({track, 1234 - i, Date()});
    }
    // The counts run 8, 3, 4, 3, 4 and so on, deliberately not sorted: the rows must keep the
    // snapshot's order.
    for (int i = 0; i < 21; ++i)
        snapshot.rankedArtists.append({QStringLiteral("Artist %1").arg(i), i == 0 ? 8 : 4 - i % 2, Date()});

    Model songs(MacAnalyticsInsight::songsHeard, snapshot, nullptr);
    // Of 25 tracks and, further down, 21 artists, 20 rows remain.
    ASSERT_EQ(songs.songs()->count(), 20);
    EXPECT_EQ(cell(songs.songs(), 0, "rank"), "1");
    EXPECT_EQ(cell(songs.songs(), 19, "rank"), "20");
    EXPECT_EQ(cell(songs.songs(), 19, "trackID"), "t19");
    // Row counts carry no digit grouping, unlike the "12,345" of the header.
    EXPECT_EQ(cell(songs.songs(), 0, "countText"), "1234 listens");
    EXPECT_EQ(cell(songs.songs(), 1, "title"), "Edited");
    EXPECT_EQ(cell(songs.songs(), 1, "artist"), "Someone");
    EXPECT_EQ(cell(songs.songs(), 2, "artist"), "Artist 2");

    Model artists(MacAnalyticsInsight::artistsHeard, snapshot, nullptr);
    ASSERT_EQ(artists.artists()->count(), 20);
    EXPECT_EQ(cell(artists.artists(), 0, "share").toDouble(), 1.0);
    // Share is measured against the top count of 8, so 3 listens give 0.375 and 4 give 0.5.
    EXPECT_EQ(cell(artists.artists(), 1, "share").toDouble(), 3.0 / 8);
    EXPECT_EQ(cell(artists.artists(), 2, "share").toDouble(), 0.5);
    EXPECT_EQ(cell(artists.artists(), 2, "countText"), "4 listens");

    // Nothing heard: the panels' empty texts.
    EXPECT_EQ(Model(MacAnalyticsInsight::songsHeard, {}, nullptr).emptyText(), "Your played tracks will appear here.");
    EXPECT_EQ(
        Model(MacAnalyticsInsight::artistsHeard, {}, nullptr).emptyText(), "Your played artists will appear here.");
}

TEST_F(InsightModel, ReachBreakdown)
{
    // Unheard songs are total minus heard, held at zero: 4 - 1 = 3, but 2 - 5 gives 0 while the
    // heard row still says 5. A reach that is not a number must show as 0 and "0%".
    const struct {
        qint64 total;
        qint64 heard;
        double reach;
        QStringList values;
        double progress;
        const char *text;
    } cases[] = {
        {4, 1, 0.25, {"1", "3", "7"}, 0.25, "25%"},
        // Listens of removed tracks can outnumber the library.
        {2, 5, 1, {"5", "0", "7"}, 1, "100%"},
        {0, 0, 0, {"0", "0", "7"}, 0, "0%"},
        {1234, 0, std::nan(""), {"0", "1,234", "7"}, 0, "0%"},
    };
    for (const auto &entry : cases) {
        Snapshot snapshot;
        snapshot.totalTrackCount = entry.total;
        snapshot.heardTrackCount = entry.heard;
        // The same in every case, hence the constant "7" in the third row.
        snapshot.heardAlbumCount = 7;
        snapshot.libraryReach = entry.reach;
        Model model(MacAnalyticsInsight::libraryReach, snapshot, nullptr);
        EXPECT_EQ(
            column(model.reachRows(), "title"), QStringList({"Heard songs", "Unheard songs", "Albums in rotation"}));
        EXPECT_EQ(column(model.reachRows(), "value"), entry.values) << entry.total << " " << entry.heard;
        EXPECT_EQ(model.reachProgress(), entry.progress);
        EXPECT_EQ(model.reachText(), entry.text);
    }
}

// The sheet over the fixture library, with the real player.
class InsightSheet : public test::TempHomeTest {
protected:
    // Declaration order matters: persistence and preferences are built from the harness's defaults
    // and the player from all of these and the output. Members are destroyed in reverse, so the
    // player goes before what it refers to.
    test::ViewHarness harness;
    MacPlaybackPersistence persistence {harness.defaults()};
    MacPlaybackPreferencesStore preferences {harness.defaults()};
    OfflineAudioOutput output;
    DesktopPlayer player {std::make_unique<AudioEngine>(output), persistence, preferences};
    // Becomes null if the model is destroyed elsewhere, so the delete in TearDown cannot hit it a
    // second time.
    QPointer<Model> model;
    // The snapshot's whole track ranking, in order and without the 20-row limit; it is what the
    // queue is compared with.
    QList<MacTrack> ranked;

    void TearDown() override
    {
        // The window goes first because its QML is bound to the model, and the model goes before
        // the player it was given a pointer to.
        delete harness.window();
        delete model;
    }

    // Every library track heard, the later ones more often.
    void open(MacAnalyticsInsight insight)
    {
        ASSERT_TRUE(test::importFixtureLibrary(harness.library()));
        const QList<MacTrack> tracks = harness.library().tracks();
        QList<MacListeningEvent> events;
        for (qsizetype i = 0; i < tracks.size(); ++i) {
            // Track i gets i + 1 listens, so three tracks get 1, 2 and 3 and rank in reverse
            // library order. No two counts are equal, which leaves no ties to break.
            for (qsizetype n = 0; n <= i; ++n) {
                MacListeningEvent event;
                event.trackID = tracks[i].libraryID;
                event.artist = tracks[i].descriptor.artist;
                event.playedAt = Date::now().addingSeconds(-double(n));
                events << event;
            }
        }
        const Snapshot snapshot = Snapshot::build(events, tracks, QTimeZone::systemTimeZone(), Date::now(), 14);
        for (const auto &entry : snapshot.topTracks)
            ranked << entry.track;
        model = new Model(insight, snapshot, &player);
        ASSERT_TRUE(harness.loadUrl(
            kSample, {{QStringLiteral("model"), QVariant::fromValue(model.data())}}, false, {1000, 760}));
    }

    bool sheetShown() const
    {
        // The sheet may not exist yet, so a missing object counts as not shown and the check can
        // be repeated while waiting.
        auto *sheet = harness.findObjectIfAny(QStringLiteral("insightSheet"));
        return sheet && sheet->property("visible").toBool();
    }
};

TEST_F(InsightSheet, ARowPlaysEveryRankedTrackAndTheSheetStays)
{
    open(MacAnalyticsInsight::songsHeard);
    // Row 2 is clicked and ranked[2] read below, so three tracks are the minimum.
    ASSERT_GE(ranked.size(), 3);
    VELMO_TRY_VERIFY(sheetShown(), 5000);
    // Shuffle is switched on beforehand; otherwise the later check that it is off would pass
    // without the click doing anything.
    player.shufflePlay(ranked);
    VELMO_TRY_VERIFY(player.shuffleEnabled(), 5000);

    harness.click(QStringLiteral("insightSheet.song.2"));
    // There may be no current track while waiting, so that is tested before it is dereferenced.
    VELMO_TRY_VERIFY(player.currentTrack() && player.currentTrack()->libraryID == ranked[2].libraryID, 5000);
    // The queue is the full ranking from its first track, not the part from the clicked row on.
    EXPECT_EQ(player.queue(), ranked);
    EXPECT_EQ(player.queueTitle(), "Top Tracks");
    EXPECT_FALSE(player.shuffleEnabled());
    EXPECT_TRUE(sheetShown());
}

TEST_F(InsightSheet, ReturnIsDone)
{
    open(MacAnalyticsInsight::totalListens);
    VELMO_TRY_VERIFY(sheetShown(), 5000);
    // Attached before the key press so that the signal cannot be missed. One press must give
    // exactly one finished, after which the sheet hides.
    QSignalSpy finished(model.data(), &Model::finished);
    harness.press(Qt::Key_Return);
    VELMO_TRY_COMPARE(finished.size(), 1, 5000);
    VELMO_TRY_VERIFY(!sheetShown(), 5000);
}

} // namespace
} // namespace velmo
