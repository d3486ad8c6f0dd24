#include "tests/support/artwork_motion_views.h"

#include "platform/network_session.h"
#include "platform/online_features.h"
#include "platform/user_defaults.h"
#include "tests/support/fake_gemini.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/manual_player_clock.h"
#include "tests/support/test_images.h"
#include "velmo/ai/ai_config.h"
#include "velmo/ai/direct_gemini_transport.h"
#include "velmo/app/artwork_motion_more_items.h"
#include "velmo/artworkmotion/artwork_motion_menu.h"
#include "velmo/artworkmotion/artwork_motion_preparation.h"
#include "velmo/artworkmotion/artwork_motion_prompt_editor.h"
#include "velmo/artworkmotion/artwork_motion_store.h"
#include "velmo/artworkmotion/cover_image_generator.h"
#include "velmo/detail/generated_playlist_cover_generator.h"
#include "velmo/library/mac_library.h"
#include "velmo/library/music_library.h"
#include "velmo/mainwindow/main_window_model.h"
#include "velmo/mainwindow/main_window_view.h"
#include "velmo/playback/desktop_player.h"
#include "velmo/playerviews/now_playing_view_model.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLinearGradient>
#include <QPainter>
#include <QTest>

namespace velmo::test {

namespace {

const QUrl kSheet(QStringLiteral("qrc:/qt/qml/Velmo/ArtworkMotion/ArtworkMotionPromptSheet.qml"));

// The store in the temporary home, and a preparation whose plans fail at
// once, as an unsuitable cover's do.
struct MotionServices {
    ArtworkMotionStore *store = nullptr;
    ArtworkMotionPreparation *preparation = nullptr;
    ArtworkMotionMenu *menu = nullptr;
    ArtworkMotionMoreItems *moreItems = nullptr;
};

MotionServices motionServices()
{
    MotionServices made;
    made.store = new ArtworkMotionStore(QDir::homePath() + QStringLiteral("/artwork-motion.json"));
    made.preparation = new ArtworkMotionPreparation(
        *made.store, [](QByteArray, QString, CancellationToken) -> QCoro::Task<ArtworkMotionPlanOutcome> {
            co_return ArtworkMotionPlanFailure(ArtworkMotionPlanIssue::unsuitable);
        });
    made.menu = new ArtworkMotionMenu(*made.store, *made.preparation, nullptr);
    made.moreItems = new ArtworkMotionMoreItems(*made.menu);
    return made;
}

// The fixture over the services, playing the first album; they go with it,
// after its view-models.
MainWindowFixture *playingFixture(ViewServices &services, QObject &owner, const MotionServices &motion)
{
    MainWindowFixtureOptions options;
    options.artworkCache = &services.artworkCache;
    options.moreItems = motion.moreItems;
    options.makeArtworkMotionEditor = [motion](const QByteArray &artwork, QObject *parent) -> QObject * {
        return new ArtworkMotionPromptEditor(*motion.store, *motion.preparation, artwork, parent);
    };
    options.artworkMotionEditorSheet = kSheet;
    auto *fixture = new MainWindowFixture(services.library, services.defaults, options, &owner);
    for (QObject *object : std::initializer_list<QObject *> {motion.menu, motion.preparation, motion.store})
        object->setParent(fixture);
    QObject::connect(fixture, &QObject::destroyed, [items = motion.moreItems] { delete items; });
    if (!services.library.albums().isEmpty()) {
        const MacAlbum album = services.library.albums().first();
        DesktopPlayer &player = fixture->player();
        player.play(album.tracks.first(), album.tracks, album.title);
        if (player.isPlaying())
            player.togglePlayPause();
    }
    return fixture;
}

std::optional<ArtworkData> playingCover(MainWindowFixture &fixture)
{
    const std::optional<MacTrack> current = fixture.player().currentTrack();
    return current ? current->artworkData : std::nullopt;
}

class KeyedConfig final : public AIConfig {
public:
    bool hasKey() const override { return true; }
    QCoro::Task<std::optional<QString>> storedAPIKey() override
    {
        co_return std::optional<QString>(QStringLiteral("snapshot-key"));
    }
};

// Gemini on loopback answering every request with one picture, and the
// playlist page's generated covers over it, their waits on a clock moved here.
class GeneratedCoverRig : public QObject {
public:
    explicit GeneratedCoverRig(UserDefaults &defaults) : online(defaults), generator({defaults, config, transport})
    {
        defaults.set(AIConfig::kGeminiEnabledKey, true);
        QImage picture(1024, 1024, QImage::Format_RGB32);
        QPainter painter(&picture);
        QLinearGradient sky(0, 0, 0, 1024);
        sky.setColorAt(0, QColor(24, 28, 74));
        sky.setColorAt(0.6, QColor(196, 72, 120));
        sky.setColorAt(1, QColor(250, 170, 90));
        painter.fillRect(picture.rect(), sky);
        painter.setBrush(QColor(255, 220, 150));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPoint(512, 600), 180, 180);
        painter.fillRect(0, 700, 1024, 324, QColor(20, 16, 40));
        painter.end();
        const QByteArray png = encodedImage(picture, "PNG");
        gemini.answer(
            FakeHttpResponse::json(FakeGemini::candidateAnswer(QJsonArray {QJsonObject {{QStringLiteral("inlineData"),
                QJsonObject {{QStringLiteral("mimeType"), QStringLiteral("image/png")},
                    {QStringLiteral("data"), QString::fromLatin1(png.toBase64())}}}}})));
    }

    OnlineFeatures online;
    ManualPlayerClock clock;
    NetworkSession session {online, clock};
    FakeGemini gemini;
    DirectGeminiTransport transport {session, gemini.baseUrl()};
    KeyedConfig config;
    CoverImageGenerator generator;
    ManualPlayerClock sheetClock;
    GeneratedPlaylistCoverGenerator covers {generator, sheetClock};
};

} // namespace

ViewEntry nowPlayingMotionMenu(const char *name)
{
    return {QString::fromLatin1(name), QUrl(QStringLiteral("qrc:/velmo/tests/artworkmotion/MotionMenuSample.qml")),
        false, {1120, 760}, [](ViewServices &services, QObject &owner) {
            const MotionServices motion = motionServices();
            MainWindowFixture *fixture = playingFixture(services, owner, motion);
            if (const std::optional<ArtworkData> cover = playingCover(*fixture)) {
                const QString key = cover->sha256();
                ArtworkMotionLayer layer;
                layer.polygon = {{0.3, 0.3}, {0.7, 0.3}, {0.5, 0.7}};
                layer.translationY = 0.04;
                const Result<void> saved
                    = motion.store->save({{2, ArtworkMotionEffect::objects, {}, {}, QList<ArtworkMotionLayer> {layer}},
                                             true, std::nullopt, 1},
                        key);
                Q_UNUSED(saved);
                motion.preparation->prepare(key, cover->bytes(), std::nullopt, false);
            }
            return QVariantMap {{QStringLiteral("view"), QVariant::fromValue(&fixture->nowPlaying())}};
        }};
}

ViewEntry artworkMotionDescribe(const char *name)
{
    return {QString::fromLatin1(name), QUrl(QStringLiteral("qrc:/qt/qml/Velmo/App/NowPlayingWindow.qml")), true, {},
        [](ViewServices &services, QObject &owner) {
            const MotionServices motion = motionServices();
            MainWindowFixture *fixture = playingFixture(services, owner, motion);
            if (const std::optional<ArtworkData> cover = playingCover(*fixture)) {
                // The description last asked for shows in the sheet.
                motion.preparation->prepare(
                    cover->sha256(), cover->bytes(), QStringLiteral("Make the fist strike downward"), false);
                fixture->nowPlaying().customizeArtworkMotion(cover->bytes());
            }
            return QVariantMap {{QStringLiteral("view"), QVariant::fromValue(&fixture->nowPlaying())}};
        }};
}

ViewEntry generateCover(const char *name)
{
    return {QString::fromLatin1(name), QUrl(QStringLiteral("qrc:/qt/qml/Velmo/App/Main.qml")), true, {1280, 860},
        [](ViewServices &services, QObject &owner) {
            auto *rig = new GeneratedCoverRig(services.defaults);
            MainWindowFixtureOptions options;
            options.artworkCache = &services.artworkCache;
            options.coverGenerator = &rig->covers;
            auto *fixture = new MainWindowFixture(services.library, services.defaults, options, &owner);
            // After the fixture, whose page calls it.
            rig->setParent(&owner);
            fixture->model().closeSettings();
            QList<Track> tracks;
            for (const MacTrack &track : services.library.tracks().mid(0, 6))
                tracks << Track::fromMacTrack(track);
            const Playlist playlist = fixture->playlists().createPlaylist(QStringLiteral("Night Drive"), tracks);
            fixture->model().selectSection(MacLibrarySection::playlists);
            fixture->model().openPlaylist(playlist);
            if (MacPlaylistDetailModel *page = fixture->view().playlistPage()) {
                page->generateCover();
                rig->sheetClock.advance(GeneratedCoverSheet::kOpeningWait);
                GeneratedCoverSheet &sheet = *rig->covers.sheet();
                sheet.setStyleIndex(2);
                sheet.generate();
                QTest::qWaitFor([&sheet] { return !sheet.generating(); }, 10000);
            }
            return QVariantMap {{QStringLiteral("view"), QVariant::fromValue(&fixture->view())}};
        }};
}

} // namespace velmo::test
