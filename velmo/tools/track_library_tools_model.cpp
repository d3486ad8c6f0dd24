/*
 * Takes a track's edits, lookups and file work from request to outcome, most of them ending in a
 * single message line. The text fields are drafts: save hands them to the library, and a change of
 * the track's stored override there replaces them. Slow work runs in static coroutines that get
 * what they need as arguments and reach the model through a QPointer, tested after the wait.
 * Identification, artwork search and lyrics set a busy flag and announce it before their coroutine
 * starts, and the coroutine clears it when the answer arrives.
 */
#include "velmo/tools/track_library_tools_model.h"

#include "platform/async.h"
#include "platform/bookmark.h"
#include "platform/file_panel_presenter.h"
#include "platform/network_session.h"
#include "platform/online_features.h"
#include "platform/regular_file.h"
#include "velmo/library/album_derivation.h"
#include "velmo/library/mac_library.h"
#include "velmo/library/tag_reader.h"
#include "velmo/library/track.h"
#include "velmo/online/artwork_service.h"
#include "velmo/online/lyrics_service.h"
#include "velmo/sources/acoustid.h"
#include "velmo/tools/image_file_panel.h"
#include "velmo/tools/mac_album_grouping_window_controller.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace velmo {

namespace {

QString effectiveAlbumArtist(const MacTrack &track)
{
    return track.effectiveDescriptor().albumArtist;
}

// Case is ignored, so "various artists" ticks the compilation box as well. Spaces around the name
// are not trimmed first.
bool isVariousArtists(const QString &albumArtist)
{
    return albumArtist.compare(TrackLibraryToolsModel::kVariousArtists, Qt::CaseInsensitive) == 0;
}

// Marks a request as asked for by the user. runSearch adds a tally to the call it gets from here.
NetworkCall userStarted()
{
    return NetworkCall {RequestOrigin::userStarted, {}};
}

} // namespace

TrackLibraryToolsModel::TrackLibraryToolsModel(MacTrack track, const ToolWindowServices &services, QObject *parent)
    : QObject(parent), m_track(std::move(track)), m_services(services)
{
    // Runs before any signal is connected, so the fields are filled without an announcement.
    setFieldsFrom(m_track);
    const VelmoTransferContract::TrackDescriptor shown = m_track.effectiveDescriptor();
    // Artist "A" with album "B" gives the query "A B". It is built once, from the copy the window
    // opened with, and later edits of the fields do not change it.
    m_artworkQuery = shown.artist + QLatin1Char(' ') + shown.album;
    // libraryChanged compares against this value. Left empty for a track that already has an
    // override, it would make the first unrelated library change look like a new edit and
    // overwrite what the user is typing.
    if (const std::optional<MacTrack> current = currentTrack())
        m_shownOverride = current->metadataOverride;
    if (m_services.library)
        connect(m_services.library, &MacLibrary::tracksChanged, this, &TrackLibraryToolsModel::libraryChanged);
    // identifyEnabled and searchEnabled depend on the switch but are bound to other signals than
    // onlineChanged, so all three are sent; otherwise their buttons would keep a stale state.
    if (m_services.online)
        connect(m_services.online, &OnlineFeatures::enabledChanged, this, [this] {
            Q_EMIT onlineChanged();
            Q_EMIT identifyChanged();
            Q_EMIT artworkChanged();
        });
}

TrackLibraryToolsModel::~TrackLibraryToolsModel() = default;

// Looked up anew on each call instead of being cached. The result is empty when there is no
// library or it gives no track for this ID.
std::optional<MacTrack> TrackLibraryToolsModel::currentTrack() const
{
    return m_services.library ? m_services.library->track(m_track.libraryID) : std::nullopt;
}

// Prefers the library's copy, so that work started now sees the latest edits, and falls back to
// the copy the window opened with, so callers need not handle a missing track.
MacTrack TrackLibraryToolsModel::actingTrack() const
{
    return currentTrack().value_or(m_track);
}

// Artwork actions take this key when they start and pass it to their coroutine. The picture then
// goes to the album the track belonged to at that moment, even if it is regrouped during the wait.
QString TrackLibraryToolsModel::albumKeyOfActingTrack() const
{
    return AlbumDerivation::albumKey(actingTrack());
}

// Built from the opening copy, which fits its constant property; headerTitle is the one that
// follows later edits.
QString TrackLibraryToolsModel::windowTitle() const
{
    return m_track.effectiveDescriptor().title + QStringLiteral(" \u2014 Library Info");
}

QString TrackLibraryToolsModel::headerTitle() const
{
    return actingTrack().effectiveDescriptor().title;
}

QString TrackLibraryToolsModel::headerArtist() const
{
    return actingTrack().effectiveDescriptor().artist;
}

QString TrackLibraryToolsModel::artworkKey() const
{
    if (!m_services.artworkKey)
        return {};
    // The library's artwork wins when it has some. A library copy without artwork falls back to
    // the picture the window opened with instead of showing none.
    const std::optional<MacTrack> current = currentTrack();
    return m_services.artworkKey(current && current->artworkData ? current->artworkData : m_track.artworkData);
}

QString TrackLibraryToolsModel::seed() const
{
    return AlbumDerivation::albumKey(m_track);
}

QString TrackLibraryToolsModel::monogramSource() const
{
    return m_track.effectiveDescriptor().album;
}

// Replaces the four texts and the compilation flag but leaves the choice to write to the file as
// the user set it. It emits nothing, so a caller with listeners must send fieldsChanged
// afterwards, once for all fields.
void TrackLibraryToolsModel::setFieldsFrom(const MacTrack &track)
{
    const VelmoTransferContract::TrackDescriptor shown = track.effectiveDescriptor();
    m_title = shown.title;
    m_artist = shown.artist;
    m_album = shown.album;
    m_albumArtist = effectiveAlbumArtist(track);
    m_compilationAlbum = isVariousArtists(m_albumArtist);
}

// Runs on each change of the library, including those of other tracks. The fields are reloaded
// only if this track's override differs from the last one seen: with a half-typed title and a
// change elsewhere, both overrides are equal and the typing stays.
void TrackLibraryToolsModel::libraryChanged()
{
    const std::optional<MacTrack> current = currentTrack();
    const std::optional<MacTrack::MetadataOverride> edit = current ? current->metadataOverride : std::nullopt;
    if (edit != m_shownOverride) {
        m_shownOverride = edit;
        reloadFields();
    }
    // Sent even when the override is the same, because the header and artwork read the library's
    // copy and can change without it.
    Q_EMIT trackChanged();
}

// Discards unsaved typing when the library has a copy of the track, and keeps the fields as they
// are when it has none.
void TrackLibraryToolsModel::reloadFields()
{
    const std::optional<MacTrack> current = currentTrack();
    if (!current)
        return;
    setFieldsFrom(*current);
    Q_EMIT fieldsChanged();
}

// An unchanged value returns early, which keeps a two-way binding from echoing back and forth. The
// body can return from the enclosing function, so it fits only a void setter whose parameter is
// called `value`.
#define VELMO_SETTER(name, member)                                                                                     \
    if (member == value)                                                                                               \
        return;                                                                                                        \
    member = value;                                                                                                    \
    Q_EMIT fieldsChanged();

void TrackLibraryToolsModel::setTitle(const QString &value)
{
    VELMO_SETTER(title, m_title)
}
void TrackLibraryToolsModel::setArtist(const QString &value)
{
    VELMO_SETTER(artist, m_artist)
}
void TrackLibraryToolsModel::setAlbum(const QString &value)
{
    VELMO_SETTER(album, m_album)
}
void TrackLibraryToolsModel::setAlbumArtist(const QString &value)
{
    VELMO_SETTER(albumArtist, m_albumArtist)
}
void TrackLibraryToolsModel::setCompilationAlbum(bool value)
{
    VELMO_SETTER(compilationAlbum, m_compilationAlbum)
}
void TrackLibraryToolsModel::setWriteToSource(bool value) {VELMO_SETTER(writeToSource, m_writeToSource)}

#undef VELMO_SETTER

QString TrackLibraryToolsModel::writeCaption() const
{
    return m_writeToSource
        ? QStringLiteral("This explicit save modifies source tags. Album grouping and all artwork remain Velmo-only.")
        : QStringLiteral(
            "The default is a non-destructive Velmo override keyed to this item's permanent library identity.");
}

// Text made only of spaces counts as empty. The album artist may stay blank for a compilation,
// since save puts kVariousArtists in its place.
bool TrackLibraryToolsModel::canSave() const
{
    if (m_title.trimmed().isEmpty() || m_artist.trimmed().isEmpty() || m_album.trimmed().isEmpty())
        return false;
    return m_compilationAlbum || !m_albumArtist.trimmed().isEmpty();
}

bool TrackLibraryToolsModel::showsRestore() const
{
    const std::optional<MacTrack> current = currentTrack();
    return current && current->metadataOverride.has_value();
}

bool TrackLibraryToolsModel::onlineEnabled() const
{
    return m_services.online && m_services.online->enabled();
}

// Each outcome is announced, also one that repeats the last.
void TrackLibraryToolsModel::setMessage(const QString &message)
{
    m_message = message;
    Q_EMIT messageChanged();
}

// Stores the fields in the library first and turns to the file only after that has succeeded and
// the user has asked for it. A refusal by the library therefore leaves the file untouched. With a
// file to write, the final message comes later, from writeTags.
void TrackLibraryToolsModel::save(const std::optional<QString> &recordingID)
{
    if (!m_services.library)
        return;
    const QString albumArtist = m_compilationAlbum ? kVariousArtists : m_albumArtist;
    // Trimmed copies for the file, taken before the library is called, so that a reload of the
    // fields during that call cannot alter what is written.
    const QString title = m_title.trimmed();
    const QString artist = m_artist.trimmed();
    if (!m_services.library->applyMetadataOverride(
            m_track.libraryID, m_title, m_artist, m_album, albumArtist, recordingID)) {
        setMessage(kNotSaved);
        return;
    }
    if (!m_writeToSource) {
        setMessage(kSaved);
        return;
    }
    // The file was asked for: a file that cannot be found was not written,
    // and saying only "Saved" would hide that.
    const Result<QString> path = Bookmark::resolve(m_track.bookmark);
    if (!path) {
        setMessage(kNotWritten);
        return;
    }
    // Must come before writeTags is called: a QCoro task starts running at once, and if it
    // finished without suspending, this line would replace its result.
    setMessage(kWriting);
    // Letting the task object go does not cancel it; QCoro runs a started coroutine to its end.
    QCoro::Task<> writing = writeTags(this, *path, title, artist);
    Q_UNUSED(writing);
}

QCoro::Task<> TrackLibraryToolsModel::writeTags(
    QPointer<TrackLibraryToolsModel> self, QString path, QString title, QString artist)
{
    // Access is held across the wait and released on the way out, even if the model has gone by
    // then. It is released only if it was granted, so the two calls stay paired.
    const bool access = Bookmark::startAccessing(path);
    QCoro::Task<bool> writing = TagReader::writeTitleAndArtist(title, artist, QUrl::fromLocalFile(path));
    const bool written = co_await writing;
    // The window may have closed during the write. The tags are then written all the same and only
    // the report is dropped.
    if (self) {
        self->setMessage(written ? kWritten : kNotWritten);
        // The library's line said the file was left alone; it was not.
        if (written && self->m_services.library)
            self->m_services.library->setStatus(QStringLiteral("Updated %1 in Velmo and in its file.").arg(title));
    }
    if (access)
        Bookmark::stopAccessing(path);
}

void TrackLibraryToolsModel::restoreSource()
{
    if (!m_services.library || !m_services.library->restoreSourceMetadata(m_track.libraryID))
        return;
    const std::optional<MacTrack> current = currentTrack();
    if (!current)
        return;
    // Set here directly, because libraryChanged reloads the fields only when the override differs
    // from the last one it saw.
    setFieldsFrom(*current);
    Q_EMIT fieldsChanged();
    setMessage(kRestored);
}

void TrackLibraryToolsModel::openAlbumGrouping()
{
    if (m_services.library)
        MacAlbumGroupingWindowController::show({actingTrack()}, *m_services.library);
}

// A score of 0.876 becomes 87.6 and then 88, and 0.125 becomes 12.5 and then 13. The result is not
// clamped to 100.
qint64 TrackLibraryToolsModel::percentage(double score)
{
    return std::llround(score * 100);
}

QString TrackLibraryToolsModel::suggestionHeadline() const
{
    if (!m_suggestion)
        return {};
    // Only "%1" is a placeholder; the sign after it stays as the percent sign, so a score of 0.92
    // ends in "92%".
    return QStringLiteral("AcoustID match \u00b7 %1%").arg(percentage(m_suggestion->score));
}

QString TrackLibraryToolsModel::suggestionLine() const
{
    return m_suggestion ? m_suggestion->title + QStringLiteral(" \u2014 ") + m_suggestion->artist : QString();
}

QString TrackLibraryToolsModel::suggestionAlbum() const
{
    return m_suggestion ? m_suggestion->album.value_or(QString()) : QString();
}

bool TrackLibraryToolsModel::identifyOffered() const
{
    return m_services.acoustID && m_services.acoustID->isConfigured();
}

void TrackLibraryToolsModel::identify()
{
    if (!identifyOffered())
        return;
    // The flag is set and the old suggestion dropped before the coroutine starts, since it may
    // finish at once and would then have its result undone. Dropping the suggestion also keeps an
    // earlier match from being applied while a new one is sought.
    m_identifying = true;
    m_suggestion.reset();
    Q_EMIT identifyChanged();
    setMessage({});
    QCoro::Task<> identifying = runIdentify(this, m_services.acoustID, Track::fromMacTrack(actingTrack()));
    Q_UNUSED(identifying);
}

QCoro::Task<> TrackLibraryToolsModel::runIdentify(
    QPointer<TrackLibraryToolsModel> self, const AcoustID *acoustID, Track track)
{
    QCoro::Task<IdentifyOutcome> asking = acoustID->identify(std::move(track), userStarted());
    const IdentifyOutcome outcome = co_await asking;
    if (!self)
        co_return;
    // A match only waits in m_suggestion until the user applies it; the other outcomes just leave
    // a message.
    switch (outcome.kind) {
    case IdentifyOutcome::Kind::match:
        self->m_suggestion = outcome.suggestion;
        break;
    case IdentifyOutcome::Kind::noMatch:
        self->setMessage(kNoMatch);
        break;
    case IdentifyOutcome::Kind::offline:
        self->setMessage(kUnreachable);
        break;
    case IdentifyOutcome::Kind::unreadable:
        self->setMessage(kUnreadable);
        break;
    }
    // Placed after the switch so that each outcome ends the busy state, with one signal for both
    // the flag and the suggestion.
    self->m_identifying = false;
    Q_EMIT self->identifyChanged();
}

void TrackLibraryToolsModel::applySuggestion()
{
    if (!m_suggestion)
        return;
    const MetadataSuggestion suggestion = *m_suggestion;
    // The members are set directly, not through the setters, so that fieldsChanged goes out once
    // for the whole suggestion.
    m_title = suggestion.title;
    m_artist = suggestion.artist;
    // A match without an album keeps the field: if it holds "Live", then "Live" is saved with the
    // new title and artist.
    if (suggestion.album && !suggestion.album->isEmpty())
        m_album = *suggestion.album;
    Q_EMIT fieldsChanged();
    // A full save, so the album artist, compilation and write-to-file choices apply here as well.
    save(suggestion.recordingID);
    m_suggestion.reset();
    Q_EMIT identifyChanged();
}

void TrackLibraryToolsModel::setArtworkQuery(const QString &value)
{
    if (m_artworkQuery == value)
        return;
    m_artworkQuery = value;
    Q_EMIT artworkChanged();
}

void TrackLibraryToolsModel::searchArtwork()
{
    if (!onlineEnabled() || !m_services.artworkClient)
        return;
    // Earlier results stay in the list until the new ones replace them.
    m_findingArtwork = true;
    Q_EMIT artworkChanged();
    QCoro::Task<> searching = runSearch(this, m_services.artworkClient, m_artworkQuery);
    Q_UNUSED(searching);
}

QCoro::Task<> TrackLibraryToolsModel::runSearch(
    QPointer<TrackLibraryToolsModel> self, const ArtworkService::Client *client, QString query)
{
    // Lives in the coroutine's frame, so it is still there while the search it started is awaited.
    const ArtworkService::Service service(*client);
    NetworkCall call = userStarted();
    // The tally is shared, so what is counted through a copy of the call can be read here after
    // the wait. It separates catalogues that could not be reached from a search that found
    // nothing.
    call.tally = std::make_shared<NetworkCallTally>();
    QCoro::Task<QList<ArtworkCandidate>> searching = service.search(query, kArtworkLimit, call);
    const QList<ArtworkCandidate> candidates = co_await searching;
    if (!self)
        co_return;
    self->m_artworkResults.setCandidates(candidates);
    self->m_findingArtwork = false;
    Q_EMIT self->artworkChanged();
    if (candidates.isEmpty())
        self->setMessage(call.tally->nobodyAnswered() ? kCataloguesUnreachable : kNoCandidates);
}

void TrackLibraryToolsModel::applyCandidate(int row)
{
    const QList<ArtworkCandidate> &candidates = m_artworkResults.candidates();
    // The row comes from the view, so one outside the list, such as -1, is ignored.
    if (row < 0 || row >= candidates.size() || !m_services.artworkClient)
        return;
    // The address and album key are handed over by value, because a new search may replace the
    // candidates while the download runs.
    QCoro::Task<> downloading = runDownload(
        this, m_services.artworkClient, m_services.library, candidates.at(row).fullURL, albumKeyOfActingTrack());
    Q_UNUSED(downloading);
}

QCoro::Task<> TrackLibraryToolsModel::runDownload(QPointer<TrackLibraryToolsModel> self,
    const ArtworkService::Client *client, QPointer<MacLibrary> library, QUrl address, QString albumKey)
{
    QCoro::Task<std::optional<QByteArray>> downloading = client->downloadImage(address, userStarted());
    const std::optional<QByteArray> image = co_await downloading;
    if (!image) {
        if (self)
            self->setMessage(kNotDownloaded);
        co_return;
    }
    // The picture is saved even when the window has closed. A library that has gone counts as not
    // saved.
    const bool saved = library && library->saveChosenArtwork(*image, albumKey);
    if (self)
        self->setMessage(saved ? kArtworkSaved : kArtworkNotSaved);
}

void TrackLibraryToolsModel::chooseArtworkFile()
{
    if (!m_services.panels)
        return;
    QCoro::Task<> choosing = runChooseFile(this, m_services.panels, m_services.library, albumKeyOfActingTrack());
    Q_UNUSED(choosing);
}

QCoro::Task<> TrackLibraryToolsModel::runChooseFile(
    QPointer<TrackLibraryToolsModel> self, FilePanelPresenter *panels, QPointer<MacLibrary> library, QString albumKey)
{
    QCoro::Task<std::optional<QStringList>> asking
        = panels->runOpenPanel(imageFilePanel(QStringLiteral("Choose Album Artwork")));
    const std::optional<QStringList> chosen = co_await asking;
    // A cancelled panel and an empty choice both end without a message.
    if (!chosen || chosen->isEmpty())
        co_return;
    // Off the main thread and only a regular file of a cover's size: a pipe
    // named like an image would hold the window, a huge file fill the memory.
    using Read = std::pair<ChosenFile, QByteArray>;
    // Only the path is captured, so the background work touches neither the model nor the library.
    QCoro::Task<Read> reading = runInBackground([path = chosen->first()]() -> Read {
        const QFileInfo info(path);
        // An oversized file is told apart here because an empty result from readRegularFile gives
        // no reason. Too large ends in a message, unread in silence; a file of exactly the limit
        // is still read.
        if (info.isFile() && info.size() > kMaxArtworkFileBytes)
            return {ChosenFile::tooLarge, {}};
        const std::optional<QByteArray> bytes = readRegularFile(QFile::encodeName(path), kMaxArtworkFileBytes);
        return bytes ? Read {ChosenFile::read, *bytes} : Read {ChosenFile::unread, {}};
    });
    const Read read = co_await reading;
    if (read.first == ChosenFile::unread)
        co_return;
    const bool saved = read.first == ChosenFile::read && library && library->saveChosenArtwork(read.second, albumKey);
    if (self)
        self->setMessage(saved ? kArtworkSaved : kUnusableCover);
}

// Empty for missing lyrics and for an instrumental alike; lyricsInstrumental tells them apart.
// Lines "a" and "b" are joined by one break, with none after the last.
QString TrackLibraryToolsModel::lyricsText() const
{
    if (!m_lyrics || m_lyrics->instrumental)
        return {};
    QStringList lines;
    for (const LyricLine &line : m_lyrics->lines)
        lines << line.text;
    return lines.join(QLatin1Char('\n'));
}

QString TrackLibraryToolsModel::lyricsSourceLine() const
{
    if (!m_lyrics)
        return {};
    return m_lyrics->synced ? m_lyrics->source + QStringLiteral(" \u00b7 synced") : m_lyrics->source;
}

// Starts with the online switch off as well: the switch is passed along, since embedded lyrics
// need no network.
void TrackLibraryToolsModel::loadLyrics()
{
    if (!m_services.lyrics)
        return;
    m_loadingLyrics = true;
    Q_EMIT lyricsChanged();
    QCoro::Task<> loading = runLyrics(this, m_services.lyrics, Track::fromMacTrack(actingTrack()), onlineEnabled());
    Q_UNUSED(loading);
}

QCoro::Task<> TrackLibraryToolsModel::runLyrics(
    QPointer<TrackLibraryToolsModel> self, LyricsService *lyrics, Track track, bool online)
{
    QCoro::Task<std::optional<Lyrics>> loading = lyrics->lyrics(std::move(track), online);
    const std::optional<Lyrics> found = co_await loading;
    if (!self)
        co_return;
    // Assigned even when nothing was found, so the text of an earlier load does not linger.
    self->m_lyrics = found;
    self->m_loadingLyrics = false;
    Q_EMIT self->lyricsChanged();
    if (!found)
        self->setMessage(self->onlineEnabled() ? kNoLyricsOnline : kNoLyricsOffline);
}

} // namespace velmo
