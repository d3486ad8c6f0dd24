// The player views' rules as tables: the time texts, the slider's range,
// the status line, the transport's looks, the volume symbol, Up Next's row
// numbers and menu, the drag's destination, the equalizer pulse and the
// inspector's raw values.
#include "velmo/playerviews/mac_player_inspector_mode.h"
#include "velmo/playerviews/player_view_rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace velmo;
using namespace velmo::PlayerViewRules;

// Two tables, one for single times and one for elapsed and duration together. Negative and
// non-finite seconds read as zero, fractions are cut rather than rounded (59.9 gives 0:59), and
// hours appear only when needed: 3725 = 1 × 3600 + 2 × 60 + 5 gives 1:02:05.
TEST(PlayerViewRules, PlaybackTimesAndTheSlidersRange)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    const struct {
        double seconds;
        const char *text;
    } times[] = {
        {std::nan(""), "0:00"},
        {inf, "0:00"},
        {-inf, "0:00"},
        {-3, "0:00"},
        {-0.5, "0:00"},
        {0, "0:00"},
        {59.9, "0:59"},
        {600, "10:00"},
        {3725, "1:02:05"},
        // Past the integer range: held at 2,147,483,647 s.
        {1e300, "596523:14:07"},
        {2147483647.9, "596523:14:07"},
    };
    for (const auto &c : times)
        EXPECT_EQ(formatPlaybackTime(c.seconds), QString::fromUtf8(c.text)) << c.seconds;

    // The subtraction comes before the cut to whole seconds: 75 - 3.2 = 71.8 gives -1:11, whereas
    // cutting 3.2 to 3 first would give -1:12. Elapsed past the end stops at zero and keeps the
    // minus sign. The maximum does not fall below 1, even for a 0.4-second track or a NaN
    // duration.
    const struct {
        double elapsed;
        double duration;
        const char *remaining;
        double maximum;
    } progress[] = {
        {0, 0, "-0:00", 1},
        {3.2, 75, "-1:11", 75},
        {80, 75, "-0:00", 75},
        {0, 0.4, "-0:00", 1},
        {std::nan(""), 75, "-0:00", 75},
        {0, std::nan(""), "-0:00", 1},
    };
    for (const auto &c : progress) {
        EXPECT_EQ(remainingTimeText(c.elapsed, c.duration), QString::fromUtf8(c.remaining)) << c.elapsed;
        EXPECT_EQ(progressMaximum(c.duration), c.maximum) << c.duration;
    }
}

TEST(PlayerViewRules, TheStatusLineShowsTheDownloadOverTheErrorOverArtistAndAlbum)
{
    MacTrack track;
    track.descriptor.artist = QStringLiteral("Ava Lune");
    track.descriptor.album = QStringLiteral("Trio");
    // The copy keeps the descriptor's artist and album, so a status line that ignored the override
    // would show "Ava Lune — Trio" and fail the last row.
    MacTrack edited = track;
    edited.metadataOverride = MacTrack::MetadataOverride {};
    edited.metadataOverride->title = QStringLiteral("T");
    edited.metadataOverride->artist = QStringLiteral("<b>Edited</b>");
    edited.metadataOverride->album = QString();
    const QString error = QStringLiteral("Audio output changed. Press Play to retry on the selected output.");

    // The first two rows differ only in the download flag, which shows that it outranks the error.
    // In the third the error is present but empty: its presence selects the error tone, not its
    // text.
    const struct {
        bool downloading;
        std::optional<QString> error;
        MacTrack track;
        StatusLine line;
    } cases[] = {
        {true, error, track, {QStringLiteral("Downloading…"), Tone::accent, QStringLiteral("icloud.and.arrow.down")}},
        {false, error, track, {error, Tone::error, {}}},
        {false, QString(), track, {QString(), Tone::error, {}}},
        {false, std::nullopt, track, {QStringLiteral("Ava Lune — Trio"), Tone::secondary, {}}},
        // The override's texts as typed, an empty album too.
        {false, std::nullopt, edited, {QStringLiteral("<b>Edited</b> — "), Tone::secondary, {}}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(statusLine(c.downloading, c.error, c.track), c.line) << c.line.text.toStdString();
}

TEST(PlayerViewRules, TransportSymbolsColoursAndTooltips)
{
    // The tooltip names what the next click does, while the tone shows the present state.
    EXPECT_EQ(shuffleLook(true), (ControlLook {"shuffle", Tone::accent, "Turn Shuffle Off"}));
    EXPECT_EQ(shuffleLook(false), (ControlLook {"shuffle", Tone::secondary, "Turn Shuffle On"}));
    // Off and all share symbol and tooltip, so the tone alone tells them apart; only one has its
    // own symbol.
    EXPECT_EQ(repeatLook(DesktopRepeatMode::off), (ControlLook {"repeat", Tone::secondary, "Change Repeat Mode"}));
    EXPECT_EQ(repeatLook(DesktopRepeatMode::all), (ControlLook {"repeat", Tone::accent, "Change Repeat Mode"}));
    EXPECT_EQ(repeatLook(DesktopRepeatMode::one), (ControlLook {"repeat.1", Tone::accent, "Change Repeat Mode"}));
    EXPECT_EQ(playPauseLook(true), (ControlLook {"pause.fill", Tone::accent, {}}));
    EXPECT_EQ(playPauseLook(false), (ControlLook {"play.fill", Tone::accent, {}}));

    // The switch lies at 0.05 inclusive, so a faint but audible 0.049 already shows the slashed
    // speaker.
    const struct {
        double volume;
        const char *symbol;
    } volumes[] = {{0, "speaker.slash.fill"}, {0.049, "speaker.slash.fill"}, {0.05, "speaker.wave.2.fill"},
        {1, "speaker.wave.2.fill"}};
    for (const auto &c : volumes)
        EXPECT_EQ(volumeSymbol(c.volume), QString::fromLatin1(c.symbol)) << c.volume;
}

TEST(PlayerViewRules, UpNextRowsNumbersHighlightMenuAndDrag)
{
    // By place in the queue, whatever the tracks' own numbers.
    EXPECT_EQ(queueRowNumber(0), 1);
    EXPECT_EQ(queueRowNumber(41), 42);

    const std::optional<QString> current = QStringLiteral("a");
    EXPECT_TRUE(queueRowIsCurrent(current, QStringLiteral("a")));
    EXPECT_FALSE(queueRowRemovable(current, QStringLiteral("a")));
    EXPECT_FALSE(queueRowIsCurrent(current, QStringLiteral("b")));
    EXPECT_TRUE(queueRowRemovable(current, QStringLiteral("b")));
    // Without a current track every row offers the removal, none is lit.
    EXPECT_TRUE(queueRowRemovable(std::nullopt, QStringLiteral("a")));
    EXPECT_FALSE(queueRowIsCurrent(std::nullopt, QStringLiteral("a")));

    // A row dragged from i to end at j: j + 1 when j > i, else j.
    EXPECT_EQ(queueMoveDestination(4, 0), 0);
    // Destinations count the gaps of the list before the move, as
    // QAbstractItemModel::beginMoveRows does. In a list of five, 5 is the gap after the last row;
    // 4 would leave the dragged row one place short.
    EXPECT_EQ(queueMoveDestination(0, 4), 5);
    EXPECT_EQ(queueMoveDestination(2, 3), 4);
    EXPECT_EQ(queueMoveDestination(3, 2), 2);
}

TEST(PlayerViewRules, EqualizerPulse)
{
    constexpr double h = 22;
    // Animating only shown, playing and without reduced motion.
    EXPECT_TRUE(pulseAnimates(true, true, false));
    // Each of these three lines spoils one condition of the passing call above; the last argument
    // counts the other way round.
    EXPECT_FALSE(pulseAnimates(false, true, false));
    EXPECT_FALSE(pulseAnimates(true, false, false));
    EXPECT_FALSE(pulseAnimates(true, true, true));

    // Static: 0.24 of the height at any time.
    EXPECT_DOUBLE_EQ(pulseBarHeight(0, 123.4, h, false), 5.28);
    EXPECT_DOUBLE_EQ(pulseBarHeight(6, 0, h, false), 5.28);
    // Moving: between 5.28 and 22; at sin(7t) = 1 bar 0 is at its peak.
    const double peak = M_PI / 2 / 7;
    EXPECT_DOUBLE_EQ(pulseBarHeight(0, peak, h, true), 22);
    // Half a period of sin(7t) is π / 7, so the sine is -1 here and the bar is at its lowest. The
    // tolerance absorbs rounding in the sine.
    EXPECT_NEAR(pulseBarHeight(0, peak + M_PI / 7, h, true), 5.28, 1e-9);
    // A bar is 0.9 rad ahead of the one before it.
    EXPECT_NEAR(pulseBarHeight(1, peak - 0.9 / 7, h, true), 22, 1e-9);
    // The samples run to 199 × 0.013 ≈ 2.59 s, almost three periods of 2π / 7 ≈ 0.9 s, so each bar
    // passes both its extremes.
    for (int step = 0; step < 200; ++step) {
        for (int bar = 0; bar < 7; ++bar) {
            const double height = pulseBarHeight(bar, step * 0.013, h, true);
            EXPECT_GE(height, 5.28 - 1e-9);
            EXPECT_LE(height, 22 + 1e-9);
        }
    }

    // Each further bar adds 7 to the first one's 4: 4 + 6 × 7 = 46.
    EXPECT_EQ(pulseWidth(7), 46);
    EXPECT_EQ(pulseWidth(1), 4);
    // Without a guard, 7n - 3 would turn negative here: -3 for no bars and -17 for -2.
    EXPECT_EQ(pulseWidth(0), 0);
    EXPECT_EQ(pulseWidth(-2), 0);

    // The reference date: 2001-01-01 00:00 UTC.
    EXPECT_EQ(referenceDateSeconds(978307200000), 0);
    // Milliseconds go in and seconds come out, with the fraction kept.
    EXPECT_EQ(referenceDateSeconds(978307201500), 1.5);
}

TEST(PlayerViewRules, InspectorModesParseTheirExactRawValues)
{
    // The list comparison fixes the order of the modes as well as their presence.
    EXPECT_EQ(allPlayerInspectorModes(),
        (QList<MacPlayerInspectorMode> {
            MacPlayerInspectorMode::lyrics, MacPlayerInspectorMode::queue, MacPlayerInspectorMode::details}));
    // The round trip would pass with any consistent spelling, so the next check pins one raw value
    // literally.
    for (const MacPlayerInspectorMode mode : allPlayerInspectorModes())
        EXPECT_EQ(playerInspectorModeFromText(toText(mode)), mode);
    EXPECT_EQ(toText(MacPlayerInspectorMode::queue), "queue");
    // Nothing is trimmed, case-folded or completed, and a mismatch yields no mode instead of a
    // default. MacPlayerWindowState::setInspectorText relies on such a distinction: "Details"
    // leaves its pane unchanged.
    for (const char *text : {"Queue", "", "QUEUE", " queue", "lyric"})
        EXPECT_EQ(playerInspectorModeFromText(QString::fromLatin1(text)), std::nullopt) << text;
    EXPECT_NE(qHash(MacPlayerInspectorMode::queue), qHash(MacPlayerInspectorMode::details));
}
