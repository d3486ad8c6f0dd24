// The AI radio screen's stations and texts: what each card starts and under
// which key its cover lives, the artists' order, the theme cards' fallback
// artwork and the progress, count and length texts.
#include "velmo/aihub/mac_ai_radio_view_model.h"

#include <gtest/gtest.h>

using namespace velmo;
using Activity = MacRadioCoordinator::Activity;
using Phase = AIService::Phase;
using Model = MacAIRadioViewModel;

namespace {

// The joined stableID sets albums apart by artist and title, so "Artist 2|C" and "Artist 2|E"
// count as two albums of one artist.
Album album(const QString &artist, const QString &title)
{
    Album made;
    made.artist = artist;
    made.title = title;
    made.stableID = artist + u'|' + title;
    return made;
}

} // namespace

TEST(AIRadioRulesTest, EachCardStartsItsSourceUnderItsKey)
{
    // The expected source is made with the MacRadioSource factories, apart from the card, so a
    // card carrying the wrong theme or years fails on `source` even when its texts are right.
    struct Case {
        Model::Station station;
        MacRadioSource source;
        QString key;
        QString title;
        QString context;
    };
    const auto &themes = Model::themeTable();
    const auto &decades = Model::decadeTable();
    // The cases index these tables directly, up to themes[3] and decades[6], so a shorter table
    // has to stop the test here rather than be read past its end.
    ASSERT_EQ(themes.size(), 4);
    ASSERT_EQ(decades.size(), 7);
    // Keys fold the artist's name to lower case beyond ASCII too, "ÉLAN Ödegaard" giving
    // "artist:élan ödegaard", while title and context keep the spelling. A decade's key holds its
    // first year in full, so 2000 gives "decade:2000" although its title shortens to "00s Radio".
    const QList<Case> cases {
        {Model::themeStation(themes[0]), MacRadioSource::themed(AIRadioTheme::sixDegrees),
            QStringLiteral("theme:sixDegrees"), QStringLiteral("Six Degrees"),
            QStringLiteral("Trace genuine connections across artists and scenes")},
        {Model::themeStation(themes[2]), MacRadioSource::themed(AIRadioTheme::liveWire),
            QStringLiteral("theme:liveWire"), QStringLiteral("Live Wire"),
            QStringLiteral("Only actual concert and live-session recordings")},
        {Model::themeStation(themes[3]), MacRadioSource::themed(AIRadioTheme::deepDive),
            QStringLiteral("theme:deepDive"), QStringLiteral("Deep Dive Radio"),
            QStringLiteral("Move past singles into deeper album cuts")},
        {Model::artistStation(QStringLiteral("Artist One")), MacRadioSource::artist(QStringLiteral("Artist One")),
            QStringLiteral("artist:artist one"), QStringLiteral("Artist One Radio"),
            QStringLiteral("Music inspired by Artist One")},
        {Model::artistStation(QStringLiteral("ÉLAN Ödegaard")), MacRadioSource::artist(QStringLiteral("ÉLAN Ödegaard")),
            QStringLiteral("artist:élan ödegaard"), QStringLiteral("ÉLAN Ödegaard Radio"),
            QStringLiteral("Music inspired by ÉLAN Ödegaard")},
        {Model::decadeStation(decades[0]), MacRadioSource::decade(1960, 1969), QStringLiteral("decade:1960"),
            QStringLiteral("60s Radio"), QStringLiteral("Music from the 1960s")},
        {Model::decadeStation(decades[4]), MacRadioSource::decade(2000, 2009), QStringLiteral("decade:2000"),
            QStringLiteral("00s Radio"), QStringLiteral("Music from the 2000s")},
        {Model::decadeStation(decades[6]), MacRadioSource::decade(2020, 2029), QStringLiteral("decade:2020"),
            QStringLiteral("20s Radio"), QStringLiteral("Music from the 2020s")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        EXPECT_EQ(c.station.source, c.source);
        EXPECT_EQ(c.station.key, c.key);
        // A cover is looked up by the card's key, so the key must equal the id of the source that
        // is played; if the two drifted apart, a stored cover would no longer match its station.
        EXPECT_EQ(c.station.key, c.source.id()) << "covers and sessions agree on the key";
        EXPECT_EQ(c.station.title, c.title);
        EXPECT_EQ(c.station.coverContext, c.context);
    }
    EXPECT_EQ(Model::decadeAccessibleName(decades[0]), QStringLiteral("60s Radio, every track you own from the 1960s"));
    // The decades follow one another without a gap or overlap: row 4 covers 2000 to 2009 and row 6
    // covers 2020 to 2029.
    for (qsizetype i = 0; i < decades.size(); ++i) {
        EXPECT_EQ(decades[i].firstYear, 1960 + 10 * i);
        EXPECT_EQ(decades[i].lastYear, 1969 + 10 * i);
    }
}

TEST(AIRadioRulesTest, ArtistsAreGroupedExactlyAndSortedWithNumbers)
{
    // Five albums give four names: the two by "Artist 2" merge, while "Artist One" and "artist
    // one" stay apart because grouping compares the exact spelling.
    const QStringList names = Model::artistNames({album(QStringLiteral("Artist 10"), QStringLiteral("A")),
        album(QStringLiteral("Artist One"), QStringLiteral("B")),
        album(QStringLiteral("Artist 2"), QStringLiteral("C")),
        album(QStringLiteral("artist one"), QStringLiteral("D")),
        album(QStringLiteral("Artist 2"), QStringLiteral("E"))});
    ASSERT_EQ(names.size(), 4) << names.join(u'/').toStdString();
    // Digits compare as numbers, so 2 comes before 10, where a plain text sort would put "Artist
    // 10" first. The two spellings of "Artist One" follow in either order, which is why they are
    // checked by presence and not by position.
    EXPECT_EQ(names.mid(0, 2), (QStringList {QStringLiteral("Artist 2"), QStringLiteral("Artist 10")}));
    EXPECT_TRUE(names.contains(QStringLiteral("Artist One")) && names.contains(QStringLiteral("artist one")));
    // Grouping is by exact case but the key is lower-cased, so both cards resolve to
    // "artist:artist one".
    EXPECT_EQ(
        Model::artistStation(QStringLiteral("Artist One")).key, Model::artistStation(QStringLiteral("artist one")).key)
        << "two cards, one cover";
    EXPECT_TRUE(Model::artistNames({}).isEmpty());
}

TEST(AIRadioRulesTest, ThemeCardsTakeTheAlbumArtworksInTurn)
{
    struct Case {
        qsizetype count;
        QList<std::optional<qsizetype>> indexes;
    };
    // The expected index is the card's position modulo the number of artworks: with 2 artworks,
    // card 3 takes 3 % 2 = 1. With 5 the last one stays unused, and with none there is no index at
    // all, so a caller has to handle nullopt before it looks up an artwork.
    const QList<Case> cases {
        {0, {std::nullopt, std::nullopt, std::nullopt, std::nullopt}},
        {1, {0, 0, 0, 0}},
        {2, {0, 1, 0, 1}},
        {5, {0, 1, 2, 3}},
    };
    for (const Case &c : cases) {
        QList<std::optional<qsizetype>> indexes;
        for (qsizetype i = 0; i < 4; ++i)
            indexes.append(Model::themeArtworkIndex(i, c.count));
        EXPECT_EQ(indexes, c.indexes) << c.count << " artworks";
    }
}

TEST(AIRadioRulesTest, ProgressCountAndLengthTexts)
{
    struct Case {
        Activity activity;
        Phase phase;
        QString text;
    };
    const QString building = QStringLiteral("Building your station\u2026");
    // The phase matters while building and is ignored otherwise: idle gives an empty text even in
    // the curating phase, and replenishing gives the same text in both phases tried. Building with
    // an idle phase falls back to the general text, which is what a station built without an AI
    // request shows. The comparison is exact, so three dots and the single ellipsis character are
    // not interchangeable.
    const QList<Case> cases {
        {Activity::idle, Phase::curating, {}},
        {Activity::building, Phase::preparing, QStringLiteral("Reading your library...")},
        {Activity::building, Phase::curating, QStringLiteral("Finding the right tracks...")},
        {Activity::building, Phase::verifying, QStringLiteral("Checking every selection...")},
        {Activity::building, Phase::sequencing, QStringLiteral("Shaping the running order...")},
        {Activity::building, Phase::idle, building},
        {Activity::replenishing, Phase::idle, QStringLiteral("Finding what comes next\u2026")},
        {Activity::replenishing, Phase::verifying, QStringLiteral("Finding what comes next\u2026")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Model::progressText(c.activity, c.phase), c.text) << int(c.activity) << "/" << int(c.phase);

    EXPECT_EQ(Model::countText(25), QStringLiteral("25 songs \u00b7 continues automatically near the end"));
    EXPECT_EQ(Model::countText(1), QStringLiteral("1 songs \u00b7 continues automatically near the end"));
    // Minutes do not roll over into hours: 3725 seconds are 62 * 60 + 5 and read "62:05". Seconds
    // are padded to two digits, so 187 = 3 * 60 + 7 reads "3:07".
    const QList<std::pair<qint64, QString>> lengths {{187, QStringLiteral("3:07")}, {59, QStringLiteral("0:59")},
        {0, QStringLiteral("0:00")}, {3725, QStringLiteral("62:05")}};
    for (const auto &[seconds, text] : lengths)
        EXPECT_EQ(Model::lengthText(seconds), text) << seconds;
}
