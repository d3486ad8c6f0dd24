/*
 * Builds a set of container factories in which fakes take the place of the parts that make sound,
 * look things up or do start-up work, so a test can check what was made and called, and in which
 * order. factories() starts from the standard set, replaces some entries and then wraps the
 * entries with record(), which notes a "make ..." line before the wrapped factory runs. The fakes
 * keep a reference to the one journal and the factories capture `this`, so a RecordingServices
 * object must stay where it is and outlive the container built from it.
 */
#pragma once

// The service container over recording fakes: every factory notes its
// service's name as it is made, and the fakes note what the container asks
// of them, all in one journal.
#include "platform/audio/offline_audio_output.h"
#include "platform/desktop/desktop_appearance.h"
#include "platform/dnssd/dns_service_publisher.h"
#include "platform/online_features.h"
#include "tests/playback/fake_playback_engine.h"
#include "velmo/ai/ai_config.h"
#include "velmo/ai/ai_service.h"
#include "velmo/ai/mix_intent_request_center.h"
#include "velmo/app/mac_app_services.h"
#include "velmo/applemusic/mac_apple_music_player.h"
#include "velmo/artists/artist_news_service.h"
#include "velmo/design/mac_theme.h"
#include "velmo/integration/widget_publisher.h"
#include "velmo/library/mac_library.h"
#include "velmo/library/music_library.h"
#include "velmo/online/artwork_service.h"
#include "velmo/online/last_fm_scrobbler.h"
#include "velmo/online/lyrics_service.h"
#include "velmo/online/mac_auto_enrich_service.h"
#include "velmo/online/online_endpoints.h"
#include "velmo/phonelink/discovery.h"
#include "velmo/phonelink/mac_remote_control_server.h"
#include "velmo/phonelink/mac_transfer_library_importer.h"
#include "velmo/phonelink/mac_transfer_receiver.h"
#include "velmo/phonelink/transfer_model.h"
#include "velmo/playback/desktop_player.h"
#include "velmo/playback/desktop_player_media_controls.h"
#include "velmo/playback/mac_playback_persistence.h"
#include "velmo/playback/mac_playback_preferences_store.h"
#include "velmo/radio/music_graph_service.h"
#include "velmo/radio/sonic_service.h"
#include "velmo/sources/loudness_service.h"
#include "velmo/sources/mac_watched_folders.h"
#include "velmo/sources/welcome_album.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QObject>
#include <QStringList>

#include <qcoro/qcorosignal.h>

namespace velmo::test {

struct Journal {
    QStringList entries;

    void note(const QString &entry) { entries << entry; }
    // Compares whole entries, so counting "make sonic" does not pick up "sonic.analyzeLibrary".
    qsizetype count(const QString &entry) const { return entries.count(entry); }
    // The entries that are among `wanted`, in journal order.
    QStringList only(const QStringList &wanted) const
    {
        // Filters without sorting or removing duplicates: entries a, b, a, c with `wanted` c, a
        // give a, a, c. The order of `wanted` has no effect, so compare the result with the
        // expected journal order.
        QStringList kept;
        for (const QString &entry : entries) {
            if (wanted.contains(entry))
                kept << entry;
        }
        return kept;
    }
};

// Lets a fake's pass wait until the test releases it.
class Gate : public QObject {
    Q_OBJECT
public:
    // Read only when a pass begins. open() does not change it, so later passes wait again unless
    // the test also sets it to false.
    bool closed = false;

    // A QCoro task runs at once up to its first real wait, so with the gate open this has finished
    // when the call returns. With it closed, the caller is held until the next `opened` signal.
    QCoro::Task<> pass()
    {
        if (closed)
            co_await qCoro(this, &Gate::opened);
    }
    // One emission lets through the passes waiting at that moment. It is not remembered: a pass
    // that begins afterwards with the gate closed needs another open().
    void open() { Q_EMIT opened(); }

Q_SIGNALS:
    void opened();
};

class FakeSonic : public SonicService {
public:
    explicit FakeSonic(Journal &journal) : m_journal(journal) { }

    bool isAvailable() const override { return true; }

    // The sonic factory sets its `closed` from holdSonicPasses before the container receives the
    // service, so even the very first pass can be held.
    Gate gate;
    // The tracks of each pass, in order.
    QList<QList<Track>> passes;

    void setShouldPauseAnalysis(std::function<bool()> predicate) override
    {
        m_journal.note(QStringLiteral("sonic.shouldPauseAnalysis"));
        // Kept rather than called, so a test can ask the container's own predicate for its answer.
        shouldPause = std::move(predicate);
    }
    // The pass is noted and its tracks are stored before the gate, so a test sees a held pass
    // while it is still waiting. The cancellation token is ignored: cancelling does not end a held
    // pass, opening the gate does.
    QCoro::Task<> analyzeLibrary(QList<Track> tracks, CancellationToken) override
    {
        m_journal.note(QStringLiteral("sonic.analyzeLibrary"));
        passes.append(tracks);
        QCoro::Task<> waiting = gate.pass();
        co_await waiting;
    }
    // Finishes at once and does not use the gate, so holding the sonic passes holds analyzeLibrary
    // only. The tracks are not kept.
    QCoro::Task<> backfillTempo(QList<Track>, CancellationToken) override
    {
        m_journal.note(QStringLiteral("sonic.backfillTempo"));
        co_return;
    }

    // Empty until setShouldPauseAnalysis() has run; calling an empty std::function throws
    // std::bad_function_call.
    std::function<bool()> shouldPause;

private:
    Journal &m_journal;
};

class FakeGraph : public MusicGraphService {
public:
    explicit FakeGraph(Journal &journal) : m_journal(journal) { }

    QList<Track> refreshedTracks;

    QCoro::Task<> refresh(QList<Track> tracks, bool enabled) override
    {
        // arg() writes a bool as a number, so the entry reads "graph.refresh enabled=1" or
        // "graph.refresh enabled=0", never "true" or "false". The other fakes' flags are written
        // the same way.
        m_journal.note(QStringLiteral("graph.refresh enabled=%1").arg(enabled));
        refreshedTracks = tracks;
        co_return;
    }

private:
    Journal &m_journal;
};

class FakeVideos : public MacArtistVideoService {
public:
    // Looks nothing up.
    class NoLookup final : public MacArtistVideoFetching {
    public:
        QCoro::Task<Answer> fetchVideo(QString, NetworkCall) override { co_return Answer {}; }
    };

    // The base class still needs a fetcher and a session; the fetcher it gets returns a default
    // Answer without touching the NetworkCall.
    FakeVideos(Options options, NetworkSession &session, Journal &journal)
        : MacArtistVideoService(std::move(options), std::make_unique<NoLookup>(), session), m_journal(journal)
    { }

    QStringList refreshedArtists;

    // Replaces the base refresh without calling it, so a refresh does no more than leave its
    // arguments here. Only the artists of the latest call are kept; the journal has a line for
    // every call.
    void refresh(const QStringList &artists, bool online) override
    {
        m_journal.note(QStringLiteral("videos.refresh online=%1").arg(online));
        refreshedArtists = artists;
    }

private:
    Journal &m_journal;
};

class FakeAutoEnrich : public MacAutoEnrichService {
public:
    FakeAutoEnrich(MacLibrary &library, OnlineFeatures &online, Journal &journal)
        : MacAutoEnrichService(library, online), m_journal(journal)
    {
        // The flag and its signal stay with the real base class, so this notes actual changes of
        // the flag, with the value read as the signal arrives.
        connect(this, &MacAutoEnrichService::rerunRequestedChanged, this,
            [this] { m_journal.note(QStringLiteral("autoEnrich.rerunRequested=%1").arg(rerunRequested())); });
    }
    // Neither this nor scheduleEnrichment() calls the base, so the request is noted and no
    // enrichment is started by it.
    void start() override { m_journal.note(QStringLiteral("autoEnrich.start")); }
    void scheduleEnrichment() override { m_journal.note(QStringLiteral("autoEnrich.scheduleEnrichment")); }

private:
    Journal &m_journal;
};

class FakeWidgets : public WidgetPublisher {
public:
    explicit FakeWidgets(Journal &journal) : m_journal(journal) { }

    void publishLibraryWidgets(const QList<MacAlbum> &albums) override
    {
        m_journal.note(QStringLiteral("widgets.library albums=%1").arg(albums.size()));
    }
    void publishNowPlayingWidget(const std::optional<MacTrack> &track, bool isPlaying) override
    {
        // Without a track the title is the word "none", as in "widgets.nowPlaying none playing=0".
        m_journal.note(QStringLiteral("widgets.nowPlaying %1 playing=%2")
                           .arg(track ? track->descriptor.title : QStringLiteral("none"))
                           .arg(isPlaying));
    }

private:
    Journal &m_journal;
};

// Copies its tracks into "Bundled Music/Welcome" under the library folder,
// or fails as told.
class FakeWelcomeAlbum : public WelcomeAlbum {
public:
    FakeWelcomeAlbum(QStringList tracks, bool copyFails, Journal &journal)
        : WelcomeAlbum(QString()), m_tracks(std::move(tracks)), m_copyFails(copyFails), m_journal(journal)
    { }

    QStringList bundledWelcomeTrackURLs() const override
    {
        m_journal.note(QStringLiteral("welcome.tracks"));
        return m_tracks;
    }
    // Returns the folder that holds the copies, or nothing when there are no tracks or copying is
    // told to fail; in both of those cases it returns before creating the folder. The second
    // argument is ignored. With the library at /tmp/m, a track /src/one.flac ends up at
    // /tmp/m/Bundled Music/Welcome/one.flac.
    std::optional<QString> seedWelcomeAlbum(
        const QStringList &trackURLs, const std::optional<QString> &, const QString &libraryDirectory) override
    {
        if (trackURLs.isEmpty() || m_copyFails)
            return std::nullopt;
        const QString folder = QDir(libraryDirectory).filePath(QStringLiteral("Bundled Music/Welcome"));
        QDir().mkpath(folder);
        for (const QString &track : trackURLs) {
            const QString target = QDir(folder).filePath(QFileInfo(track).fileName());
            // QFile::copy does not overwrite, so a file already there is left alone and counts as
            // done; without the check a second seeding would fail. A copy that fails midway leaves
            // the earlier files in place.
            if (!QFile::exists(target) && !QFile::copy(track, target))
                return std::nullopt;
        }
        return folder;
    }

private:
    QStringList m_tracks;
    bool m_copyFails;
    Journal &m_journal;
};

// Answers covers by album title, each lookup noted; a held lookup waits for
// the gate, and a lookup of `cancelAt` cancels `cancel` as it answers.
class ScriptedArtwork : public ArtworkService::Lookup {
public:
    explicit ScriptedArtwork(Journal &journal) : m_journal(journal) { }

    // Keyed by the album title alone: two artists with an album of the same title get the same
    // cover.
    QHash<QString, QByteArray> covers;
    Gate gate;
    QString cancelAt;
    CancellationSource cancel;

    struct Lookup {
        QString artist;
        QString album;
        std::optional<qint64> year;
        QStringList trackArtists;
    };
    QList<Lookup> lookups;

    // The lookup is noted and stored before the gate, so a test can wait for a held lookup to
    // appear and then release it. The token passed in is not looked at, so a cancelled lookup
    // still answers.
    QCoro::Task<std::optional<QByteArray>> bestArtwork(
        QString artist, QString album, std::optional<qint64> year, QStringList trackArtists, CancellationToken) override
    {
        m_journal.note(QStringLiteral("artwork.bestArtwork ") + album);
        lookups.append({artist, album, year, trackArtists});
        QCoro::Task<> waiting = gate.pass();
        co_await waiting;
        // Cancels after the gate and before the return, so the caller gets this album's answer
        // with the cancellation already in force.
        if (album == cancelAt)
            cancel.cancel();
        // contains() keeps a missing album apart from one whose cover is an empty byte array: the
        // first answers nothing, the second an optional holding empty bytes.
        co_return covers.contains(album) ? std::optional(covers.value(album)) : std::nullopt;
    }

private:
    Journal &m_journal;
};

// Returns a null publication, so no service is announced on the network.
class SilentPublisher : public DnsServicePublisher {
public:
    std::unique_ptr<DnsServicePublication> publish(const QString &, const QString &, quint16) override
    {
        return nullptr;
    }
};

// An engine that notes the equalizer the player hands it.
class JournalingEngine : public FakePlaybackEngine {
public:
    explicit JournalingEngine(Journal &journal) : m_journal(journal) { }
    // Hands the values on to the fake engine after noting the call, so whatever that engine does
    // with them still happens.
    void setEqualizer(const std::array<float, 10> &gains, bool enabled, float preamp) override
    {
        m_journal.note(QStringLiteral("engine.setEqualizer"));
        FakePlaybackEngine::setEqualizer(gains, enabled, preamp);
    }

private:
    Journal &m_journal;
};

// Factories for a container in the current (temporary) home: nothing plays
// sound, takes a bus name or a fixed port, and the services the start-up
// work calls are fakes reachable from here.
class RecordingServices {
public:
    Journal journal;
    // This pointer and the next three are borrowed from the container, which owns the fakes. Each
    // is null until its factory has run, is valid only as long as the container keeps the fake,
    // and moves to the newer fake if the factory runs again.
    FakeSonic *sonic = nullptr;
    FakeGraph *graph = nullptr;
    FakeVideos *videos = nullptr;
    // Stays null when withArtworkService is false.
    ScriptedArtwork *artwork = nullptr;
    QString deviceName = QStringLiteral("Studio Desk");
    // Tracks of the welcome album, and whether copying them fails.
    QStringList welcomeTracks;
    bool welcomeCopyFails = false;
    // Without it the container has no artwork service.
    bool withArtworkService = true;
    // The sonic passes wait for the test.
    bool holdSonicPasses = false;
    // Holds the artwork lookups until the test releases them.
    bool holdArtworkLookups = false;

    // The options above are read when a factory runs, not here, so they may be changed up to the
    // moment the container is built. Changing a hold option afterwards has no effect on a fake
    // already made; use its gate instead.
    MacAppServices::Factories factories()
    {
        MacAppServices::Factories f = MacAppServices::Factories::standard();
        // No online service has an address: nothing leaves the machine.
        f.endpoints = [] { return OnlineEndpoints({}); };
        f.audioOutput = [] { return std::make_unique<OfflineAudioOutput>(); };
        // The output is left unused, because the player gets a fake engine instead of one built on
        // it.
        f.player = [this](AudioOutput &, MacPlaybackPersistence &persistence, MacPlaybackPreferencesStore &store) {
            auto player
                = std::make_unique<DesktopPlayer>(std::make_unique<JournalingEngine>(journal), persistence, store);
            // Connected before the player is handed over, so that the services the container gives
            // it later are noted too.
            notePlayerChanges(*player);
            return player;
        };
        f.widgets = [this] { return std::make_unique<FakeWidgets>(journal); };
        f.mediaControls = [](DesktopPlayer &player, NowPlayingWidgetPublisher &widget) {
            // The home directory is looked up when the factory runs, so the temporary home must be
            // in place by then.
            return std::make_unique<DesktopPlayerMediaControls>(player, widget,
                QDir::home().filePath(QStringLiteral("now-playing")),
                MprisService::Names {QStringLiteral("velmo-test"), QStringLiteral("Velmo"), QString()});
        };
        f.deviceName = [this] { return deviceName; };
        f.servicePublisher = [] { return std::make_unique<SilentPublisher>(); };
        f.remote = [this](DesktopPlayer &player, QString name, DnsServicePublisher &publisher) {
            MacRemoteControlServer::Options options;
            // Port 0 asks the system for any free port, so tests running side by side do not
            // collide.
            options.port = 0;
            auto remote = std::make_unique<MacRemoteControlServer>(player, std::move(name), publisher, options);
            // Only switching on is noted; switching off leaves no entry. The lambda keeps a raw
            // pointer because the unique_ptr is moved to the caller, while the server itself stays
            // at the same address.
            QObject::connect(
                remote.get(), &MacRemoteControlServer::isEnabledChanged, remote.get(), [this, server = remote.get()] {
                    if (server->isEnabled())
                        journal.note(QStringLiteral("remote.start"));
                });
            return remote;
        };
        // The standard factory is moved into the lambda before the assignment replaces it, so the
        // real library is still made and only gains a listener.
        f.library = [this, make = std::move(f.library)] {
            std::unique_ptr<MacLibrary> library = make();
            QObject::connect(library.get(), &MacLibrary::onNewTracksAddedChanged, library.get(),
                [this] { journal.note(QStringLiteral("library.onNewTracksAdded")); });
            return library;
        };
        f.graph = [this](NetworkSession &, MusicBrainzRequestGate &, const OnlineEndpoints &) {
            auto made = std::make_unique<FakeGraph>(journal);
            // Taken before the return, which moves ownership to the container; the videos, sonic
            // and artwork factories do the same.
            graph = made.get();
            return made;
        };
        f.videos = [this](MacArtistVideoService::Options options, NetworkSession &session, const OnlineEndpoints &) {
            auto made = std::make_unique<FakeVideos>(std::move(options), session, journal);
            videos = made.get();
            return made;
        };
        f.sonic = [this](UserDefaults &) {
            auto made = std::make_unique<FakeSonic>(journal);
            made->gate.closed = holdSonicPasses;
            sonic = made.get();
            return made;
        };
        // A lambda without a declared return type needs the same type from every return, hence the
        // explicit unique_ptr to the base on both paths.
        f.artwork = [this](const ArtworkService::Client &) {
            if (!withArtworkService)
                return std::unique_ptr<ArtworkService::Lookup>();
            auto made = std::make_unique<ScriptedArtwork>(journal);
            made->gate.closed = holdArtworkLookups;
            artwork = made.get();
            return std::unique_ptr<ArtworkService::Lookup>(std::move(made));
        };
        f.autoEnrich = [this](MacLibrary &library, OnlineFeatures &online, ArtworkService::Lookup *, const AcoustID &,
                           PlayerClock &) { return std::make_unique<FakeAutoEnrich>(library, online, journal); };
        f.welcomeAlbum
            = [this] { return std::make_unique<FakeWelcomeAlbum>(welcomeTracks, welcomeCopyFails, journal); };

        // Wrapping comes after the replacements above; the other way round, an assignment would
        // throw away the wrapper and with it the "make" entry. Entries that were not replaced,
        // such as discovery or theme, are the standard ones with a note added.
        record(f.mixRequests, "make mixRequests");
        record(f.library, "make library");
        record(f.playbackPersistence, "make playbackPersistence");
        record(f.intelligenceLibrary, "make intelligenceLibrary");
        record(f.preferencesStore, "make preferencesStore");
        record(f.audioOutput, "make audioOutput");
        record(f.player, "make player");
        record(f.widgets, "make widgets");
        record(f.mediaControls, "make mediaControls");
        record(f.discovery, "make discovery");
        record(f.transfer, "make transfer");
        record(f.transferImporter, "make transferImporter");
        record(f.deviceName, "make deviceName");
        record(f.servicePublisher, "make servicePublisher");
        record(f.receiver, "make receiver");
        record(f.remote, "make remote");
        record(f.theme, "make theme");
        record(f.desktopAppearance, "make desktopAppearance");
        record(f.online, "make online");
        record(f.lyrics, "make lyrics");
        record(f.aiConfig, "make aiConfig");
        record(f.ai, "make ai");
        record(f.graph, "make graph");
        record(f.news, "make news");
        record(f.lastFM, "make lastFM");
        record(f.videos, "make videos");
        record(f.sonic, "make sonic");
        record(f.loudness, "make loudness");
        record(f.appleMusic, "make appleMusic");
        record(f.artwork, "make artwork");
        record(f.autoEnrich, "make autoEnrich");
        record(f.welcomeAlbum, "make welcomeAlbum");
        record(f.watchedFolders, "make watchedFolders");
        return f;
    }

private:
    // Swaps a factory for one that writes the note and then calls the original with the same
    // arguments. `name` is kept as a bare pointer, so it must be a string literal or live as long
    // as the factory.
    template<typename Factory> void record(Factory &factory, const char *name)
    {
        factory = [this, name, make = std::move(factory)](auto &&...arguments) {
            // Noted before the call, so "make player" stands ahead of anything noted while the
            // player is being built. A factory that runs twice leaves two entries.
            journal.note(QString::fromLatin1(name));
            return make(std::forward<decltype(arguments)>(arguments)...);
        };
    }

    // The player is both sender and context of these connections, so they end with it.
    void notePlayerChanges(DesktopPlayer &player)
    {
        // Takes any of the player's signals, whatever its member pointer type, and notes a fixed
        // text without the new value.
        const auto noteOn = [this, &player](auto signal, const char *entry) {
            QObject::connect(&player, signal, &player, [this, entry] { journal.note(QString::fromLatin1(entry)); });
        };
        noteOn(&DesktopPlayer::intelligenceLibraryChanged, "player.intelligenceLibrary");
        noteOn(&DesktopPlayer::lastFMChanged, "player.lastFM");
        noteOn(&DesktopPlayer::onlineChanged, "player.online");
        noteOn(&DesktopPlayer::sonicChanged, "player.sonic");
        noteOn(&DesktopPlayer::loudnessChanged, "player.loudness");
        noteOn(&DesktopPlayer::graphChanged, "player.graph");
        QObject::connect(&player, &DesktopPlayer::currentTrackChanged, &player, [this, &player] {
            // The title is read as the signal arrives; losing the current track gives
            // "player.currentTrack none".
            journal.note(QStringLiteral("player.currentTrack ")
                + (player.currentTrack() ? player.currentTrack()->descriptor.title : QStringLiteral("none")));
        });
    }
};

} // namespace velmo::test
