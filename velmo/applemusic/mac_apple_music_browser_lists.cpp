/*
 * Turns Apple Music values into the texts the browser shows and narrows lists by a typed query. A
 * blank title or name is replaced by a fallback, and the filters test those finished texts, so a
 * search matches what the user reads. The remaining functions choose the wording of an empty
 * section, the picker labels and the point in a list where the next page is due. No state is kept
 * between calls.
 */
#include "velmo/applemusic/mac_apple_music_browser_lists.h"

#include "velmo/design/symbol_table.h"

namespace velmo {

namespace {

const int kTriggerDistance = 8;

QString orElse(const QString &text, const char *fallback)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? QString::fromUtf8(fallback) : trimmed;
}

// A missing text becomes an empty one and so ends at the fallback, just like a blank one.
QString orElse(const std::optional<QString> &text, const char *fallback)
{
    return orElse(text.value_or(QString()), fallback);
}

// `texts` returns the strings to test for one item, so the four public filters share this loop.
// The order of `list` is kept.
template<typename Item, typename Texts> QList<Item> keeping(const QList<Item> &list, const QString &query, Texts texts)
{
    const QString needle = query.trimmed();
    if (needle.isEmpty())
        return list;
    QList<Item> kept;
    for (const Item &item : list) {
        for (const QString &text : texts(item)) {
            if (text.contains(needle, Qt::CaseInsensitive)) {
                kept << item;
                // One match is enough. Without the break an album "Blue" by "Blue" would be kept
                // twice for the query "blue".
                break;
            }
        }
    }
    return kept;
}

struct SectionWords {
    QString word;
    QString symbol;
};

SectionWords words(MacAppleMusicSection section)
{
    switch (section) {
    case MacAppleMusicSection::artists:
        return {QStringLiteral("artists"), symbolName("music.mic")};
    case MacAppleMusicSection::albums:
        return {QStringLiteral("albums"), symbolName("square.stack")};
    case MacAppleMusicSection::songs:
        return {QStringLiteral("songs"), symbolName("music.note")};
    // Leaves the switch for the return below it, so the function has a result on each path.
    case MacAppleMusicSection::playlists:
        break;
    }
    return {QStringLiteral("playlists"), symbolName("music.note.list")};
}

} // namespace

QString displayTitle(const AppleMusic::Artist &artist)
{
    return orElse(artist.name, "Unknown Artist");
}

QString displayTitle(const AppleMusic::Album &album)
{
    return orElse(album.title, "Untitled Album");
}

QString displayTitle(const AppleMusic::Song &song)
{
    return orElse(song.title, "Untitled Song");
}

QString displayTitle(const AppleMusic::Playlist &playlist)
{
    return orElse(playlist.name, "Untitled Playlist");
}

QString displaySubtitle(const AppleMusic::Album &album)
{
    return orElse(album.artistName, "Apple Music");
}

QString displaySubtitle(const AppleMusic::Playlist &playlist)
{
    return orElse(playlist.curatorName, "Apple Music");
}

// A blank artist with the album "Blue" gives "Unknown Artist · Blue"; a blank album gives the
// artist alone, without the separator.
QString songSubtitle(const AppleMusic::Song &song)
{
    const QString artist = orElse(song.artistName, "Unknown Artist");
    const QString album = song.albumTitle.value_or(QString()).trimmed();
    return album.isEmpty() ? artist : artist + QStringLiteral(" · ") + album;
}

QList<AppleMusic::Artist> filtered(const QList<AppleMusic::Artist> &list, const QString &query)
{
    // The fallback is tested too, so the query "unknown" finds an artist without a name.
    return keeping(list, query, [](const AppleMusic::Artist &item) { return QStringList {displayTitle(item)}; });
}

QList<AppleMusic::Album> filtered(const QList<AppleMusic::Album> &list, const QString &query)
{
    return keeping(list, query, [](const AppleMusic::Album &item) {
        return QStringList {displayTitle(item), displaySubtitle(item)};
    });
}

QList<AppleMusic::Song> filtered(const QList<AppleMusic::Song> &list, const QString &query)
{
    return keeping(list, query, [](const AppleMusic::Song &item) {
        // The subtitle holds artist and album, so a query for either finds the song.
        return QStringList {displayTitle(item), songSubtitle(item)};
    });
}

QList<AppleMusic::Playlist> filtered(const QList<AppleMusic::Playlist> &list, const QString &query)
{
    return keeping(list, query, [](const AppleMusic::Playlist &item) {
        return QStringList {displayTitle(item), displaySubtitle(item)};
    });
}

AppleMusicEmptyState emptyState(MacAppleMusicSource source, MacAppleMusicSection section, const QString &query)
{
    const QString searched = query.trimmed();
    const SectionWords word = words(section);
    const QString &w = word.word;
    AppleMusicEmptyState state;
    state.symbol = word.symbol;
    // A library search must be tested before the plain library case, which would otherwise take it
    // as well. The library with albums and the query " blue " gives "No albums match “blue”".
    if (source == MacAppleMusicSource::library && !searched.isEmpty()) {
        state.title = QStringLiteral("No ") + w + QStringLiteral(" match “") + searched + QStringLiteral("”");
        state.description
            = QStringLiteral("Try a different search or choose Catalog for the full Apple Music collection.");
    } else if (source == MacAppleMusicSource::library) {
        state.title = QStringLiteral("No Apple Music ") + w + QStringLiteral(" found");
        state.description = QStringLiteral("Turn on Sync Library in Apple Music, then refresh.");
    } else if (!searched.isEmpty()) {
        state.title = QStringLiteral("No Apple Music ") + w + QStringLiteral(" found");
        state.description = QStringLiteral("Try a different artist, album, song, or playlist name.");
    } else {
        state.title = QStringLiteral("Search the Apple Music catalog");
        state.description
            = QStringLiteral("Use the scoped search field in the toolbar to find ") + w + QStringLiteral(".");
    }
    return state;
}

bool isNearListEnd(int index, int count)
{
    // With 20 items the threshold is 12, so indexes 12 to 19 count as near the end. With 5 items
    // it is -3, and a list that short is near its end at any index.
    const int threshold = count - kTriggerDistance;
    return threshold < 0 || index >= threshold;
}

QString rawValue(MacAppleMusicSection section)
{
    switch (section) {
    case MacAppleMusicSection::artists:
        return QStringLiteral("Artists");
    case MacAppleMusicSection::albums:
        return QStringLiteral("Albums");
    case MacAppleMusicSection::songs:
        return QStringLiteral("Songs");
    case MacAppleMusicSection::playlists:
        break;
    }
    return QStringLiteral("Playlists");
}

QString rawValue(MacAppleMusicSource source)
{
    return source == MacAppleMusicSource::library ? QStringLiteral("Your Library") : QStringLiteral("Catalog");
}

} // namespace velmo
