/*
 * Turns the music library into a ranked, tab-separated table for the model, and holds the text
 * folding used to compare artists and songs. trackCatalogue takes a snapshot on the calling
 * thread, then filters, builds rows and ranks them in the background. Each row's index is its
 * identity throughout: ranking returns indexes, and the table and its map both use index + 1 as
 * the row number, which is how an answer leads back to a track. Artist keys, song keys and
 * normalised words are three different foldings and cannot stand in for one another.
 */
#include "velmo/ai/ai_service_catalogue.h"

#include "platform/async.h"
#include "platform/icu_regex.h"
#include "platform/text_folding.h"
#include "velmo/ai/mix_track_requirements.h"
#include "velmo/library/mac_library.h"

#include <QTextBoundaryFinder>
#include <QTimeZone>

#include <algorithm>

namespace velmo {

namespace {

// The longest a cell may be, counted in grapheme clusters when text is cut.
constexpr qsizetype kCellCharacters = 240;

const QString kPosix = QStringLiteral("en_US_POSIX");

bool isLetterOrNumber(char32_t scalar)
{
    // ASCII is settled without a Unicode category lookup.
    if (scalar < 0x80)
        return (scalar >= 'a' && scalar <= 'z') || (scalar >= 'A' && scalar <= 'Z') || (scalar >= '0' && scalar <= '9');
    switch (QChar::category(scalar)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return true;
    default:
        return false;
    }
}

// Calls `visit(scalar, text)` for each scalar of `text` with its UTF-16.
template<typename Visit> void forEachScalar(const QString &text, Visit visit)
{
    for (qsizetype i = 0; i < text.size();) {
        char32_t scalar = text[i].unicode();
        qsizetype length = 1;
        // A surrogate without its partner is visited alone as one unit; its category is neither
        // letter nor number, so the folding below does not keep it.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            scalar = QChar::surrogateToUcs4(text[i], text[i + 1]);
            length = 2;
        }
        visit(scalar, QStringView(text).mid(i, length));
        i += length;
    }
}

QString lettersAndNumbers(const QString &text)
{
    QString out;
    out.reserve(text.size());
    forEachScalar(text, [&out](char32_t scalar, QStringView units) {
        if (isLetterOrNumber(scalar))
            out.append(units);
    });
    return out;
}

// Full- and half-width forms as their plain forms ("Ｓ" as "S", the
// ideographic space as a space).
QString foldWidth(const QString &text)
{
    // Looks first, so text without such forms is returned without building a new string.
    const bool hasWide = std::any_of(text.begin(), text.end(),
        [](QChar c) { return c.unicode() == 0x3000 || (c.unicode() >= 0xFF01 && c.unicode() <= 0xFFEE); });
    if (!hasWide)
        return text;
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // Only these forms are normalised, one character at a time; compatibility folding of the
        // whole text would also change others, such as "²" into "2".
        if (c.unicode() == 0x3000 || (c.unicode() >= 0xFF01 && c.unicode() <= 0xFFEE))
            out.append(QString(c).normalized(QString::NormalizationForm_KC));
        else
            out.append(c);
    }
    return out;
}

QString foldDiacriticsAndWidth(const QString &text)
{
    // Lower case comes out of this, which the song key patterns, written in lower case, count on.
    return Text::removeDiacritics(foldWidth(text)).toLower();
}

struct SongKeyPatterns {
    // A bracketed note with one of these words anywhere inside it, together with the space before
    // it: "song (2011 remaster)" becomes "song".
    IcuRegex bracketNote {QStringLiteral(
        R"re(\s*[\(\[][^\)\]]*(?:live|remaster(?:ed)?|acoustic|unplugged|stripped|mono|stereo|radio edit|single edit|album version|demo|mix|session)[^\)\]]*[\)\]])re")};
    // Here the word must follow the dash or colon directly, and everything up to the end goes with
    // it: "song - live at home" becomes "song".
    IcuRegex dashNote {QStringLiteral(
        R"re(\s*[-:–—]\s*(?:live|remaster(?:ed)?|acoustic|unplugged|stripped|mono|stereo|radio edit|single edit|album version|demo|mix|session).*$)re")};

    static const SongKeyPatterns &shared()
    {
        // Built once on first use; the language makes that initialisation thread-safe, which
        // matters because song keys are also made in the background.
        static const SongKeyPatterns patterns;
        return patterns;
    }
};

// No whitespace at either end, and only single plain spaces inside: the
// common case, which needs no new string.
bool isCollapsed(const QString &text)
{
    // Starting as if after a space makes a leading space fail just like a doubled one.
    bool afterSpace = true;
    for (const QChar c : text) {
        if (c.unicode() == u' ') {
            if (afterSpace)
                return false;
            afterSpace = true;
        } else if (c.isSpace()) {
            return false;
        } else {
            afterSpace = false;
        }
    }
    // A trailing space leaves the flag set and fails; empty text leaves it set too, but counts as
    // collapsed.
    return !afterSpace || text.isEmpty();
}

// Artist keys of a batch, each distinct name folded once.
class ArtistKeys {
public:
    // The reference points into the hash, and a later call may insert and move it, so use it
    // before asking for another key.
    const QString &of(const QString &name)
    {
        auto it = m_keys.constFind(name);
        if (it == m_keys.constEnd())
            it = m_keys.insert(name, AIServiceCatalogue::artistKey(name));
        return *it;
    }

private:
    QHash<QString, QString> m_keys;
};

QString decimal(qint64 value)
{
    return QString::number(value);
}

QString joinedCell(const QStringList &values)
{
    // The list is joined before it is cut, so the length limit covers the whole cell and not each
    // value.
    return AIServiceCatalogue::catalogueCell(values.join(QStringLiteral(", ")));
}

} // namespace

const QStringList &AIServiceCatalogue::catalogueColumns()
{
    // The order must match the cells in catalogueLine one for one, since the header is the only
    // thing that tells the columns apart.
    static const QStringList columns {QStringLiteral("id"), QStringLiteral("artist"), QStringLiteral("title"),
        QStringLiteral("album"), QStringLiteral("year"), QStringLiteral("disc-track"), QStringLiteral("seconds"),
        QStringLiteral("tags"), QStringLiteral("genre"), QStringLiteral("songwriters"), QStringLiteral("producers"),
        QStringLiteral("release-date"), QStringLiteral("album-track-count"), QStringLiteral("artist-album-count"),
        QStringLiteral("playlists"), QStringLiteral("date-added"), QStringLiteral("plays"), QStringLiteral("favorite"),
        QStringLiteral("days-since-played")};
    return columns;
}

AIServiceCatalogue::LibrarySnapshot AIServiceCatalogue::LibrarySnapshot::of(const MusicLibrary &library)
{
    // The values follow the order of the snapshot's fields. The time is taken once, so all rows
    // count their days from the same moment.
    return {library.tracks(), library.albums(), library.playlists(), library.details(), library.listeningEntries(),
        library.source().favoriteIDs(), QDateTime::currentDateTime()};
}

QCoro::Task<TrackCatalogue> AIServiceCatalogue::trackCatalogue(const MusicLibrary &library, QSet<QUuid> excludingIDs,
    QSet<QString> excludingSongKeys, QString query, QSet<MixTrackRequirement> requirements,
    std::optional<QSet<QString>> artistKeys)
{
    // The main thread only takes shared copies; a large library's filter,
    // rows and ranking never hold the window.
    // Named, not made inside the co_await: g++ 12 would destroy it twice.
    auto build = [snapshot = LibrarySnapshot::of(library), excludingIDs = std::move(excludingIDs),
                     excludingSongKeys = std::move(excludingSongKeys), query = std::move(query),
                     requirements = std::move(requirements), artistKeys = std::move(artistKeys)] {
        // Works from the captured snapshot alone; the live library must not be read from this
        // thread.
        const QList<Track> eligible
            = eligibleTracks(snapshot.tracks, requirements, artistKeys, excludingIDs, excludingSongKeys);
        return makeTrackCatalogue(catalogueRows(eligible, snapshot), query);
    };
    TrackCatalogue catalogue = co_await runInBackground(std::move(build));
    co_return catalogue;
}

QList<Track> AIServiceCatalogue::eligibleTracks(const QList<Track> &tracks,
    const QSet<MixTrackRequirement> &requirements, const std::optional<QSet<QString>> &artistKeys,
    const QSet<QUuid> &excludingIDs, const QSet<QString> &excludingSongKeys)
{
    QList<Track> eligible;
    eligible.reserve(tracks.size());
    ArtistKeys keys;
    for (const Track &track : tracks) {
        if (!MixTrackRequirements::track(track, requirements))
            continue;
        // Without a set every artist passes, while an empty set lets none through.
        if (artistKeys && !artistKeys->contains(keys.of(track.artist)))
            continue;
        if (excludingIDs.contains(track.id))
            continue;
        // Last because it is the costliest test, with two pattern replacements per title; it is
        // skipped altogether when no song is excluded.
        if (!excludingSongKeys.isEmpty() && excludingSongKeys.contains(songKey(track)))
            continue;
        eligible.append(track);
    }
    return eligible;
}

QList<AIServiceCatalogue::CatalogueRow> AIServiceCatalogue::catalogueRows(
    const QList<Track> &eligible, const LibrarySnapshot &library)
{
    // The lookup tables are built once up front, so each track then costs a few hash lookups
    // instead of a search through all albums and playlists.
    ArtistKeys keys;
    // Points into the snapshot's album list, which must stay unchanged while the rows are built. A
    // track found on several albums keeps the last one.
    QHash<QUuid, const Album *> albumByTrack;
    QHash<QString, qint64> albumsPerArtist;
    for (const Album &album : library.albums) {
        for (const Track &track : album.tracks)
            albumByTrack.insert(track.id, &album);
        // Counted under the album's artist, so a track whose own artist heads no album gets an
        // artist album count of 0.
        ++albumsPerArtist[keys.of(album.artist)];
    }
    QHash<QUuid, QStringList> playlistsByTrack;
    for (const Playlist &playlist : library.playlists) {
        // A track listed twice in a playlist collects its name twice; uniqueTags drops the repeat
        // when the row is made.
        for (const Track &track : playlist.tracks)
            playlistsByTrack[track.id].append(playlist.name);
    }
    const QHash<QString, qint64> playCounts = library.listening.playCountsByID();
    const QHash<QString, Date> lastPlayed = library.listening.lastPlayedByID();

    QList<CatalogueRow> rows;
    rows.reserve(eligible.size());
    for (const Track &track : eligible) {
        const TrackDetails details = library.details.value(track.stableID);
        const Album *album = albumByTrack.value(track.id);
        CatalogueRow row {
            .track = track,
            .tags = uniqueTags(track.moods),
            .genre = details.genre,
            .songwriters = details.songwriters,
            .producers = details.producers,
            .releaseDate = details.releaseDate,
            .albumTrackCount = album ? album->tracks.size() : 0,
            .artistAlbumCount = albumsPerArtist.value(keys.of(track.artist), 0),
            .playlists = uniqueTags(playlistsByTrack.value(track.id)),
            .dateAdded = std::nullopt,
            .playCount = playCounts.value(track.stableID, 0),
            .favorite = library.favoriteIDs.contains(track.stableID),
            .daysSincePlayed = std::nullopt,
        };
        // Written in UTC, so the text does not change with the computer's time zone.
        if (album && album->dateAdded)
            row.dateAdded = album->dateAdded->toDateTime().toUTC().toString(Qt::ISODate);
        const auto played = lastPlayed.constFind(track.stableID);
        // A track with no recorded play keeps no value, which differs from 0, played within the
        // last day.
        if (played != lastPlayed.constEnd())
            row.daysSincePlayed = daysSince(*played, library.now);
        rows.append(std::move(row));
    }
    return rows;
}

// Gathers the words the ranking can match against the prompt. The id is the row's index, not the
// number shown in the table.
AICatalogueSelection::Candidate AIServiceCatalogue::catalogueCandidate(const CatalogueRow &row, qsizetype id)
{
    const QChar space = u' ';
    const Track &track = row.track;
    const QString text = track.artist + space + track.title + space + track.albumTitle + space
        + row.genre.value_or(QString()) + space + row.tags.join(space) + space + row.songwriters.join(space) + space
        + row.producers.join(space) + space + decimal(track.year);
    return {.id = id,
        .artist = track.artist,
        .text = text,
        .plays = row.playCount,
        .daysSincePlayed = row.daysSincePlayed,
        .favorite = row.favorite};
}

QString AIServiceCatalogue::catalogueLine(const CatalogueRow &row, qsizetype id)
{
    const Track &track = row.track;
    // Row numbers start at 1, and a missing year or track number leaves its cell empty rather than
    // showing 0; disc 1, track 4 reads "1.4". Text goes through catalogueCell, which removes the
    // tabs and line breaks that would otherwise split a row.
    const QStringList cells {
        decimal(id + 1),
        catalogueCell(track.artist),
        catalogueCell(track.title),
        catalogueCell(track.albumTitle),
        track.year >= 1 ? decimal(track.year) : QString(),
        track.trackNumber >= 1 ? decimal(track.discNumber) + u'.' + decimal(track.trackNumber) : QString(),
        decimal(track.durationSeconds),
        joinedCell(row.tags),
        catalogueCell(row.genre.value_or(QString())),
        joinedCell(row.songwriters),
        joinedCell(row.producers),
        catalogueCell(row.releaseDate.value_or(QString())),
        decimal(row.albumTrackCount),
        decimal(row.artistAlbumCount),
        joinedCell(row.playlists),
        catalogueCell(row.dateAdded.value_or(QString())),
        decimal(row.playCount),
        row.favorite ? QStringLiteral("yes") : QStringLiteral("no"),
        row.daysSincePlayed ? decimal(*row.daysSincePlayed) : QString(),
    };
    return cells.join(u'\t');
}

TrackCatalogue AIServiceCatalogue::makeTrackCatalogue(const QList<CatalogueRow> &rows, const QString &prompt)
{
    QList<AICatalogueSelection::Candidate> candidates;
    candidates.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i)
        candidates.append(catalogueCandidate(rows[i], i));
    TrackCatalogue catalogue;
    QStringList lines {catalogueColumns().join(u'\t')};
    lines.reserve(rows.size() + 1);
    // Lines follow the ranking, but numbers follow the row index: a ranking of 2, 0 writes rows 3
    // and 1 in that order, and the map holds 3 and 1. Line and map entry must use the same id + 1,
    // or an answer would pick the wrong track.
    for (const qsizetype id : AICatalogueSelection::rank(candidates, prompt)) {
        catalogue.map.insert(id + 1, rows[id].track);
        lines.append(catalogueLine(rows[id], id));
    }
    catalogue.text = lines.join(u'\n');
    return catalogue;
}

QSet<QString> AIServiceCatalogue::namedArtistKeys(const QString &in, const QStringList &artists)
{
    // Spaces at both ends let a name match as whole words even at the start or end of the prompt.
    // A prompt without letters or numbers leaves just those two spaces, hence the size test.
    const QString padded = u' ' + normalizedWords(in) + u' ';
    if (padded.size() < 3)
        return {};
    QSet<QString> seen;
    QStringList direct;
    for (const QString &artist : artists) {
        const QString key = artistKey(artist);
        // Spellings that share a key are tried once, with the first one deciding.
        if (key.isEmpty() || seen.contains(key))
            continue;
        seen.insert(key);
        if (promptNamesArtist(artist, padded))
            direct.append(artist);
    }
    QList<std::pair<QString, QString>> named; // normalised words, name
    for (const QString &artist : direct)
        named.append({normalizedWords(artist), artist});
    // Longer names go first, so that by the time a short name is tried, any longer name containing
    // it has already been accepted.
    std::stable_sort(
        named.begin(), named.end(), [](const auto &a, const auto &b) { return a.first.size() > b.first.size(); });
    QStringList accepted;
    QSet<QString> keys;
    for (const auto &[words, artist] : named) {
        const QString inner = u' ' + words + u' ';
        // With the artists "Florence" and "Florence and the Machine", a prompt naming the latter
        // contains both, and only the longer is kept. The padding stops "art" from counting as
        // part of "heart".
        const bool inside = std::any_of(accepted.begin(), accepted.end(),
            [&inner](const QString &longer) { return (u' ' + longer + u' ').contains(inner); });
        if (inside)
            continue;
        accepted.append(words);
        keys.insert(artistKey(artist));
    }
    return keys;
}

// Expects `in` as namedArtistKeys prepares it: normalised words with a space at each end.
bool AIServiceCatalogue::promptNamesArtist(const QString &artist, const QString &in)
{
    const QString name = normalizedWords(artist);
    if (name.isEmpty() || !in.contains(u' ' + name + u' '))
        return false;
    // Phrases that use the artist as a reference point and do not ask for the artist's own songs.
    // "songs like queen" therefore names nobody, and one such phrase outweighs a plain mention
    // elsewhere in the prompt.
    const QStringList stylePhrases {
        QStringLiteral(" like ") + name + u' ',
        QStringLiteral(" similar to ") + name + u' ',
        QStringLiteral(" inspired by ") + name + u' ',
        QStringLiteral(" in the style of ") + name + u' ',
        u' ' + name + QStringLiteral(" like "),
        QStringLiteral(" radio around ") + name + u' ',
        QStringLiteral(" radio from ") + name + u' ',
        u' ' + name + QStringLiteral(" and similar artists "),
    };
    return std::none_of(
        stylePhrases.begin(), stylePhrases.end(), [&in](const QString &phrase) { return in.contains(phrase); });
}

QString AIServiceCatalogue::artistKey(const QString &name)
{
    const QString folded = Text::removeDiacritics(name).toLower();
    // Spaces and punctuation go, so "AC/DC" and "ac dc" both give "acdc". A name made only of
    // signs, such as "!!!", would leave nothing, so its folded form serves as the key and such
    // artists stay distinct.
    const QString key = lettersAndNumbers(folded);
    return key.isEmpty() ? folded : key;
}

QString AIServiceCatalogue::normalizedWords(const QString &text)
{
    QString spaced;
    // Other characters become spaces here instead of vanishing, which keeps word limits: "AC/DC"
    // gives "ac dc", where artistKey gives "acdc".
    forEachScalar(foldDiacriticsAndWidth(text), [&spaced](char32_t scalar, QStringView units) {
        if (isLetterOrNumber(scalar))
            spaced.append(units);
        else
            spaced.append(u' ');
    });
    return spaced.simplified();
}

QString AIServiceCatalogue::songKey(const Track &track)
{
    const SongKeyPatterns &patterns = SongKeyPatterns::shared();
    // Folding comes before the patterns, and punctuation is dropped only after them, because they
    // need the brackets and dashes to find a version note. "T.N.T. (Live)" by "AC/DC" ends as
    // "acdc|tnt", the same key as the studio title.
    QString title = foldDiacriticsAndWidth(track.title);
    title = patterns.bracketNote.replaceAll(title);
    title = patterns.dashNote.replaceAll(title);
    return artistKey(track.artist) + u'|' + lettersAndNumbers(title);
}

QString AIServiceCatalogue::catalogueCell(const QString &text)
{
    // Text of at most this many code units cannot hold more clusters than that, so it needs no
    // cutting, and text that is already collapsed is returned unchanged.
    if (text.size() <= kCellCharacters)
        return isCollapsed(text) ? text : text.simplified();
    // Cut first and collapsed afterwards, so the cell can end up shorter than the limit.
    return graphemePrefix(text, kCellCharacters).simplified();
}

QString AIServiceCatalogue::graphemePrefix(const QString &text, qsizetype limit)
{
    // A cluster is at least one code unit.
    if (text.size() <= limit)
        return text;
    // Cuts only between clusters, so an accented letter or a joined emoji is kept or dropped
    // whole.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (qsizetype count = 0; count < limit; ++count) {
        // A negative position means the text has no further boundary; `end` then stays at the last
        // one found.
        const qsizetype next = graphemes.toNextBoundary();
        if (next < 0)
            break;
        end = next;
    }
    return text.left(end);
}

QStringList AIServiceCatalogue::uniqueTags(const QStringList &tags)
{
    if (tags.isEmpty())
        return tags;
    QStringList unique;
    QSet<QString> seen;
    for (const QString &tag : tags) {
        // The key serves only for comparing: of "Rock" and " rock " the first is kept, exactly as
        // it was written. Blank tags are dropped.
        const QString key = Text::trimmedWhitespace(tag).toLower();
        if (key.isEmpty() || seen.contains(key))
            continue;
        seen.insert(key);
        unique.append(tag);
    }
    return unique;
}

qint64 AIServiceCatalogue::daysSince(Date date, const QDateTime &now)
{
    // Brought into the zone of `now`, so both times are measured on the same calendar.
    const QDateTime from = date.toDateTime().toTimeZone(now.timeZone());
    qint64 days = from.daysTo(now);
    // daysTo counts midnights; a day has passed only when the clock has come
    // round again.
    if (days > 0 && from.addDays(days) > now)
        --days;
    // A date in the future counts as 0 days.
    return std::max<qint64>(days, 0);
}

} // namespace velmo
