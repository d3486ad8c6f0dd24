// The browsing views' rules without a window: placeholder colours and
// monograms, the crop geometry, the backdrop table and the picture choices.
#include "platform/online_features.h"
#include "platform/user_defaults.h"
#include "tests/support/temp_home.h"
#include "velmo/artists/artist_portrait_store.h"
#include "velmo/browse/artwork_placeholder.h"
#include "velmo/browse/backdrop_style.h"
#include "velmo/browse/mac_artist_artwork.h"
#include "velmo/browse/mac_artwork_image_cache.h"
#include "velmo/browse/subject_layout.h"

#include <QTest>

#include <cmath>

using namespace velmo;

namespace {

constexpr double kTolerance = 1e-9;

void expectRect(const QRectF &actual, double left, double top, double right, double bottom)
{
    EXPECT_NEAR(actual.left(), left, kTolerance);
    EXPECT_NEAR(actual.top(), top, kTolerance);
    EXPECT_NEAR(actual.right(), right, kTolerance);
    EXPECT_NEAR(actual.bottom(), bottom, kTolerance);
}

} // namespace

TEST(ArtworkPlaceholder, SeedsPickTheirHues)
{
    const struct {
        QString seed;
        double a;
        double b;
    } cases[] = {{QString(), 0.037, 0.306}, {QStringLiteral("abc"), 0.931, 0.912}};
    for (const auto &row : cases) {
        const PlaceholderHues hues = placeholderHues(row.seed);
        EXPECT_DOUBLE_EQ(hues.a, row.a) << row.seed.toStdString();
        EXPECT_DOUBLE_EQ(hues.b, row.b) << row.seed.toStdString();
    }
    const QColor a = placeholderColorA(QStringLiteral("abc"));
    EXPECT_NEAR(a.hsvHueF(), 0.931, 0.001);
    EXPECT_NEAR(a.hsvSaturationF(), 0.52, 0.001);
    EXPECT_NEAR(a.valueF(), 0.68, 0.001);
    const QColor b = placeholderColorB(QStringLiteral("abc"));
    EXPECT_NEAR(b.hsvSaturationF(), 0.66, 0.001);
    EXPECT_NEAR(b.valueF(), 0.30, 0.001);
}

TEST(ArtworkPlaceholder, TheMonogramIsTheFirstWholeCharacterUpperCased)
{
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    const struct {
        QString source;
        QString monogram;
    } cases[] = {
        {QStringLiteral("  abbey road"), QStringLiteral("A")},
        {QStringLiteral("   "), QString()},
        {QString(), QString()},
        {QStringLiteral("\n\t\u00E9a"), QStringLiteral("\u00C9")},
        // e and a combining acute accent: one cluster.
        {QStringLiteral("e\u0301clair"), QStringLiteral("E\u0301")},
        {family + QStringLiteral(" songs"), family},
    };
    for (const auto &row : cases)
        EXPECT_EQ(artworkMonogram(row.source), row.monogram) << row.source.toStdString();
}

TEST(SubjectLayout, TheSubjectRectangleIsFlippedPaddedAndClamped)
{
    // Two faces far apart: their union, padded by 16 % of its larger side
    // (0.112), clamped on the left.
    const QRectF faces = QRectF(0.1, 0.5, 0.1, 0.1).united(QRectF(0.7, 0.6, 0.1, 0.1));
    expectRect(normalizedSubjectRect(faces, 0.16), 0, 0.188, 0.912, 0.612);
    // A tiny box is padded by at least 0.035.
    expectRect(normalizedSubjectRect(QRectF(0.5, 0.5, 0.01, 0.02), 0.1), 0.465, 0.445, 0.545, 0.535);
    // At the corner: clamped on every side.
    expectRect(normalizedSubjectRect(QRectF(0, 0, 1, 1), 0.1), 0, 0, 1, 1);
}

TEST(SubjectLayout, TheDrawnImageCoversTheContainer)
{
    const struct {
        QSizeF image;
        QSizeF container;
        QSizeF drawn;
    } cases[] = {
        {{1600, 900}, {400, 600}, {600 * 16.0 / 9, 600}}, // landscape in a tall view
        {{600, 900}, {1200, 300}, {1200, 1800}}, // portrait in a wide view
        {{500, 500}, {500, 500}, {500, 500}},
        // Height 1 or less divides by 1.
        {{200, 0.5}, {100, 100}, {20000, 100}},
        // A sliver is treated as 0.01 wide per unit of height.
        {{1, 1000}, {100, 100}, {100, 10000}},
    };
    for (const auto &row : cases) {
        const QSizeF drawn = aspectFillSize(row.image, row.container);
        EXPECT_NEAR(drawn.width(), row.drawn.width(), 1e-6);
        EXPECT_NEAR(drawn.height(), row.drawn.height(), 1e-6);
    }
}

TEST(SubjectLayout, TheOffsetKeepsTheSubjectInView)
{
    const QSizeF tall(400, 600);
    const QSizeF landscape = aspectFillSize({1600, 900}, tall); // excess X only
    // No subject: centred across, 34 % down the excess.
    EXPECT_NEAR(subjectOffset(std::nullopt, landscape, tall).x(), 0.5 * (landscape.width() - 400), 1e-9);
    EXPECT_EQ(subjectOffset(std::nullopt, landscape, tall).y(), 0);
    EXPECT_NEAR(subjectOffset(std::nullopt, {400, 1000}, tall).y(), 0.34 * 400, 1e-9);
    // A landscape photo in a tall view moves only across; a subject near the
    // left edge keeps it at 0.
    const QPointF left = subjectOffset(QRectF(QPointF(0.02, 0.3), QPointF(0.2, 0.6)), landscape, tall);
    EXPECT_EQ(left, QPointF(0, 0));
    // A subject on the right is centred, within the excess.
    const QPointF right = subjectOffset(QRectF(QPointF(0.6, 0.3), QPointF(0.8, 0.6)), landscape, tall);
    EXPECT_NEAR(right.x(), 0.7 * landscape.width() - 200, 1e-9);
    EXPECT_EQ(right.y(), 0);
    // Down a tall photo the subject's centre sits 38 % down the view.
    const QSizeF portrait(400, 1000);
    const QPointF middle = subjectOffset(QRectF(QPointF(0.3, 0.5), QPointF(0.7, 0.6)), portrait, tall);
    EXPECT_EQ(middle.x(), 0);
    EXPECT_NEAR(middle.y(), 0.55 * 1000 - 0.38 * 600, 1e-9);
    // A subject near the bottom: the view moves down to show its bottom
    // edge, never past the excess.
    const QPointF bottom = subjectOffset(QRectF(QPointF(0.3, 0.9), QPointF(0.7, 1.0)), portrait, tall);
    EXPECT_NEAR(bottom.y(), 400, 1e-9);
    // A subject taller than the view: its centre 38 % down, clamped.
    const QPointF whole = subjectOffset(QRectF(QPointF(0.3, 0.1), QPointF(0.7, 0.9)), portrait, tall);
    EXPECT_NEAR(whole.y(), 0.5 * 1000 - 0.38 * 600, 1e-9);
}

TEST(Backdrops, TheTableForEitherAppearance)
{
    const BackdropValues albumDark = backdropValues(BackdropKind::album, true);
    EXPECT_EQ(albumDark.imageScale, 1.08);
    EXPECT_EQ(albumDark.blurRadius, 28);
    EXPECT_EQ(albumDark.imageOpacity, 0.58);
    ASSERT_EQ(albumDark.diagonalWash.size(), 3);
    EXPECT_EQ(albumDark.diagonalWash[2].rgb(), QColor(Qt::black).rgb());
    EXPECT_NEAR(albumDark.diagonalWash[2].alphaF(), 0.74, 0.003);
    EXPECT_NEAR(albumDark.verticalWashEnd.alphaF(), 0.34, 0.003);
    EXPECT_TRUE(albumDark.tintWithoutArtwork.isEmpty());

    const BackdropValues albumLight = backdropValues(BackdropKind::album, false);
    EXPECT_EQ(albumLight.imageOpacity, 0.38);
    EXPECT_EQ(albumLight.diagonalWash[0].rgb(), QColor(Qt::white).rgb());
    EXPECT_NEAR(albumLight.diagonalWash[0].alphaF(), 0.54, 0.003);
    EXPECT_NEAR(albumLight.verticalWashEnd.alphaF(), 0.28, 0.003);

    const BackdropValues playlistDark = backdropValues(BackdropKind::playlist, true);
    EXPECT_EQ(playlistDark.imageScale, 1.1);
    EXPECT_EQ(playlistDark.blurRadius, 30);
    EXPECT_EQ(playlistDark.imageOpacity, 0.56);
    EXPECT_NEAR(playlistDark.diagonalWash[1].alphaF(), 0.64, 0.003);
    EXPECT_EQ(playlistDark.verticalWashEnd.alpha(), 0);
    ASSERT_EQ(playlistDark.tintWithoutArtwork.size(), 3);
    EXPECT_NEAR(playlistDark.tintWithoutArtwork[0].alphaF(), 0.18, 0.003);
    EXPECT_EQ(backdropValues(BackdropKind::playlist, false).imageOpacity, 0.36);
    EXPECT_NEAR(backdropValues(BackdropKind::playlist, false).tintWithoutArtwork[2].alphaF(), 0.14, 0.003);
}

TEST(Backdrops, APlaylistShowsItsOwnArtworkElseItsFirstTracks)
{
    MacTrack withCover;
    withCover.artworkData = QByteArray("second");
    MacTrack without;
    Playlist playlist;
    EXPECT_EQ(playlistBackdropArtwork(playlist, {withCover}), QByteArray("second"));
    // Only the first track counts, even when later ones have artwork.
    EXPECT_FALSE(playlistBackdropArtwork(playlist, {without, withCover}));
    EXPECT_FALSE(playlistBackdropArtwork(playlist, {}));
    playlist.artworkImageData = QByteArray("own");
    EXPECT_EQ(playlistBackdropArtwork(playlist, {withCover}), QByteArray("own"));
}

TEST(ArtworkCache, SizesAreSteppedUp)
{
    EXPECT_EQ(MacArtworkImageCache::steppedEdge({}), 0);
    EXPECT_EQ(MacArtworkImageCache::steppedEdge({1, 1}), 64);
    EXPECT_EQ(MacArtworkImageCache::steppedEdge({170, 120}), 192);
    EXPECT_EQ(MacArtworkImageCache::steppedEdge({192, 192}), 192);
    EXPECT_EQ(MacArtworkImageCache::steppedEdge({100, 193}), 256);
}

namespace {

// A store that answers with a portrait for one name and records requests.
class RecordingPortraitStore : public ArtistPortraitStore {
public:
    QCoro::Task<> loadLocalPortrait(QString artistName, bool onlineEnabled) override
    {
        requests << QStringLiteral("%1|%2").arg(artistName, onlineEnabled ? u"on" : u"off");
        publish(localKey(artistName), QByteArray("portrait"));
        co_return;
    }

    QStringList requests;
};

MacArtistSummary artistWithCovers(const QString &name)
{
    MacAlbum bare;
    bare.tracks = {MacTrack {}};
    MacAlbum covered;
    MacTrack track;
    track.artworkData = QByteArray("cover");
    covered.tracks = {track};
    return {name, {}, {bare, covered}};
}

} // namespace

TEST(ArtistArtwork, ThePhotoIsTheSuppliedOneThenThePortraitThenACover)
{
    const MacArtistSummary artist = artistWithCovers(QStringLiteral("  Ada LANE "));
    const QHash<QString, QByteArray> portraits {{QStringLiteral("local:ada lane"), QByteArray("portrait")}};
    EXPECT_EQ(artistPhotoData(artist, QByteArray("supplied"), true, portraits), QByteArray("supplied"));
    // Surrounding spaces and capitals find the trimmed, lower-cased key.
    EXPECT_EQ(artistPhotoData(artist, std::nullopt, true, portraits), QByteArray("portrait"));
    EXPECT_EQ(artistPhotoData(artist, std::nullopt, false, portraits), QByteArray("cover"));
    EXPECT_FALSE(artistPhotoData(MacArtistSummary {}, std::nullopt, true, portraits));
}

class ArtistArtworkTest : public test::TempHomeTest { };

TEST_F(ArtistArtworkTest, APortraitIsLoadedOnlyWhenItMayBeShown)
{
    UserDefaults defaults(UserDefaults::standardFilePath());
    OnlineFeatures online(defaults);
    online.setEnabled(false);
    MacArtworkImageCache cache;
    RecordingPortraitStore portraits;
    MacArtistArtwork artwork(cache, portraits, online);
    const MacArtistSummary artist = artistWithCovers(QStringLiteral("Ada Lane"));
    const QString coverKey = cache.remember(QByteArray("cover"));

    // Supplied photo: no request, whatever remote photos say.
    artwork.setArtist(artist, QByteArray("supplied"), true);
    EXPECT_TRUE(portraits.requests.isEmpty());
    EXPECT_EQ(artwork.artworkKey(), cache.remember(QByteArray("supplied")));
    // No remote photos: the cover, no request.
    artwork.setArtist(artist, std::nullopt, false);
    EXPECT_TRUE(portraits.requests.isEmpty());
    EXPECT_EQ(artwork.artworkKey(), coverKey);
    // Allowed: one request with the switch's value; the portrait shows.
    artwork.setArtist(artist, std::nullopt, true);
    EXPECT_EQ(portraits.requests, QStringList {QStringLiteral("Ada Lane|off")});
    EXPECT_EQ(artwork.artworkKey(), cache.remember(QByteArray("portrait")));
    // The same inputs again load nothing; turning online features on does.
    artwork.setArtist(artist, std::nullopt, true);
    EXPECT_EQ(portraits.requests.size(), 1);
    online.setEnabled(true);
    EXPECT_EQ(portraits.requests.last(), QStringLiteral("Ada Lane|on"));
}
