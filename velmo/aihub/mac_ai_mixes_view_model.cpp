/*
 * Runs AI mix requests one at a time and turns their outcomes into the properties and rows a QML
 * screen shows. createMix, refine and refresh test m_working, set it, and hand start a request and
 * a finish step. run awaits the reply, applies the finish step only if the model still lives and
 * the token is not cancelled, then frees the slot, recomputes the artwork keys and emits changed.
 * Saving stores the shown mix in the library and remembers its playlist id, so later cover edits
 * reach the stored playlist too. Library signals rebuild the saved cards and artwork keys.
 */
#include "velmo/aihub/mac_ai_mixes_view_model.h"

#include "velmo/aihub/ai_hub_common.h"
#include "velmo/aihub/ai_hub_play.h"
#include "velmo/artworkmotion/generated_cover_sheet.h"
#include "velmo/browse/artwork_blur.h"
#include "velmo/browse/artwork_image_provider.h"
#include "velmo/browse/mac_artwork_image_cache.h"
#include "velmo/library/music_library.h"

#include <algorithm>

namespace velmo {

MacAIMixesViewModel::Operations MacAIMixesViewModel::Operations::of(AIService &ai)
{
    // The closures copy this pointer and are kept in m_operations, so the AIService has to outlive
    // the model and any copy of the closures held by a request.
    AIService *service = &ai;
    return {
        [service](QString prompt, qint64 count, MixAdventure adventure, CancellationToken cancel) {
            return service->curateMix(std::move(prompt), count, adventure, std::move(cancel));
        },
        [service](Curation curation, MixRefinement refinement, CancellationToken cancel) {
            return service->refineMix(std::move(curation), std::move(refinement), std::move(cancel));
        },
        [service](Playlist playlist, CancellationToken cancel) {
            return service->regenerateMix(std::move(playlist), std::move(cancel));
        },
    };
}

MacAIMixesViewModel::MacAIMixesViewModel(Services services, std::optional<Curation> curation, QObject *parent)
    : QObject(parent),
      m_services(services),
      m_operations(services.operations.value_or(Operations::of(services.ai))),
      m_isIntentResult(curation.has_value()),
      m_curation(std::move(curation)),
      m_suggestions(new ViewRowsModel({"title", "prompt", "subtitle", "symbol", "artwork"}, this)),
      m_rows(new ViewRowsModel({"number", "title", "artist", "reason", "length", "divider", "lessTitle"}, this)),
      m_savedMixes(new ViewRowsModel({"id", "name", "subtitle", "artworkKey", "hasArtwork"}, this)),
      m_coverSheet(new GeneratedCoverSheet(services.coverGenerator, services.clock, this)),
      m_savedCoverSheet(new GeneratedCoverSheet(services.coverGenerator, services.clock, this))
{
    // The sheet keeps this callback, so it holds a QPointer: once the model is gone, a late save
    // skips setCustomArtwork instead of calling into a dead object.
    m_coverSheet->setSave([self = QPointer(this)](const QByteArray &jpeg) -> Result<void> {
        if (self)
            self->setCustomArtwork(jpeg);
        return {};
    });
    // progressText reads the service's phase live but notifies through changed, so a phase move
    // must be passed on for the line to update. Outside this screen's own operation no progress
    // needs redrawing, and the signal is dropped.
    connect(&m_services.ai, &AIService::phaseChanged, this, [this] {
        if (m_working)
            Q_EMIT changed();
    });
    connect(&m_services.intelligenceLibrary, &MusicLibrary::playlistsChanged, this,
        &MacAIMixesViewModel::rebuildSavedMixes);
    // The cover and backdrop can come from library tracks, so their cached keys go stale when the
    // tracks change. The keys are recomputed before changed is emitted, because the getters only
    // return what is cached.
    connect(&m_services.intelligenceLibrary, &MusicLibrary::tracksChanged, this, [this] {
        refreshArtwork();
        Q_EMIT changed();
    });

    QList<QVariantMap> suggestionRows;
    for (const AIService::MixSuggestion &suggestion : suggestionTable()) {
        // "qrc" is joined to the path with nothing between, so the path itself must begin with the
        // colon for the result to be a qrc URL.
        suggestionRows.append(
            {{QStringLiteral("title"), suggestion.title}, {QStringLiteral("prompt"), suggestion.prompt},
                {QStringLiteral("subtitle"), suggestion.subtitle}, {QStringLiteral("symbol"), suggestion.symbol},
                {QStringLiteral("artwork"),
                    QStringLiteral("qrc") + assetPath(suggestion.artworkAssetName.value_or(QString()))}});
    }
    m_suggestions->setRows(suggestionRows);
    // The curation is passed as a copy, since showCuration takes it by value and assigns it back
    // to m_curation. It emits no signal and leaves the artwork alone, which is why refreshArtwork
    // follows.
    if (m_curation)
        showCuration(*m_curation);
    refreshArtwork();
    // The signals connected above report only later changes, so the cards need this first fill.
    rebuildSavedMixes();
}

// Cancelling here tells a request still in flight to stop. Its coroutine may yet resume, but finds
// its QPointer null and returns without touching the model.
MacAIMixesViewModel::~MacAIMixesViewModel()
{
    disappear();
}

// Row order matters: the suggestion rows are built from this list in order, and useSuggestion uses
// the row number as an index into it.
const QList<AIService::MixSuggestion> &MacAIMixesViewModel::suggestionTable()
{
    static const QList<AIService::MixSuggestion> table {
        {QStringLiteral("Acoustic Retreat"), QStringLiteral("Acoustic, unplugged, and stripped-back performances"),
            QStringLiteral("Unplugged and stripped-back performances"), QStringLiteral("guitars"),
            QStringLiteral("ai-mix-acoustic")},
        {QStringLiteral("Live"), QStringLiteral("Live recordings and concert performances"),
            QStringLiteral("Concert recordings and live sessions"), QStringLiteral("waveform"),
            QStringLiteral("ai-mix-live")},
        {QStringLiteral("Below the Singles"), QStringLiteral("Deep album cuts and overlooked tracks"),
            QStringLiteral("Further into the records you own"), QStringLiteral("square.stack.3d.up"),
            QStringLiteral("ai-mix-below-singles")},
        {QStringLiteral("Discovery Mode"), QStringLiteral("Surprise me with overlooked connections"),
            QStringLiteral("Unexpected connections across your collection"), QStringLiteral("sparkles"),
            QStringLiteral("ai-mix-discovery")},
        {QStringLiteral("Slow Burn"), QStringLiteral("A patient low-key mix that builds gently"),
            QStringLiteral("Measured pacing with a gradual lift"), QStringLiteral("flame"),
            QStringLiteral("ai-mix-slow-burn")},
        {QStringLiteral("High Voltage"), QStringLiteral("High voltage, high volume"),
            QStringLiteral("Fast, loud and high-energy"), QStringLiteral("bolt.fill"),
            QStringLiteral("ai-mix-high-voltage")},
    };
    return table;
}

QString MacAIMixesViewModel::progressText(AIService::Phase phase)
{
    return aiPhaseLine(phase, QStringLiteral("Working with Google Gemini\u2026"));
}

QString MacAIMixesViewModel::caption(qsizetype count)
{
    return QStringLiteral("AI MIX \u00b7 %1 SONGS").arg(count);
}

QString MacAIMixesViewModel::lengthText(qint64 seconds)
{
    return aiHubLengthText(seconds);
}

// Takes five off but never goes below 5: 20 gives 15, 8 gives 5, and 3 also gives 5, which is more
// than it started with. canShorten exists to catch that last case.
qint64 MacAIMixesViewModel::shorterTarget(qsizetype count)
{
    return std::max<qint64>(count - 5, 5);
}

// Adds five, capped at kMaximumCount: 20 gives 25, 47 gives 50.
qint64 MacAIMixesViewModel::longerTarget(qsizetype count)
{
    return std::min<qint64>(count + 5, kMaximumCount);
}

// With 6 tracks the target is 5, so shortening is possible; with 5 the target is again 5, and with
// 3 it is 5, so both are refused.
bool MacAIMixesViewModel::canShorten(qsizetype count)
{
    return shorterTarget(count) < count;
}

QString MacAIMixesViewModel::assetPath(const QString &artworkName)
{
    return aiHubAssetPath(artworkName);
}

// Unchanged text emits nothing, so a bound field that writes back the value it was just given does
// not set off another round of updates.
void MacAIMixesViewModel::setPrompt(const QString &prompt)
{
    if (prompt == m_prompt)
        return;
    m_prompt = prompt;
    Q_EMIT changed();
}

// The index is the enum's numeric value, so adventureTitles has to list its titles in the enum's
// order. An index outside the enum is ignored rather than clamped.
void MacAIMixesViewModel::setAdventureIndex(int index)
{
    if (index < 0 || index > int(MixAdventure::adventurous) || index == adventureIndex())
        return;
    m_adventure = MixAdventure(index);
    Q_EMIT changed();
}

QStringList MacAIMixesViewModel::adventureTitles() const
{
    return {QStringLiteral("Familiar"), QStringLiteral("Balanced"), QStringLiteral("Adventurous")};
}

void MacAIMixesViewModel::setTargetCount(int count)
{
    // Clamps first, then rounds down to a step counted from the minimum; the integer division
    // drops the remainder. 23 becomes 10 + 13 / 5 * 5 = 20, 29 becomes 25, 7 becomes 10 and 58
    // becomes 50.
    const int stepped
        = kMinimumCount + (std::clamp(count, kMinimumCount, kMaximumCount) - kMinimumCount) / kCountStep * kCountStep;
    if (stepped == m_targetCount)
        return;
    m_targetCount = stepped;
    Q_EMIT changed();
}

QString MacAIMixesViewModel::countText() const
{
    return QString::number(m_targetCount) + QStringLiteral(" songs");
}

// Mirrors the guards in createMix, so the button is enabled exactly when a press would start
// something. A prompt of spaces counts as empty.
bool MacAIMixesViewModel::canCreate() const
{
    return !m_working && !m_prompt.trimmed().isEmpty();
}

QString MacAIMixesViewModel::progressText() const
{
    return progressText(m_services.ai.phase());
}

// Counts the tracks the curation really holds, not the target count the user asked for.
QString MacAIMixesViewModel::caption() const
{
    return m_curation ? caption(m_curation->tracks.size()) : QString();
}

QString MacAIMixesViewModel::resultTitle() const
{
    return m_curation ? m_curation->title : QString();
}

QString MacAIMixesViewModel::resultVibe() const
{
    return m_curation ? m_curation->vibe : QString();
}

QString MacAIMixesViewModel::sharedDataSummary() const
{
    return m_curation ? m_curation->sharedDataSummary : QString();
}

// Missing and zero-length bytes both give an empty key, so nothing is put in the cache for them.
QString MacAIMixesViewModel::imageKey(const std::optional<QByteArray> &bytes) const
{
    if (!bytes || bytes->isEmpty())
        return {};
    return m_services.artworkCache.remember(ArtworkData(*bytes));
}

// Looks the tracks up in the library to reach their artwork, and passes over those whose artwork
// is missing or empty. Gives nullopt when none has a usable picture.
std::optional<ArtworkData> MacAIMixesViewModel::firstLibraryArtwork(const QList<Track> &tracks) const
{
    for (const MacTrack &track : m_services.intelligenceLibrary.macTracks(tracks)) {
        if (track.artworkData && !track.artworkData->isEmpty())
            return track.artworkData;
    }
    return std::nullopt;
}

std::optional<QByteArray> MacAIMixesViewModel::libraryArtwork(const QList<Track> &tracks) const
{
    const std::optional<ArtworkData> artwork = firstLibraryArtwork(tracks);
    return artwork ? std::optional(artwork->bytes()) : std::nullopt;
}

// Must run after a change to the curation, the custom artwork or the library's tracks, since the
// getters return these cached keys. It emits nothing itself; a caller that changes visible state
// emits changed afterwards.
void MacAIMixesViewModel::refreshArtwork()
{
    const std::optional<ArtworkData> library = m_curation ? firstLibraryArtwork(m_curation->tracks) : std::nullopt;
    const QString libraryKey = library ? m_services.artworkCache.remember(*library) : QString();
    // A custom cover wins over library artwork here, while the backdrop below keeps using
    // libraryKey. A mix with both therefore shows its own cover in front of a blurred library
    // picture.
    m_coverKey = !m_curation ? QString() : m_customArtwork ? imageKey(m_customArtwork) : libraryKey;
    // Never the created cover: the backdrop belongs to the library's music.
    m_backdropSource = libraryKey.isEmpty()
        ? QString()
        : ArtworkBlurProvider::source(libraryKey, {kBackdropEdge, kBackdropSigma, 1});
}

QString MacAIMixesViewModel::saveTitle() const
{
    return m_saved ? QStringLiteral("Saved") : QStringLiteral("Save to Library");
}

QString MacAIMixesViewModel::saveSymbol() const
{
    return m_saved ? QStringLiteral("checkmark") : QStringLiteral("text.badge.plus");
}

bool MacAIMixesViewModel::canShorten() const
{
    return m_curation && canShorten(m_curation->tracks.size());
}

// Callers must set m_working before calling this. A request that finishes without suspending lets
// run clear the flag before start returns, and setting it afterwards would leave the screen busy
// for good. The operation's closure dies when start returns, so it must be a plain function that
// returns a task; a coroutine lambda would later read captures that no longer exist.
void MacAIMixesViewModel::start(
    std::function<QCoro::Task<AIResult<Curation>>(CancellationToken)> operation, Finish finish)
{
    m_operation.emplace();
    const CancellationToken cancel = m_operation->token();
    // Nobody awaits this task. A QCoro coroutine starts at once and keeps running after its Task
    // object is dropped, and its by-value parameters live in its own frame.
    QCoro::Task<> running = run(this, operation(cancel), cancel, std::move(finish));
    Q_UNUSED(running);
}

// Static and handed a QPointer, so that nothing after the co_await depends on an implicit this
// that may have been destroyed meanwhile.
QCoro::Task<> MacAIMixesViewModel::run(QPointer<MacAIMixesViewModel> self, QCoro::Task<AIResult<Curation>> running,
    CancellationToken cancel, Finish finish)
{
    AIResult<Curation> outcome = co_await std::move(running);
    // The screen may have gone while the service worked.
    if (!self)
        co_return;
    // The token is tested before the outcome, so a reply that succeeded after cancellation is
    // still discarded. A failure that reports itself as cancelled is silent too; other failures
    // fill m_errorText and leave the current curation on screen.
    if (cancel.isCancelled()) {
        // Dropped, without a word.
    } else if (outcome.ok()) {
        finish(*self, std::move(*outcome));
    } else if (!outcome.failure().isCancelled()) {
        self->m_errorText = outcome.failure().description();
    }
    // Reached after success, failure and cancellation alike, so the slot is free again whatever
    // happened. The artwork keys are refreshed after the finish step, which may have replaced the
    // curation or the custom cover, and changed comes last so that the getters already give the
    // final state.
    self->m_working = false;
    self->m_operation.reset();
    self->refreshArtwork();
    Q_EMIT self->changed();
}

// Replaces the curation together with what is derived from it: the cover sheet's title and prompt,
// and the track rows. Artwork keys and the changed signal are left to the caller.
void MacAIMixesViewModel::showCuration(Curation curation)
{
    m_curation = std::move(curation);
    m_coverSheet->setCover(m_curation->title, m_curation->recipe.prompt);
    rebuildRows();
}

void MacAIMixesViewModel::createMix()
{
    const QString asked = m_prompt.trimmed();
    if (asked.isEmpty() || m_working)
        return;
    m_working = true;
    m_errorText.reset();
    m_saved = false;
    m_savedPlaylistID.reset();
    Q_EMIT changed();
    // Prompt, count and adventure are captured by value, so edits made while the request runs do
    // not alter it.
    start([curate = m_operations.curate, asked, count = m_targetCount, adventure = m_adventure](
              CancellationToken cancel) { return curate(asked, count, adventure, std::move(cancel)); },
        [](MacAIMixesViewModel &self, Curation curation) {
            // save does not test m_working, so the old mix can be saved while this request runs.
            // The saved state is therefore cleared again here; a leftover playlist id would send
            // the new mix's cover to the old playlist.
            self.showCuration(std::move(curation));
            self.m_customArtwork.reset();
            self.m_savedPlaylistID.reset();
            // A new mix is not the one saved before it.
            self.m_saved = false;
        });
}

void MacAIMixesViewModel::useSuggestion(int row)
{
    // The m_working test comes before setPrompt, so a tap during an operation leaves the typed
    // prompt as it was.
    if (row < 0 || row >= suggestionTable().size() || m_working)
        return;
    setPrompt(suggestionTable()[row].prompt);
    createMix();
}

void MacAIMixesViewModel::play()
{
    if (m_curation)
        playLibraryTracks(m_services.intelligenceLibrary, m_services.player, m_curation->tracks);
}

void MacAIMixesViewModel::playRow(int row)
{
    if (!m_curation || row < 0 || row >= m_curation->tracks.size())
        return;
    // mid(row) keeps the tracks from that row to the end: row 3 of 20 plays 17 tracks.
    playLibraryTracks(m_services.intelligenceLibrary, m_services.player, m_curation->tracks.mid(row));
}

// The m_saved test keeps a second press from storing the same mix twice; saveToLibrary has no such
// test of its own.
void MacAIMixesViewModel::save()
{
    if (m_curation && !m_saved)
        saveToLibrary(*m_curation);
}

void MacAIMixesViewModel::saveToLibrary(const Curation &curation)
{
    const std::optional<QByteArray> artwork = m_customArtwork ? m_customArtwork : libraryArtwork(curation.tracks);
    const Playlist playlist
        = m_services.intelligenceLibrary.saveMix(curation.title, curation.tracks, curation.recipe, artwork);
    // Keeping the id ties the shown mix to its stored playlist, which setCustomArtwork and
    // removeCustomArtwork then update as well.
    m_savedPlaylistID = playlist.id;
    m_saved = true;
    Q_EMIT changed();
}

// For an unsaved mix the cover is only held here, and saveToLibrary passes it on later. For a
// saved one the stored playlist is updated at once.
void MacAIMixesViewModel::setCustomArtwork(const QByteArray &data)
{
    m_customArtwork = data;
    if (m_savedPlaylistID)
        m_services.intelligenceLibrary.setArtwork(data, *m_savedPlaylistID);
    refreshArtwork();
    Q_EMIT changed();
}

// With the custom cover gone, refreshArtwork falls back to the library's artwork for the cover on
// screen.
void MacAIMixesViewModel::removeCustomArtwork()
{
    m_customArtwork.reset();
    if (m_savedPlaylistID)
        m_services.intelligenceLibrary.removeArtwork(*m_savedPlaylistID);
    refreshArtwork();
    Q_EMIT changed();
}

// Held back during an operation, whose finish step may give the sheet another title and prompt.
void MacAIMixesViewModel::createCover()
{
    if (m_curation && !m_working)
        m_coverSheet->present();
}

void MacAIMixesViewModel::refine(const MixRefinement &refinement)
{
    if (!m_curation || m_working)
        return;
    m_working = true;
    m_errorText.reset();
    m_saved = false;
    m_savedPlaylistID.reset();
    Q_EMIT changed();
    start([refineMix = m_operations.refine, shown = *m_curation, refinement](
              CancellationToken cancel) { return refineMix(shown, refinement, std::move(cancel)); },
        [](MacAIMixesViewModel &self, Curation curation) {
            // Unlike createMix, this leaves m_customArtwork in place, so a refined mix keeps the
            // cover made for the one before it.
            self.showCuration(std::move(curation));
            self.m_savedPlaylistID.reset();
            // A new mix is not the one saved before it.
            self.m_saved = false;
        });
}

void MacAIMixesViewModel::refineShorter()
{
    // canShorten is false without a curation, so the dereference below is valid.
    if (canShorten())
        refine({MixRefinement::TargetCount {shorterTarget(m_curation->tracks.size())}});
}

void MacAIMixesViewModel::refineLonger()
{
    if (m_curation)
        refine({MixRefinement::TargetCount {longerTarget(m_curation->tracks.size())}});
}

void MacAIMixesViewModel::refineAdventure(int index)
{
    // Only the index is checked here; refine itself ignores the call when there is no curation or
    // an operation is running.
    if (index >= 0 && index <= int(MixAdventure::adventurous))
        refine({MixRefinement::Adventure {MixAdventure(index)}});
}

// Returns a copy, so the track stays valid when the curation is replaced. A row outside the
// current list gives nullopt, and the callers then do nothing.
std::optional<Track> MacAIMixesViewModel::trackAt(int row) const
{
    if (!m_curation || row < 0 || row >= m_curation->tracks.size())
        return std::nullopt;
    return m_curation->tracks[row];
}

void MacAIMixesViewModel::replaceTrack(int row)
{
    if (const auto track = trackAt(row))
        refine({MixRefinement::Replace {*track}});
}

void MacAIMixesViewModel::moreLikeTrack(int row)
{
    if (const auto track = trackAt(row))
        refine({MixRefinement::MoreLike {*track}});
}

void MacAIMixesViewModel::lessArtist(int row)
{
    if (const auto track = trackAt(row))
        refine({MixRefinement::LessArtist {track->artist}});
}

// Returns a copy because a library change can rebuild m_savedPlaylists while a caller is still
// using the playlist.
std::optional<Playlist> MacAIMixesViewModel::savedAt(int row) const
{
    if (row < 0 || row >= m_savedPlaylists.size())
        return std::nullopt;
    return m_savedPlaylists[row];
}

void MacAIMixesViewModel::playSaved(int row)
{
    if (const auto playlist = savedAt(row))
        playLibraryTracks(m_services.intelligenceLibrary, m_services.player, playlist->tracks);
}

// The saved flag and id are not cleared up front as in createMix: the result on screen stays as it
// is until the finish step replaces it.
void MacAIMixesViewModel::refresh(const Playlist &playlist)
{
    if (m_working)
        return;
    m_working = true;
    m_errorText.reset();
    Q_EMIT changed();
    start([regenerate = m_operations.regenerate, playlist](
              CancellationToken cancel) { return regenerate(playlist, std::move(cancel)); },
        [id = playlist.id](MacAIMixesViewModel &self, Curation curation) {
            MusicLibrary &library = self.m_services.intelligenceLibrary;
            const QList<Playlist> &stored = library.userPlaylists();
            // The playlist is looked up again by id, so edits made during the request, such as a
            // new name, are kept rather than overwritten by the captured copy.
            const auto found = std::find_if(
                stored.begin(), stored.end(), [&id](const Playlist &candidate) { return candidate.id == id; });
            // Deleted while the model answered: nothing to bring back.
            if (found == stored.end())
                return;
            // Copied because upsertPlaylist below may change the list that found points into.
            const Playlist current = *found;
            // Passed as a copy, not moved, since the tracks and recipe are needed again for the
            // new version below.
            self.showCuration(curation);
            self.m_customArtwork = current.artworkImageData;
            self.m_savedPlaylistID = current.id;
            self.m_saved = true;
            // Stores the new tracks and recipe as a further version of the same playlist instead
            // of creating a second one. The screen's id and saved flag are set first, so library
            // signals raised here meet a consistent state.
            library.upsertPlaylist(current.addingMixVersion(curation.tracks, curation.recipe, Date::now()));
        });
}

void MacAIMixesViewModel::refreshSaved(int row)
{
    if (const auto playlist = savedAt(row))
        refresh(*playlist);
}

void MacAIMixesViewModel::createSavedCover(int row)
{
    const auto playlist = savedAt(row);
    // One flow at a time: a running one keeps the playlist it was made for.
    if (!playlist || m_savedCoverSheet->presented())
        return;
    // A playlist without a recipe gives the sheet an empty prompt.
    m_savedCoverSheet->setCover(playlist->name, playlist->mixRecipe ? playlist->mixRecipe->prompt : QString());
    // The callback holds the id rather than the row, as rows shift when the saved mixes are
    // rebuilt. The QPointer skips the write if the library is gone.
    m_savedCoverSheet->setSave([library = QPointer(&m_services.intelligenceLibrary), id = playlist->id](
                                   const QByteArray &jpeg) -> Result<void> {
        if (library)
            library->setArtwork(jpeg, id);
        return {};
    });
    m_savedCoverSheet->present();
}

void MacAIMixesViewModel::removeSavedArtwork(int row)
{
    if (const auto playlist = savedAt(row))
        m_services.intelligenceLibrary.removeArtwork(playlist->id);
}

// Only asks for cancellation; run does the clean-up when it resumes. Calling it with nothing
// running has no effect, so the screen and the destructor may both call it.
void MacAIMixesViewModel::disappear()
{
    if (m_operation)
        m_operation->cancel();
}

void MacAIMixesViewModel::rebuildRows()
{
    QList<QVariantMap> rows;
    if (m_curation) {
        const QList<Track> &tracks = m_curation->tracks;
        rows.reserve(tracks.size());
        for (qsizetype i = 0; i < tracks.size(); ++i) {
            const Track &track = tracks[i];
            // The shown number counts from 1, while playRow and trackAt take rows from 0. The
            // divider is off for the last row: three tracks give true, true, false.
            rows.append({{QStringLiteral("number"), int(i + 1)}, {QStringLiteral("title"), track.title},
                {QStringLiteral("artist"), track.artist},
                {QStringLiteral("reason"), m_curation->reasons.value(track.id)},
                {QStringLiteral("length"), lengthText(track.durationSeconds)},
                {QStringLiteral("divider"), i + 1 < tracks.size()},
                {QStringLiteral("lessTitle"), QStringLiteral("Less ") + track.artist}});
        }
    }
    m_rows->setRows(rows);
}

// m_savedPlaylists and the card rows are filled in the same order from the same filter, because
// savedAt turns a card's row into an index into that list. Changing one without the other would
// make a card act on the wrong playlist.
void MacAIMixesViewModel::rebuildSavedMixes()
{
    m_savedPlaylists.clear();
    for (const Playlist &playlist : m_services.intelligenceLibrary.playlists()) {
        if (playlist.isAIMix())
            m_savedPlaylists.append(playlist);
    }
    QList<QVariantMap> rows;
    rows.reserve(m_savedPlaylists.size());
    for (const Playlist &playlist : std::as_const(m_savedPlaylists)) {
        // Stored bytes that do not read as an image get an empty key, yet hasArtwork stays true,
        // so a card can tell unreadable artwork from none.
        const bool readable = playlist.artworkImageData && readsAsImage(*playlist.artworkImageData);
        rows.append({{QStringLiteral("id"), playlist.id.toString(QUuid::WithoutBraces)},
            {QStringLiteral("name"), playlist.name}, {QStringLiteral("subtitle"), playlist.subtitle},
            {QStringLiteral("artworkKey"), readable ? imageKey(playlist.artworkImageData) : QString()},
            {QStringLiteral("hasArtwork"), playlist.artworkImageData.has_value()}});
    }
    m_savedMixes->setRows(rows);
}

} // namespace velmo
