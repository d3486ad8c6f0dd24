/*
 * Builds catalogue entries for views of moving cover artwork and of generated playlist covers. An
 * entry pairs a QML address and window size with a function that receives the view services and an
 * owner, creates the objects behind the view, brings them into the wanted state and returns the
 * properties for the QML root. The now-playing entries make the motion services first, hand them
 * to the main window fixture through its options, then save a recipe or start a preparation for
 * the playing cover. Recipes, failures and covers meet under one key, the cover's digest.
 * Parenting order matters throughout, because it sets the order of destruction.
 */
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
#include "velmo/artworkmotion/artwork_motion_view_services.h"
#include "velmo/artworkmotion/cover_image_generator.h"
#include "velmo/browse/artwork_cache_motion_bytes.h"
#include "velmo/detail/generated_playlist_cover_generator.h"
#include "velmo/library/mac_library.h"
#include "velmo/library/music_library.h"
#include "velmo/mainwindow/main_window_model.h"
#include "velmo/mainwindow/main_window_view.h"
#include "velmo/playback/desktop_player.h"
#include "velmo/playerviews/now_playing_view_model.h"

#include <QBuffer>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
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
    // Left out of the parenting lists below, so whoever calls motionServices has to delete it, and
    // before the menu it was built on.
    ArtworkMotionMoreItems *moreItems = nullptr;
};

// Returns raw pointers without an owner; the caller has to parent or delete them. They are built
// in the order of their references: store, preparation, menu, items. Taking them down has to
// follow the opposite order.
MotionServices motionServices()
{
    MotionServices made;
    // The home folder is read at this call, so the temporary home has to be in place before a view
    // is made.
    made.store = new ArtworkMotionStore(QDir::homePath() + QStringLiteral("/artwork-motion.json"));
    // The planner ignores its arguments and ends without waiting, so a prepared cover gets its
    // failure with no network involved. The lambda captures nothing, so the coroutine does not
    // depend on the closure staying alive.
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
    // Captures the struct by value: the caller's copy is a local that is gone by the time a sheet
    // asks for its editor. The pointers stay good because the fixture owns the objects.
    options.makeArtworkMotionEditor = [motion](const QByteArray &artwork, QObject *parent) -> QObject * {
        return new ArtworkMotionPromptEditor(*motion.store, *motion.preparation, artwork, parent);
    };
    options.artworkMotionEditorSheet = kSheet;
    auto *fixture = new MainWindowFixture(services.library, services.defaults, options, &owner);
    // QObject deletes children in the order they were added, so the menu goes before the
    // preparation, and both go before the store they refer to.
    for (QObject *object : std::initializer_list<QObject *> {motion.menu, motion.preparation, motion.store})
        object->setParent(fixture);
    // The destroyed signal is emitted before QObject deletes its children, so the items go while
    // the menu they were built on still exists.
    QObject::connect(fixture, &QObject::destroyed, [items = motion.moreItems] { delete items; });
    // An empty library starts nothing, and the fixture is returned as it is. An album that is
    // there must have at least one track, since first() does not allow an empty list.
    if (!services.library.albums().isEmpty()) {
        const MacAlbum album = services.library.albums().first();
        DesktopPlayer &player = fixture->player();
        player.play(album.tracks.first(), album.tracks, album.title);
        // The toggle would start a player that is not playing, so it is called just when play took
        // effect. The view then shows a paused track.
        if (player.isPlaying())
            player.togglePlayPause();
    }
    return fixture;
}

// Gives nullopt both when nothing is current and when the current track has no artwork. The
// entries then skip their recipe or sheet and still return a view.
std::optional<ArtworkData> playingCover(MainWindowFixture &fixture)
{
    const std::optional<MacTrack> current = fixture.player().currentTrack();
    return current ? current->artworkData : std::nullopt;
}

// Has a key without consulting any key storage. The two answers have to agree: hasKey promises the
// key that storedAPIKey then delivers.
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
    // Members are initialised in declaration order, so config and transport exist by the time
    // generator receives them.
    explicit GeneratedCoverRig(UserDefaults &defaults) : online(defaults), generator({defaults, config, transport})
    {
        // Written to the same defaults the fixture is given, so the main window also finds Gemini
        // switched on.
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
        // Painted last, from y = 700 down, so it covers the lowest 80 pixels of the disc, which is
        // centred at 600 with a radius of 180 and reaches 780.
        painter.fillRect(0, 700, 1024, 324, QColor(20, 16, 40));
        // Ended before encoding, so that the painting is complete and the image is no longer in
        // use by the painter.
        painter.end();
        const QByteArray png = encodedImage(picture, "PNG");
        // The picture travels as the Gemini API returns one: an inlineData part with a MIME type
        // and base64 data.
        gemini.answer(
            FakeHttpResponse::json(FakeGemini::candidateAnswer(QJsonArray {QJsonObject {{QStringLiteral("inlineData"),
                QJsonObject {{QStringLiteral("mimeType"), QStringLiteral("image/png")},
                    {QStringLiteral("data"), QString::fromLatin1(png.toBase64())}}}}})));
    }

    // The declaration order is part of the design. Session, transport, generator and covers take
    // members declared above them, and destruction in reverse order removes the users first.
    OnlineFeatures online;
    ManualPlayerClock clock;
    NetworkSession session {online, clock};
    FakeGemini gemini;
    DirectGeminiTransport transport {session, gemini.baseUrl()};
    KeyedConfig config;
    CoverImageGenerator generator;
    // Separate from the session's clock, so that moving the dialog's waits along does not move the
    // network session's time.
    ManualPlayerClock sheetClock;
    GeneratedPlaylistCoverGenerator covers {generator, sheetClock};
};
// The adapter as a child of the owner, so that it goes with the views.
struct HeldMotionBytes : QObject {
    HeldMotionBytes(MacArtworkImageCache &cache, QObject *parent) : QObject(parent), bytes(cache) { }
    ArtworkCacheMotionBytes bytes;
};

// A cover for one texture effect: what the effect plays on, in its colours.
QByteArray effectCover(ArtworkMotionEffect effect)
{
    QImage image(480, 480, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Fills the whole picture, so a case has to call it before it draws anything else.
    const auto gradient = [&](QColor top, QColor bottom) {
        QLinearGradient fill(0, 0, 0, 480);
        fill.setColorAt(0, top);
        fill.setColorAt(1, bottom);
        painter.fillRect(image.rect(), fill);
    };
    // The colour is a copy, so clearing its alpha after the first stop gives the rim the same hue
    // at full transparency. Blobs therefore fade out without an edge and blend where they overlap.
    const auto blob = [&](QPointF centre, double radius, QColor colour) {
        QRadialGradient glow(centre, radius);
        glow.setColorAt(0, colour);
        colour.setAlpha(0);
        glow.setColorAt(1, colour);
        painter.setPen(Qt::NoPen);
        painter.setBrush(glow);
        painter.drawEllipse(centre, radius, radius);
    };
    switch (effect) {
    case ArtworkMotionEffect::flame:
        gradient(QColor(0x1a, 0x0b, 0x08), QColor(0x3a, 0x10, 0x06));
        // Seven overlapping blobs with centres from x = 120 to 360, at heights cycling through
        // 330, 305 and 280. Green rises by 12 a step from 128 to 200, so it stays within a colour
        // channel.
        for (int i = 0; i < 7; ++i)
            blob({120.0 + 40 * i, 330.0 - 25 * (i % 3)}, 90, QColor(0xff, 0x80 + 12 * i, 0x20));
        break;
    case ArtworkMotionEffect::water:
        gradient(QColor(0x9f, 0xd3, 0xf0), QColor(0x0b, 0x3d, 0x6b));
        painter.setPen(QPen(QColor(255, 255, 255, 120), 3));
        // Thirteen lines from y = 250 to 466, with ends shifted by remainders so that they look
        // uneven: at 250 the line runs from x = 20 to 420, at 268 from 38 to 402.
        for (int y = 250; y < 480; y += 18)
            painter.drawLine(QPointF(20 + (y % 50), y), QPointF(460 - (y % 70), y));
        break;
    case ArtworkMotionEffect::clouds:
        gradient(QColor(0x4a, 0x8f, 0xd8), QColor(0xb8, 0xdc, 0xf5));
        // Centres run from x = 60 to 460, 50 apart with a radius of 80, so neighbours overlap into
        // one bank.
        for (int i = 0; i < 9; ++i)
            blob({60.0 + 50 * i, 120.0 + 30 * (i % 3)}, 80, QColor(255, 255, 255, 230));
        break;
    case ArtworkMotionEffect::foliage:
        gradient(QColor(0xc9, 0xe6, 0xa8), QColor(0x1f, 0x4d, 0x1a));
        // Multiplying and taking remainders scatters the leaves the same way on each run: leaf 1
        // is at (127, 113), leaf 5 at (95, 325). As 97 and 420 share no factor, no two of the
        // forty have the same x.
        for (int i = 0; i < 40; ++i)
            blob({QPointF(30 + (i * 97) % 420, 60 + (i * 53) % 300)}, 40, QColor(0x2f + i % 5 * 10, 0x8a, 0x2a));
        break;
    case ArtworkMotionEffect::light:
        gradient(QColor(0x10, 0x10, 0x24), QColor(0x05, 0x05, 0x0c));
        blob({240, 200}, 140, QColor(0xff, 0xf2, 0xc0));
        break;
    // Not a texture effect, so it has no picture here; artworkMotionEffects skips it before
    // calling.
    case ArtworkMotionEffect::objects:
        break;
    }
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Wraps an existing store and preparation and does not take them over: the caller has to have
// parented them. The adapter and the view services become children of the owner.
MotionViews provideOver(QQmlEngine &engine, MacArtworkImageCache &cache, QObject &owner, ArtworkMotionStore &store,
    ArtworkMotionPreparation &preparation, std::optional<double> fixedTime)
{
    auto *held = new HeldMotionBytes(cache, &owner);
    auto *views = new ArtworkMotionViewServices(store, preparation, held->bytes, &owner);
    // Set before the engine gets the services, so that the QML finds the time already chosen. A
    // fixed time makes the drawn picture repeatable.
    views->setFixedTime(fixedTime);
    ArtworkMotionViewServices::provide(engine, *views);
    return {&store, &preparation, views};
}

} // namespace

MotionViews provideMotionViews(
    QQmlEngine &engine, MacArtworkImageCache &cache, QObject &owner, std::optional<double> fixedTime)
{
    const MotionServices motion = motionServices();
    // The preparation is parented before the store it refers to, so that it is also deleted first.
    for (QObject *object : std::initializer_list<QObject *> {motion.preparation, motion.store})
        object->setParent(&owner);
    // The menu pieces are not needed here.
    delete motion.moreItems;
    // Goes after the items, which were built on it, and while the store and preparation it refers
    // to are still there.
    delete motion.menu;
    return provideOver(engine, cache, owner, *motion.store, *motion.preparation, fixedTime);
}

// Needs a saved animation and a failed attempt for the same cover, so it saves first and prepares
// second, both under the cover's SHA-256.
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
                // The planner's failure leaves an error for this key beside the saved animation.
                // No description is passed, unlike in artworkMotionDescribe.
                motion.preparation->prepare(key, cover->bytes(), std::nullopt, false);
            }
            // The property is a plain pointer into the fixture, which the owner keeps alive for as
            // long as the view needs it.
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
                // The editor that playingFixture's factory makes shares this preparation, so the
                // description has to be asked for before the sheet opens.
                fixture->nowPlaying().customizeArtworkMotion(cover->bytes());
            }
            return QVariantMap {{QStringLiteral("view"), QVariant::fromValue(&fixture->nowPlaying())}};
        }};
}

ViewEntry generateCover(const char *name)
{
    return {QString::fromLatin1(name), QUrl(QStringLiteral("qrc:/qt/qml/Velmo/App/Main.qml")), true, {1280, 860},
        [](ViewServices &services, QObject &owner) {
            // Made before the fixture, whose options need its covers, but parented after it, so
            // that the fixture is deleted first.
            auto *rig = new GeneratedCoverRig(services.defaults);
            MainWindowFixtureOptions options;
            options.artworkCache = &services.artworkCache;
            options.coverGenerator = &rig->covers;
            auto *fixture = new MainWindowFixture(services.library, services.defaults, options, &owner);
            // After the fixture, whose page calls it.
            rig->setParent(&owner);
            fixture->model().closeSettings();
            QList<Track> tracks;
            // Takes at most six tracks; a smaller library gives a shorter playlist, and an empty
            // one a playlist without tracks.
            for (const MacTrack &track : services.library.tracks().mid(0, 6))
                tracks << Track::fromMacTrack(track);
            const Playlist playlist = fixture->playlists().createPlaylist(QStringLiteral("Night Drive"), tracks);
            fixture->model().selectSection(MacLibrarySection::playlists);
            fixture->model().openPlaylist(playlist);
            if (MacPlaylistDetailModel *page = fixture->view().playlistPage()) {
                page->generateCover();
                // The dialog's opening wait runs on this manual clock, so it passes here without
                // real time. The sheet is dereferenced right after, so this step cannot be moved
                // below it.
                rig->sheetClock.advance(GeneratedCoverSheet::kOpeningWait);
                GeneratedCoverSheet &sheet = *rig->covers.sheet();
                // The style has to be chosen before generate starts the request.
                sheet.setStyleIndex(2);
                sheet.generate();
                // Waiting runs the event loop, which the loopback request needs to finish. The
                // result is not checked: after 10 s the view is shown in whatever state the sheet
                // has reached.
                QTest::qWaitFor([&sheet] { return !sheet.generating(); }, 10000);
            }
            return QVariantMap {{QStringLiteral("view"), QVariant::fromValue(&fixture->view())}};
        }};
}

ViewEntry nowPlayingAnimated(const char *name)
{
    return {QString::fromLatin1(name), QUrl(QStringLiteral("qrc:/qt/qml/Velmo/App/NowPlayingWindow.qml")), true, {},
        [](ViewServices &services, QObject &owner) {
            const MotionServices motion = motionServices();
            MainWindowFixture *fixture = playingFixture(services, owner, motion);
            // The fixture is the owner here because it already owns the store and the preparation,
            // so views.store is the very store that playingFixture was given.
            const MotionViews views = provideOver(
                services.engine, services.artworkCache, *fixture, *motion.store, *motion.preparation, 2.0);
            if (const std::optional<ArtworkData> cover = playingCover(*fixture)) {
                // Combines shift, rotation and scale in one layer, so that a single picture shows
                // them applied together. The fixed time of 2.0 is half its duration of 4.
                ArtworkMotionLayer lifted;
                lifted.polygon = {{0.25, 0.3}, {0.75, 0.3}, {0.75, 0.7}, {0.25, 0.7}};
                lifted.translationX = 0.08;
                lifted.translationY = -0.06;
                lifted.rotation = 0.2;
                lifted.scale = 0.1;
                lifted.duration = 4;
                lifted.phase = 0.5;
                ArtworkMotionLayer struck;
                struck.polygon = {{0.05, 0.75}, {0.35, 0.75}, {0.2, 0.95}};
                struck.translationY = -0.08;
                struck.timing = ArtworkMotionTiming::impact;
                // As many flags as the triangle has sides; the list has to change along with the
                // polygon.
                struck.featherEdges = QList<bool> {false, true, true};
                struck.duration = 4;
                // An objects recipe fills the list of layers and leaves the third field empty. The
                // texture recipes in artworkMotionEffects do the reverse.
                const ArtworkMotionRecipe recipe {2, ArtworkMotionEffect::objects, {}, {{0.8, 0.05, 0.15, 0.1}},
                    QList<ArtworkMotionLayer> {lifted, struck}};
                const Result<void> saved = views.store->save({recipe, true, std::nullopt, 1}, cover->sha256());
                Q_UNUSED(saved);
            }
            return QVariantMap {{QStringLiteral("view"), QVariant::fromValue(&fixture->nowPlaying())}};
        }};
}

ViewEntry artworkMotionEffects(const char *name)
{
    return {QString::fromLatin1(name), QUrl(QStringLiteral("qrc:/velmo/tests/artworkmotion/MotionEffectsSample.qml")),
        false, {1180, 420}, [](ViewServices &services, QObject &owner) {
            // No main window is needed here, so the services belong directly to the owner.
            const MotionViews views = provideMotionViews(services.engine, services.artworkCache, owner, 1.5);
            QStringList keys;
            QStringList names;
            for (ArtworkMotionEffect effect : kArtworkMotionEffects) {
                if (effect == ArtworkMotionEffect::objects)
                    continue;
                // The cache returns the key it holds the cover under. Saving the recipe under that
                // key lets the sample find picture and motion together.
                const QString key = services.artworkCache.remember(ArtworkData(effectCover(effect)));
                const ArtworkMotionRecipe recipe {1, effect, {{0.05, 0.05, 0.9, 0.9}}, {{0.1, 0.1, 0.25, 0.1}}, {}};
                const Result<void> saved = views.store->save({recipe, true, std::nullopt, 1}, key);
                Q_UNUSED(saved);
                // Keys and names grow together, so the same index in both lists means the same
                // effect.
                keys.append(key);
                names.append(rawValue(effect));
            }
            return QVariantMap {{QStringLiteral("keys"), keys}, {QStringLiteral("names"), names}};
        }};
}

} // namespace velmo::test
