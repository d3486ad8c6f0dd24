/*
 * Feeds a radio screen from live services: four row models hold the cards and the running
 * station's tracks, and the getters read the coordinator, player and AI service at the moment they
 * are called. Service signals either emit changed(), so bindings read the getters again, or
 * rebuild the affected rows first. A clicked card comes back as a row index, looked up in the list
 * its rows were built from: a static table, m_artistNames or m_stationTracks. List and rows must
 * therefore change together and keep the same order. Starts go to the coordinator, row playback to
 * the player, and images reach the rows as keys from the artwork cache.
 */
#include "velmo/aihub/mac_ai_radio_view_model.h"

#include "velmo/aihub/ai_hub_common.h"
#include "velmo/aihub/mac_ai_gate_model.h"
#include "velmo/artworkmotion/station_cover_store.h"
#include "velmo/browse/mac_artwork_image_cache.h"
#include "velmo/design/view_rows_model.h"
#include "velmo/library/mac_library.h"
#include "velmo/library/music_library.h"
#include "velmo/playback/desktop_player.h"

#include <QFile>

#include <algorithm>

namespace velmo {

using Activity = MacRadioCoordinator::Activity;

namespace {

// The keys here have to match the field names given to m_stationRows in the constructor. Title and
// artist come from the effective descriptor, the length from the plain one.
QVariantMap trackRow(const MacTrack &track, int number, bool heard)
{
    const auto shown = track.effectiveDescriptor();
    return {{QStringLiteral("number"), number}, {QStringLiteral("libraryID"), track.libraryID},
        {QStringLiteral("title"), shown.title}, {QStringLiteral("artist"), shown.artist},
        {QStringLiteral("heard"), heard},
        {QStringLiteral("length"), MacAIRadioViewModel::lengthText(track.descriptor.durationSeconds)}};
}

} // namespace

// The field names listed for a model are the keys its rebuild function puts in the rows, so a new
// field needs both places edited. The models are children of this object, which is why the
// destructor has nothing to delete.
MacAIRadioViewModel::MacAIRadioViewModel(Services services, QObject *parent)
    : QObject(parent),
      m_services(services),
      m_themes(
          new ViewRowsModel({"title", "subtitle", "symbol", "stationKey", "coverContext", "artworkKey", "seed"}, this)),
      m_artists(new ViewRowsModel({"name", "title", "stationKey", "coverContext", "coverKey"}, this)),
      m_decades(new ViewRowsModel(
          {"label", "title", "stationKey", "coverContext", "accessibleName", "tint", "coverKey", "artworkKey"}, this)),
      m_stationRows(new ViewRowsModel({"number", "libraryID", "title", "artist", "heard", "length"}, this))
{
    MacRadioCoordinator &radio = m_services.radio;
    connect(&radio, &MacRadioCoordinator::activityChanged, this, &MacAIRadioViewModel::changed);
    connect(&radio, &MacRadioCoordinator::errorTextChanged, this, &MacAIRadioViewModel::changed);
    // Both session signals need the same two steps in this order: runningCountText() counts
    // m_stationTracks, so the tracks have to be fetched again before changed() makes bindings read
    // the count.
    for (auto signal : {&MacRadioCoordinator::recentSessionChanged, &MacRadioCoordinator::activeSessionChanged}) {
        connect(&radio, signal, this, [this] {
            rebuildStationRows();
            Q_EMIT changed();
        });
    }
    // The queue title is one half of the comparison in playsStation(), so a new title can switch
    // that property with no change in the coordinator.
    connect(&m_services.player, &DesktopPlayer::queueTitleChanged, this, &MacAIRadioViewModel::changed);
    connect(&m_services.ai, &AIService::phaseChanged, this, &MacAIRadioViewModel::changed);
    connect(&m_services.covers, &StationCoverStore::coversChanged, this, &MacAIRadioViewModel::coversChanged);
    // Connected straight to the rebuild, without a changed() after it: the artist rows reach the
    // view through their model, and rebuildArtists() emits the signal itself when its one property
    // flips.
    connect(&m_services.intelligenceLibrary, &MusicLibrary::albumsChanged, this, &MacAIRadioViewModel::rebuildArtists);
    // A library change can bring other album artwork to the theme cards and other data to the
    // station's tracks. Decade cards take nothing from this library, so they are left alone.
    connect(&m_services.library, &MacLibrary::tracksChanged, this, [this] {
        rebuildThemes();
        rebuildStationRows();
        Q_EMIT changed();
    });
    // The signals report later changes only, so the models are filled once here from what the
    // services already hold.
    rebuildThemes();
    rebuildArtists();
    rebuildDecades();
    rebuildStationRows();
}

MacAIRadioViewModel::~MacAIRadioViewModel() = default;

const QList<MacAIRadioViewModel::Theme> &MacAIRadioViewModel::themeTable()
{
    // Built on the first call and kept, so references to its entries stay valid. The order is the
    // order of the cards and the meaning of startTheme()'s row; the size also caps the artworks
    // rebuildThemes() collects.
    static const QList<Theme> table {
        {AIRadioTheme::sixDegrees, QStringLiteral("Six Degrees"),
            QStringLiteral("Trace genuine connections across artists and scenes"),
            QStringLiteral("point.3.connected.trianglepath.dotted")},
        {AIRadioTheme::pendulum, QStringLiteral("The Pendulum"),
            QStringLiteral("Alternate intensity with stripped-back breathers"), QStringLiteral("metronome.fill")},
        {AIRadioTheme::liveWire, QStringLiteral("Live Wire"),
            QStringLiteral("Only actual concert and live-session recordings"), QStringLiteral("waveform")},
        {AIRadioTheme::deepDive, QStringLiteral("Deep Dive Radio"),
            QStringLiteral("Move past singles into deeper album cuts"), QStringLiteral("water.waves")},
    };
    return table;
}

const QList<MacAIRadioViewModel::Decade> &MacAIRadioViewModel::decadeTable()
{
    const auto rgb = [](double red, double green, double blue) { return QColor::fromRgbF(red, green, blue); };
    // The year ranges adjoin without overlapping: 1969 ends the first, 1970 starts the second.
    // Colour channels are fractions from 0 to 1, as QColor::fromRgbF expects. The order is what
    // startDecade()'s row refers to.
    static const QList<Decade> table {
        {QStringLiteral("60s"), QStringLiteral("1960s"), 1960, 1969, rgb(1.00, 0.62, 0.42),
            QStringLiteral("ai-radio-60s")},
        {QStringLiteral("70s"), QStringLiteral("1970s"), 1970, 1979, rgb(1.00, 0.79, 0.47),
            QStringLiteral("ai-radio-70s")},
        {QStringLiteral("80s"), QStringLiteral("1980s"), 1980, 1989, rgb(1.00, 0.48, 0.85),
            QStringLiteral("ai-radio-80s")},
        {QStringLiteral("90s"), QStringLiteral("1990s"), 1990, 1999, rgb(0.49, 0.53, 1.00),
            QStringLiteral("ai-radio-90s")},
        {QStringLiteral("00s"), QStringLiteral("2000s"), 2000, 2009, rgb(0.33, 0.88, 0.76),
            QStringLiteral("ai-radio-00s")},
        {QStringLiteral("10s"), QStringLiteral("2010s"), 2010, 2019, rgb(0.51, 0.66, 0.88),
            QStringLiteral("ai-radio-10s")},
        {QStringLiteral("20s"), QStringLiteral("2020s"), 2020, 2029, rgb(0.56, 0.82, 0.42),
            QStringLiteral("ai-radio-20s")},
    };
    return table;
}

// The key is the source's own id, the same value recentStationKey() and runningStationKey() read
// from a session, so a card and a session of the same source look up the same cover.
MacAIRadioViewModel::Station MacAIRadioViewModel::themeStation(const Theme &theme)
{
    const MacRadioSource source = MacRadioSource::themed(theme.theme);
    return {source, source.id(), theme.title, theme.subtitle};
}

MacAIRadioViewModel::Station MacAIRadioViewModel::artistStation(const QString &name)
{
    const MacRadioSource source = MacRadioSource::artist(name);
    return {source, source.id(), name + QStringLiteral(" Radio"), QStringLiteral("Music inspired by ") + name};
}

// For the first table entry this gives the title "60s Radio", the cover context "Music from the
// 1960s" and a source spanning 1960 to 1969.
MacAIRadioViewModel::Station MacAIRadioViewModel::decadeStation(const Decade &decade)
{
    const MacRadioSource source = MacRadioSource::decade(decade.firstYear, decade.lastYear);
    return {source, source.id(), decade.label + QStringLiteral(" Radio"),
        QStringLiteral("Music from the ") + decade.longName};
}

QString MacAIRadioViewModel::decadeAccessibleName(const Decade &decade)
{
    return decadeStation(decade).title + QStringLiteral(", every track you own from the ") + decade.longName;
}

// The groups' order is kept, as the position of a name becomes the row that startArtist()
// receives.
QStringList MacAIRadioViewModel::artistNames(const QList<Album> &albums)
{
    QStringList names;
    for (const ArtistGroup &group : MusicLibrary::artistGroups(albums))
        names.append(group.name);
    return names;
}

std::optional<qsizetype> MacAIRadioViewModel::themeArtworkIndex(qsizetype position, qsizetype count)
{
    // Without artworks there is nothing to choose, and the modulo below would divide by zero. With
    // 3 artworks, positions 0, 1, 2 and 3 give 0, 1, 2 and 0.
    if (count <= 0)
        return std::nullopt;
    return position % count;
}

QString MacAIRadioViewModel::progressText(Activity activity, AIService::Phase phase)
{
    // The AI phase matters only while building: idle gives no text and a refill gives a fixed
    // line, both returning here. Building leaves the switch to reach the phase line below.
    switch (activity) {
    case Activity::idle:
        return {};
    case Activity::replenishing:
        return QStringLiteral("Finding what comes next\u2026");
    case Activity::building:
        break;
    }
    return aiPhaseLine(phase, QStringLiteral("Building your station\u2026"));
}

QString MacAIRadioViewModel::countText(qsizetype count)
{
    return QString::number(count) + QStringLiteral(" songs \u00b7 continues automatically near the end");
}

QString MacAIRadioViewModel::lengthText(qint64 seconds)
{
    return aiHubLengthText(seconds);
}

QString MacAIRadioViewModel::assetPath(const QString &artworkName)
{
    return aiHubAssetPath(artworkName);
}

// Building and replenishing both block a start. progressShown() is the exact opposite, so the
// start cards are enabled precisely when no progress is shown.
bool MacAIRadioViewModel::canStart() const
{
    return m_services.radio.activity() == Activity::idle;
}

bool MacAIRadioViewModel::progressShown() const
{
    return !canStart();
}

QString MacAIRadioViewModel::progressText() const
{
    return progressText(m_services.radio.activity(), m_services.ai.phase());
}

bool MacAIRadioViewModel::errorShown() const
{
    return m_services.radio.errorText().has_value();
}

// No error reads as an empty string; errorShown() is what tells whether there is one.
QString MacAIRadioViewModel::errorText() const
{
    return m_services.radio.errorText().value_or(QString());
}

bool MacAIRadioViewModel::continueShown() const
{
    return m_services.radio.recentSession() && m_services.radio.canResumeRecentSession();
}

QString MacAIRadioViewModel::recentTitle() const
{
    const auto &recent = m_services.radio.recentSession();
    return recent ? recent->title : QString();
}

QString MacAIRadioViewModel::recentVibe() const
{
    const auto &recent = m_services.radio.recentSession();
    return recent ? recent->vibe : QString();
}

QString MacAIRadioViewModel::recentStationKey() const
{
    const auto &recent = m_services.radio.recentSession();
    return recent ? recent->source.id() : QString();
}

// Without a recent session the station key is empty, and coverKey() answers that with an empty
// image key.
QString MacAIRadioViewModel::recentCoverKey() const
{
    return coverKey(recentStationKey());
}

bool MacAIRadioViewModel::runningShown() const
{
    return m_services.radio.activeSession().has_value();
}

QString MacAIRadioViewModel::runningTitle() const
{
    const auto &active = m_services.radio.activeSession();
    return active ? active->title : QString();
}

QString MacAIRadioViewModel::runningVibe() const
{
    const auto &active = m_services.radio.activeSession();
    return active ? active->vibe : QString();
}

// Counts the tracks behind the current rows, not a fresh list from the coordinator, so the number
// agrees with the rows as last rebuilt.
QString MacAIRadioViewModel::runningCountText() const
{
    return runningShown() ? countText(m_stationTracks.size()) : QString();
}

QString MacAIRadioViewModel::runningStationKey() const
{
    const auto &active = m_services.radio.activeSession();
    return active ? active->source.id() : QString();
}

QString MacAIRadioViewModel::runningCoverKey() const
{
    return coverKey(runningStationKey());
}

// The title is the link between queue and station: both must exist and be equal. playRow() passes
// the session's title to the player for this reason; another title there would make the running
// station read as not playing.
bool MacAIRadioViewModel::playsStation() const
{
    const auto &active = m_services.radio.activeSession();
    const auto &queueTitle = m_services.player.queueTitle();
    return active && queueTitle && *queueTitle == active->title;
}

void MacAIRadioViewModel::startTheme(int row)
{
    if (row >= 0 && row < themeTable().size())
        start(themeStation(themeTable()[row]));
}

// The row indexes the names stored by the last rebuildArtists(). With 3 artists, rows 0 to 2 start
// a station, while -1 and 3 do nothing.
void MacAIRadioViewModel::startArtist(int row)
{
    if (row >= 0 && row < m_artistNames.size())
        start(artistStation(m_artistNames[row]));
}

void MacAIRadioViewModel::startDecade(int row)
{
    if (row >= 0 && row < decadeTable().size())
        start(decadeStation(decadeTable()[row]));
}

// The three card actions meet here, so this one check covers them all. A click during a build or
// refill is dropped, not kept for later.
void MacAIRadioViewModel::start(const Station &station)
{
    if (!canStart())
        return;
    m_services.radio.start(station.source, station.title);
}

void MacAIRadioViewModel::resume()
{
    m_services.radio.resumeRecentSession();
}

void MacAIRadioViewModel::cancel()
{
    m_services.radio.cancelRequest(false);
}

void MacAIRadioViewModel::playRow(int row)
{
    const auto &active = m_services.radio.activeSession();
    // The session is needed for its title further down, and the row must lie within the tracks the
    // rows were built from.
    if (!active || row < 0 || row >= m_stationTracks.size())
        return;
    const MacTrack &track = m_stationTracks[row];
    DesktopPlayer &player = m_services.player;
    const QList<MacTrack> queue = player.queue();
    // Tracks are matched by library ID, so a queue entry counts as the same track even if its
    // other data differs.
    const bool queued = std::any_of(
        queue.begin(), queue.end(), [&track](const MacTrack &entry) { return entry.libraryID == track.libraryID; });
    // A track outside the queue would play alone and then stop: the station
    // plays from it instead.
    if (queued)
        player.loadTrack(track, queue, true, 0);
    else
        player.play(track, m_stationTracks, active->title);
}

// Looks the cover up by station key, then checks that its bytes read as an image before handing
// them to the artwork cache. An empty result covers no key, no cover, empty bytes and unreadable
// bytes alike, so callers can test for emptiness and use their fallback.
QString MacAIRadioViewModel::coverKey(const QString &stationKey) const
{
    if (stationKey.isEmpty())
        return {};
    const auto &covers = m_services.covers.covers();
    const auto found = covers.constFind(stationKey);
    if (found == covers.constEnd() || found->isEmpty())
        return {};
    const ArtworkData artwork(*found);
    const QString digest = artwork.sha256();
    // The verdict is stored by digest, not by station key: a replaced cover has a new digest and
    // is checked afresh, while unchanged bytes are not checked again on every rebuild. This is why
    // m_readable is mutable in a const method.
    auto readable = m_readable.constFind(digest);
    if (readable == m_readable.constEnd())
        readable = m_readable.insert(digest, readsAsImage(*found));
    return *readable ? m_services.artworkCache.remember(artwork) : QString();
}

// Reads a picture once per name and remembers its key. A file that can't be opened or is empty is
// remembered too, as an empty key, so later rebuilds don't try it again.
QString MacAIRadioViewModel::assetKey(const QString &artworkName)
{
    auto known = m_assetKeys.constFind(artworkName);
    if (known == m_assetKeys.constEnd()) {
        QFile file(assetPath(artworkName));
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        known = m_assetKeys.insert(
            artworkName, bytes.isEmpty() ? QString() : m_services.artworkCache.remember(ArtworkData(bytes)));
    }
    return *known;
}

void MacAIRadioViewModel::rebuildThemes()
{
    // Card i shows artwork i mod n: past one artwork per card, more albums
    // change nothing.
    QList<ArtworkData> artworks;
    for (const MacAlbum &album : m_services.library.albums()) {
        if (artworks.size() == themeTable().size())
            break;
        // Albums without artwork are skipped, so the indexes below count artworks, not albums.
        if (std::optional<ArtworkData> artwork = album.artworkData())
            artworks.append(*artwork);
    }
    QList<QVariantMap> rows;
    for (qsizetype i = 0; i < themeTable().size(); ++i) {
        const Theme &theme = themeTable()[i];
        const Station station = themeStation(theme);
        QString artworkKey = coverKey(station.key);
        const std::optional<qsizetype> fallback = themeArtworkIndex(i, artworks.size());
        // A station's own cover wins over album artwork. With two artworks and no covers, cards 0
        // to 3 show 0, 1, 0 and 1; with neither, the key stays empty.
        if (artworkKey.isEmpty() && fallback)
            artworkKey = m_services.artworkCache.remember(artworks[*fallback]);
        rows.append({{QStringLiteral("title"), theme.title}, {QStringLiteral("subtitle"), theme.subtitle},
            {QStringLiteral("symbol"), theme.symbol}, {QStringLiteral("stationKey"), station.key},
            {QStringLiteral("coverContext"), station.coverContext}, {QStringLiteral("artworkKey"), artworkKey},
            {QStringLiteral("seed"), theme.title}});
    }
    m_themes->setRows(rows);
}

void MacAIRadioViewModel::rebuildArtists()
{
    // Replaced together with the rows below, since startArtist() uses a row number of that model
    // as an index into this list.
    m_artistNames = artistNames(m_services.intelligenceLibrary.albums());
    QList<QVariantMap> rows;
    rows.reserve(m_artistNames.size());
    bool anyCover = false;
    for (const QString &name : std::as_const(m_artistNames)) {
        const Station station = artistStation(name);
        const QString cover = coverKey(station.key);
        anyCover = anyCover || !cover.isEmpty();
        rows.append({{QStringLiteral("name"), name}, {QStringLiteral("title"), station.title},
            {QStringLiteral("stationKey"), station.key}, {QStringLiteral("coverContext"), station.coverContext},
            {QStringLiteral("coverKey"), cover}});
    }
    m_artists->setRows(rows);
    // This runs on every album and cover change, so changed() is emitted only when the first cover
    // appears or the last one goes.
    if (anyCover != m_artistCoversShown) {
        m_artistCoversShown = anyCover;
        Q_EMIT changed();
    }
}

void MacAIRadioViewModel::rebuildDecades()
{
    QList<QVariantMap> rows;
    for (const Decade &decade : decadeTable()) {
        const Station station = decadeStation(decade);
        const QString cover = coverKey(station.key);
        rows.append({{QStringLiteral("label"), decade.label}, {QStringLiteral("title"), station.title},
            {QStringLiteral("stationKey"), station.key}, {QStringLiteral("coverContext"), station.coverContext},
            {QStringLiteral("accessibleName"), decadeAccessibleName(decade)}, {QStringLiteral("tint"), decade.tint},
            {QStringLiteral("coverKey"), cover},
            {QStringLiteral("artworkKey"), cover.isEmpty() ? assetKey(decade.artworkName) : cover}});
    }
    m_decades->setRows(rows);
}

void MacAIRadioViewModel::rebuildStationRows()
{
    // Kept as a member because playRow() and runningCountText() must refer to the same tracks as
    // the rows on show.
    m_stationTracks = m_services.radio.stationTracks();
    const auto &active = m_services.radio.activeSession();
    QList<QVariantMap> rows;
    rows.reserve(m_stationTracks.size());
    for (qsizetype i = 0; i < m_stationTracks.size(); ++i) {
        const MacTrack &track = m_stationTracks[i];
        // Numbers shown start at 1, so index 0 becomes 1. Without an active session no track
        // counts as heard.
        rows.append(trackRow(track, int(i + 1), active && active->heardTrackIDs.contains(track.libraryID)));
    }
    m_stationRows->setRows(rows);
}

// The changed cover may belong to a theme, an artist or a decade, so all three card models are
// rebuilt. Station rows carry no cover. The closing changed() is for the recent and running cover
// keys, which are looked up when read.
void MacAIRadioViewModel::coversChanged()
{
    rebuildThemes();
    rebuildArtists();
    rebuildDecades();
    Q_EMIT changed();
}

} // namespace velmo
