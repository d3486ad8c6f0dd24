// The details companion's rows and the lyrics companion's current line, as
// tables of values.
#include "velmo/detail/mac_album_lyrics_companion_model.h"
#include "velmo/tools/track_detail_rows.h"

#include <gtest/gtest.h>

using namespace velmo;

namespace {

// Reduces rows to their labels in order, for checks where only presence and order matter and the
// values do not.
QStringList labels(const QList<DetailRow> &rows)
{
    QStringList list;
    for (const DetailRow &row : rows)
        list << row.label;
    return list;
}

} // namespace

// Minutes are not folded into hours: 3725 seconds is 62 × 60 + 5, so it reads "62:05". Seconds are
// padded to two digits, as in "3:05". A whole sample rate drops its decimal, while 22.05 is
// rounded to one place as "22.1 kHz".
TEST(TrackDetailRows, LengthsAndSampleRates)
{
    EXPECT_EQ(TrackDetailRows::lengthText(0), "0:00");
    EXPECT_EQ(TrackDetailRows::lengthText(59), "0:59");
    EXPECT_EQ(TrackDetailRows::lengthText(185), "3:05");
    EXPECT_EQ(TrackDetailRows::lengthText(245), "4:05");
    EXPECT_EQ(TrackDetailRows::lengthText(3725), "62:05");
    EXPECT_EQ(TrackDetailRows::sampleRateText(44.1), "44.1 kHz");
    EXPECT_EQ(TrackDetailRows::sampleRateText(48.0), "48 kHz");
    EXPECT_EQ(TrackDetailRows::sampleRateText(96.0), "96 kHz");
    EXPECT_EQ(TrackDetailRows::sampleRateText(22.05), "22.1 kHz");
}

TEST(TrackDetailRows, TrackRowsLeaveOutWhatIsNotSet)
{
    MacTrack track;
    track.descriptor.artist = "Tag Artist";
    track.descriptor.album = "Tag Album";
    track.descriptor.durationSeconds = 245;
    // Zero stands for an unset track number or year. Disc 1 also gives no row, although disc 2
    // does further down.
    track.descriptor.trackNumber = 0;
    track.descriptor.discNumber = 1;
    track.descriptor.year = 0;
    EXPECT_EQ(TrackDetailRows::track(track),
        (QList<DetailRow> {{"Artist", "Tag Artist"}, {"Album", "Tag Album"}, {"Length", "4:05"}}));

    track.descriptor.trackNumber = 7;
    track.descriptor.discNumber = 2;
    track.descriptor.year = 2019;
    // The override's artist and album win over the descriptor's, while the length still comes from
    // the descriptor. The title, own or not, gets no row.
    track.metadataOverride = MacTrack::MetadataOverride {"Own Title", "Own Artist", "Own Album", {}, {}};
    EXPECT_EQ(TrackDetailRows::track(track),
        (QList<DetailRow> {{"Artist", "Own Artist"}, {"Album", "Own Album"}, {"Length", "4:05"}, {"Track", "7"},
            {"Disc", "2"}, {"Year", "2019"}}));
}

TEST(TrackDetailRows, CreditsShowOnlyWhatTheyHold)
{
    TrackDetails details;
    // A null genre must give no row at all, not a row with an empty value.
    details.genre = QString();
    details.producers = {"A", "B"};
    EXPECT_EQ(TrackDetailRows::credits(details), (QList<DetailRow> {{"Producer", "A, B"}}));
    EXPECT_TRUE(TrackDetailRows::credits(TrackDetails {}).isEmpty());

    details.genre = "Jazz";
    details.songwriters = {"C"};
    details.releaseDate = "1959-08-17";
    // The row order is fixed by the function, not by the order of assignment: producers were set
    // first but come after the songwriter.
    EXPECT_EQ(labels(TrackDetailRows::credits(details)), (QStringList {"Genre", "Songwriter", "Producer", "Released"}));
}

TEST(TrackDetailRows, AudioRowsAndTheTempo)
{
    AudioFormat flac {"FLAC", 44.1, 16, 900, true};
    EXPECT_EQ(TrackDetailRows::audio(flac, std::nullopt),
        (QList<DetailRow> {{"Format", "FLAC"}, {"Bit depth", "16-bit"}, {"Sample rate", "44.1 kHz"},
            {"Bitrate", "900 kbps"}, {"Quality", "Lossless"}}));
    // The two empty optionals are bit depth and bitrate, and each takes its row away. The quality
    // row stays, because the lossless flag always has a value.
    AudioFormat mp3 {"MP3", 48.0, std::nullopt, std::nullopt, false};
    EXPECT_EQ(TrackDetailRows::audio(mp3, 127.5),
        (QList<DetailRow> {{"Format", "MP3"}, {"Sample rate", "48 kHz"}, {"Quality", "Lossy"}, {"BPM", "128"}}));
    // The tempo is rounded to the nearest whole number: 127.5 above gives 128, 127.49 gives 127.
    // Its row comes last, which last() relies on.
    EXPECT_EQ(TrackDetailRows::audio(mp3, 127.49).last().value, "127");
}

TEST(LyricsCurrentLine, LeadOrderAndUntimedLines)
{
    // Builds lyrics from times alone, with the same text for every line, since only the times and
    // the synced flag matter to the lookup.
    const auto lyrics = [](QList<std::optional<double>> times, bool synced = true) {
        Lyrics value;
        value.synced = synced;
        for (const std::optional<double> &time : times)
            value.lines.append({time, QStringLiteral("line")});
        return value;
    };
    struct Case {
        const char *name;
        Lyrics lyrics;
        double elapsed;
        // An index into all lines, untimed ones included; empty when no line is current.
        std::optional<int> current;
    };
    // A line becomes current 0.25 seconds before its time: at 10.0 the limit is 10.25, so a line
    // at 10.25 is reached and one at 10.26 is not. These values are exact in binary, so the
    // boundary case does not hang on rounding. In the case with times 1, 30 and 2, the line at 30
    // ends the scan at 9.0, so the line at 2 is never considered and index 0 remains.
    const Case cases[] = {
        {"a quarter second early", lyrics({5.0, 10.25, 20.5}), 10.0, 1},
        {"just past the lead", lyrics({5.0, 10.26, 20.5}), 10.0, 0},
        {"before the first line", lyrics({5.0, 10.0}), 4.0, std::nullopt},
        {"untimed lines are skipped", lyrics({1.0, std::nullopt, 2.0, std::nullopt}), 9.0, 2},
        {"the scan stops at a later line", lyrics({1.0, 30.0, 2.0}), 9.0, 0},
        {"plain lyrics have none", lyrics({1.0, 2.0}, false), 9.0, std::nullopt},
        {"no lines", lyrics({}), 9.0, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(currentLyricLineIndex(c.lyrics, c.elapsed), c.current) << c.name;
}
