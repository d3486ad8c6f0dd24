/*
 * Turns the "nowplaying.json" snapshot into what the Now Playing widget draws. The provider makes
 * a dated entry from the file or from sample data; NowPlayingDisplay::of then settles texts,
 * symbol and link for a family, and toVariantMap hands them on under string keys. An empty title
 * is the one sign that nothing is playing.
 */
#include "widgets/now_playing_widget.h"

#include "shared/mac_deep_link.h"
#include "velmo/design/symbol_table.h"
#include "widgets/widget_files.h"

namespace velmo {

NowPlayingSnapshot NowPlayingProvider::sampleSnapshot(Date now)
{
    return {QStringLiteral("Sample Song"), QStringLiteral("Sample Artist"), true, std::nullopt, now};
}

NowPlayingEntry NowPlayingProvider::placeholder(Date now)
{
    return {now, sampleSnapshot(now)};
}

NowPlayingEntry NowPlayingProvider::snapshot(Date now)
{
    const std::optional<QByteArray> bytes = readSnapshotFile(QStringLiteral("nowplaying.json"));
    // A missing file and one that does not parse end the same way, in the empty snapshot; the
    // sample song is kept for the placeholder.
    std::optional<NowPlayingSnapshot> read = bytes ? NowPlayingSnapshot::fromJson(*bytes) : std::nullopt;
    return {now, read.value_or(NowPlayingSnapshot::empty())};
}

Timeline<NowPlayingEntry> NowPlayingProvider::timeline(Date now)
{
    return {{snapshot(now)}, ReloadPolicy::never};
}

NowPlayingDisplay NowPlayingDisplay::of(const NowPlayingEntry &entry, WidgetFamily family)
{
    const NowPlayingSnapshot &snapshot = entry.snapshot;
    // There are two layouts only, so every family but medium, large included, gets the small one.
    const WidgetFamily layout = family == WidgetFamily::medium ? WidgetFamily::medium : WidgetFamily::small;
    const bool known = !snapshot.title.isEmpty();
    // Filled in the order of the struct's fields; the status text stays blank until the branches
    // below set it. Without a title the link leads to the library instead of the player.
    NowPlayingDisplay display {layout, {}, snapshot.isPlaying ? symbolName("waveform") : symbolName("pause.fill"),
        snapshot.title, snapshot.artist, snapshot.artworkFile, known ? nowPlayingDeepLinkURL : libraryDeepLinkURL};
    if (known) {
        display.statusText = snapshot.isPlaying ? QStringLiteral("Now Playing") : QStringLiteral("Paused");
    } else {
        display.statusText = QStringLiteral("Velmo");
        display.title = QStringLiteral("Nothing playing");
        display.artist
            = layout == WidgetFamily::medium ? QStringLiteral("Open Velmo to start") : QStringLiteral("Velmo");
    }
    return display;
}

QVariantMap NowPlayingDisplay::toVariantMap() const
{
    // No artwork becomes an invalid QVariant, not an empty string, so the key is there in either
    // case.
    return {
        {QStringLiteral("layout"), widgetFamilyId(layout)},
        {QStringLiteral("statusText"), statusText},
        {QStringLiteral("statusSymbol"), statusSymbol},
        {QStringLiteral("title"), title},
        {QStringLiteral("artist"), artist},
        {QStringLiteral("artworkFile"), artworkFile ? QVariant(*artworkFile) : QVariant()},
        {QStringLiteral("link"), link},
    };
}

} // namespace velmo
