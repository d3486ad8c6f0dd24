/*
 * Loads an artist's notes and turns their state into what a page can draw. loadArtistNotes() waits
 * for the photo and biography lookups, then reads the combined record back from the service's
 * cache. A MacArtistNotesState carries one of five cases, and ArtistNotesPanel::of() maps that
 * case to layout, symbol and texts without asking the notes service.
 */
#include "velmo/detail/mac_artist_notes_state.h"

#include "velmo/design/symbol_table.h"

namespace velmo {

std::optional<QByteArray> MacArtistNotesState::photo() const
{
    // Tests the case first, so image data is handed out for an available state alone. An empty
    // byte array counts as no photo, so callers get either usable bytes or none.
    if (kind != Case::available || !info.imageData || info.imageData->isEmpty())
        return std::nullopt;
    return info.imageData;
}

bool operator==(const MacArtistNotesState &a, const MacArtistNotesState &b)
{
    if (a.kind != b.kind)
        return false;
    // Only the field that belongs to the case is compared. Two loading states are equal whatever
    // their other fields hold, and two unavailable ones differ only by isOffline.
    switch (a.kind) {
    case MacArtistNotesState::Case::available:
        return a.info == b.info;
    case MacArtistNotesState::Case::unavailable:
        return a.isOffline == b.isOffline;
    default:
        return true;
    }
}

ArtistNotesPanel ArtistNotesPanel::of(const MacArtistNotesState &state)
{
    using Case = MacArtistNotesState::Case;
    ArtistNotesPanel panel;
    // The default for the three cases that show a message; loading and available replace it below.
    panel.layout = QStringLiteral("message");
    switch (state.kind) {
    case Case::loading:
        panel.layout = QStringLiteral("loading");
        panel.headline = QStringLiteral("Artist Notes");
        panel.detail = QStringLiteral("Checking the local cache and available public sources…");
        break;
    case Case::placeholder:
        panel.symbol = symbolName("tag.slash");
        panel.headline = QStringLiteral("Artist Notes need a named artist");
        panel.detail = QStringLiteral("Edit this track's metadata in a future metadata-tools milestone; Velmo will "
                                      "not search public services for placeholder labels.");
        break;
    case Case::disabled:
        panel.symbol = symbolName("text.book.closed");
        panel.headline = QStringLiteral("Artist Notes are turned off");
        panel.detail = QStringLiteral("Artist biographies and photos are disabled in Settings. Your local artist "
                                      "library is unchanged.");
        panel.control = QStringLiteral("Turn On");
        panel.flexible = true;
        break;
    case Case::unavailable:
        panel.flexible = true;
        if (state.isOffline) {
            panel.symbol = symbolName("wifi.slash");
            panel.headline = QStringLiteral("Artist Notes are offline");
            panel.detail = QStringLiteral("Online Features are off and this artist has no cached note. Your local "
                                          "library remains fully available.");
        } else {
            panel.symbol = symbolName("text.book.closed");
            panel.headline = QStringLiteral("No Artist Notes available");
            panel.detail = QStringLiteral("No factual biography was found for this artist. You can retry without "
                                          "interrupting playback.");
            panel.control = QStringLiteral("Retry");
        }
        break;
    case Case::available:
        panel.layout = QStringLiteral("available");
        panel.symbol = symbolName("text.book.closed");
        panel.headline = QStringLiteral("About");
        panel.surfaceOpacity = 0.66;
        // Exactly one of the two texts is set. A missing biography and an empty one both lead to
        // the photo-only sentence.
        if (state.info.bio && !state.info.bio->isEmpty())
            panel.biography = *state.info.bio;
        else
            panel.photoOnlyText
                = QStringLiteral("A matching artist photo was found, but no factual biography is available.");
        break;
    }
    return panel;
}

// The artist name is taken by value because the coroutine needs it again after suspending, when a
// caller's string may be gone. The service is only referenced and must outlive the task.
QCoro::Task<std::optional<ArtistInfo>> loadArtistNotes(ArtistNotesService &service, QString artist, bool online)
{
    // Both start at once; the caches keep what they bring.
    QCoro::Task<std::optional<QByteArray>> photo = service.photo(artist, online, true);
    QCoro::Task<std::optional<QString>> biography = service.biography(artist, online);
    const std::optional<QByteArray> photoAnswer = co_await photo;
    const std::optional<QString> biographyAnswer = co_await biography;
    Q_UNUSED(photoAnswer);
    Q_UNUSED(biographyAnswer);
    // The cache is read only after both lookups have finished; any earlier and it could lack what
    // they bring.
    QCoro::Task<std::optional<ArtistInfo>> cached = service.cachedInfo(ArtistNotesService::cacheKey(artist));
    std::optional<ArtistInfo> info = co_await cached;
    if (!info || info->isEmpty())
        co_return std::nullopt;
    std::optional<ArtistInfo> result = info;
    co_return result;
}

} // namespace velmo
