/*
 * Fills a library and a listening history from a small song table and opens the analytics page's
 * model over them at a fixed instant. The entry's callback makes the tracks and events, sorts the
 * events by time, sets the library's tracks and then creates an AnalyticsWorld under the view's
 * owner. The world writes the events to the settings before its persistence and player are built,
 * so that order has to be kept.
 */
#include "tests/support/analytics_views.h"

#include "platform/audio/offline_audio_output.h"
#include "tests/support/manual_player_clock.h"
#include "velmo/hub/mac_analytics_view_model.h"
#include "velmo/library/mac_library.h"
#include "velmo/playback/audio_engine.h"
#include "velmo/playback/desktop_player.h"
#include "velmo/playback/mac_playback_persistence.h"
#include "velmo/playback/mac_playback_preferences_store.h"

#include <QUuid>

namespace velmo::test {

// Construction follows declaration order: output and clock come before the player that uses them,
// and the player before the model. The model gets the clock as a raw pointer, which the shared_ptr
// declared above it keeps valid until the model is gone.
struct AnalyticsWorld::Services {
    Services(MacLibrary &library, UserDefaults &defaults, const QList<MacListeningEvent> &events, Date now)
        : persistence(stored(defaults, events)),
          preferences(defaults),
          clock(std::make_shared<ManualPlayerClock>(now)),
          player(
              std::make_unique<AudioEngine>(output), persistence, preferences, DesktopPlayer::defaultShuffle(), clock),
          model({&library, &player, &defaults, clock.get(), kZone})
    { }

    // The listens in the store before the player reads it.
    static UserDefaults &stored(UserDefaults &defaults, const QList<MacListeningEvent> &events)
    {
        // Runs while the first member's argument is being worked out, through a temporary
        // persistence over the same settings. Returning the settings lets the write sit inside the
        // initialiser list, ahead of all the members.
        MacPlaybackPersistence(defaults).saveListening({}, {}, events);
        return defaults;
    }

    MacPlaybackPersistence persistence;
    MacPlaybackPreferencesStore preferences;
    OfflineAudioOutput output;
    std::shared_ptr<ManualPlayerClock> clock;
    DesktopPlayer player;
    MacAnalyticsViewModel model;
};

AnalyticsWorld::AnalyticsWorld(
    MacLibrary &library, UserDefaults &defaults, const QList<MacListeningEvent> &events, Date now, QObject *parent)
    : QObject(parent), m_services(std::make_unique<Services>(library, defaults, events, now))
{ }

AnalyticsWorld::~AnalyticsWorld() = default;

MacAnalyticsViewModel &AnalyticsWorld::model()
{
    return m_services->model;
}

// The time is read as Berlin wall-clock time whatever the machine's zone. That matches the kZone
// given to the model, so a listen at 08:00 on day 2 is counted on day 2.
Date AnalyticsWorld::december(int day, int hour, int minute)
{
    return Date::fromDateTime(QDateTime(QDate(2026, 12, day), QTime(hour, minute), kZone));
}

namespace {

struct Song {
    const char *title;
    const char *artist;
    const char *album;
    // Listens in the fortnight, spread over its days.
    int listens;
};

// The counts add up to 62 listens. The last two songs have none, so the library also holds tracks
// without any history.
constexpr Song kSongs[] = {
    {"Harbour Lights", "Ava Lune", "Shore", 14},
    {"Paper Moons", "The Night Owls", "Blue Hour", 11},
    {"Slow Tide", "Ava Lune", "Shore", 9},
    {"Cinder & Smoke", "Marlow Vance", "Embers", 7},
    {"Northbound", "Kite Theory", "Altitudes", 6},
    {"Glass Orchard", "The Night Owls", "Blue Hour", 5},
    {"Quiet Engines", "Sol Arden", "Machines at Rest", 4},
    {"Lantern Song", "Ines Calder", "Fieldnotes", 3},
    {"Afterglow Avenue", "Marlow Vance", "Embers", 2},
    {"Small Hours", "Juniper Lane", "Small Hours", 1},
    {"Winter Atlas", "Kite Theory", "Altitudes", 0},
    {"Unwritten", "Sol Arden", "Machines at Rest", 0},
};

} // namespace

ViewEntry analytics(const char *name, bool empty)
{
    return {QString::fromLatin1(name), QUrl(QStringLiteral("qrc:/qt/qml/Velmo/Hub/MacAnalyticsView.qml")), false,
        {1180, 1000}, [empty](ViewServices &services, QObject &owner) {
            QList<MacTrack> tracks;
            QList<MacListeningEvent> events;
            if (!empty) {
                int n = 0;
                for (const Song &song : kSongs) {
                    MacTrack track;
                    track.libraryID = QStringLiteral("song-%1").arg(n);
                    track.descriptor.title = QString::fromUtf8(song.title);
                    track.descriptor.artist = QString::fromUtf8(song.artist);
                    track.descriptor.album = QString::fromUtf8(song.album);
                    // Durations differ by row, from 200 s for the first song to 277 s for the
                    // twelfth.
                    track.descriptor.durationSeconds = 200 + 7 * n;
                    // Songs are added a day apart, from 1 November at 09:00 for row 0 to 12
                    // November for row 11, well before the first listen on 2 December.
                    track.dateAdded = AnalyticsWorld::december(1, 9).addingSeconds(-86400.0 * (30 - n));
                    tracks.append(track);
                    for (int listen = 0; listen < song.listens; ++listen) {
                        MacListeningEvent event;
                        event.id = QUuid::createUuid();
                        event.trackID = track.libraryID;
                        event.title = track.descriptor.title;
                        event.artist = track.descriptor.artist;
                        event.albumTitle = track.descriptor.album;
                        event.durationSeconds = track.descriptor.durationSeconds;
                        // Days 2 to 15, busier towards the weekend.
                        const int day = 2 + (listen * 5 + n * 3) % 14;
                        // For n = 1 and listen = 2 the day is 2 + (10 + 3) % 14 = 15 and the hour
                        // 8 + 3 = 11. The step of 5 shares no factor with 14, so a song with up to
                        // 14 listens has at most one a day. Hours run from 8 to 19, before the
                        // 21:00 of day 15 at which the clock stands.
                        event.playedAt = AnalyticsWorld::december(day, 8 + (listen + n) % 12);
                        events.append(event);
                    }
                    ++n;
                }
                // The events were made song by song, so their times jump back at a new song;
                // sorting puts the whole history in order of play.
                std::sort(events.begin(), events.end(),
                    [](const MacListeningEvent &a, const MacListeningEvent &b) { return a.playedAt < b.playedAt; });
            }
            // Done before the world is made, so that its model is constructed over the finished
            // library. The empty entry sets an empty list here.
            services.library.setTracks(tracks);
            auto *world = new AnalyticsWorld(
                services.library, services.defaults, events, AnalyticsWorld::december(15, 21), &owner);
            // The model belongs to the world and the world to `owner`, so the pointer stays valid
            // until `owner` deletes its children.
            return QVariantMap {{QStringLiteral("model"), QVariant::fromValue(&world->model())}};
        }};
}

} // namespace velmo::test
