/*
 * Turns the bytes of a search results page into video candidates and ranks them for an artist.
 * candidates() looks for a marker, cuts out the object behind it with objectEnd(), decodes that
 * slice with decodeRenderer() and shapes it with candidate(). bestCandidate() then runs score()
 * over such a list, and score() rests on matchesArtist() and startsWithArtist(), which compare the
 * word lists made by tokens(). The two halves share no state, so each checks the video id for
 * itself.
 */
#include "velmo/artists/artist_video_discovery.h"

#include "platform/json_coding.h"
#include "platform/text_folding.h"
#include "velmo/library/name_keys.h"

#include <QJsonDocument>
#include <QSet>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace velmo::ArtistVideoDiscovery {

namespace {

// One `videoRenderer` object as it is read: the listed keys only, each of its
// own JSON type (a wrong type fails the whole object; null is absent).
struct Renderer {
    // A text comes as one string or as a list of runs. Both stay optional so that text() can tell
    // an absent simpleText from an empty one.
    struct TextBlock {
        std::optional<QString> simpleText;
        std::optional<QList<std::optional<QString>>> runs; // each run's text

        // simpleText when present (even empty), else the runs' texts joined.
        QString text() const
        {
            if (simpleText)
                return *simpleText;
            // Runs are joined with nothing between them: "Nova", " - " and "Dawn" give "Nova -
            // Dawn". A run without a text adds nothing.
            QString joined;
            if (runs) {
                for (const std::optional<QString> &run : *runs) {
                    if (run)
                        joined += *run;
                }
            }
            return joined;
        }
    };
    struct Thumbnail {
        std::optional<QString> url;
        std::optional<qint64> width;
        std::optional<qint64> height;
    };

    QString videoId;
    std::optional<TextBlock> title;
    std::optional<TextBlock> ownerText;
    std::optional<TextBlock> longBylineText;
    std::optional<QList<Thumbnail>> thumbnails;
};

bool present(const QJsonObject &object, const QString &key)
{
    const auto it = object.constFind(key);
    return it != object.constEnd() && !it->isNull();
}

// The optional readers share one convention: an absent value gives nullopt and leaves `ok` alone,
// while a wrong type gives nullopt and clears `ok`. None of them sets `ok` back to true, so a
// caller can make many reads and test the flag once at the end.
std::optional<QString> optionalString(const QJsonObject &object, const QString &key, bool &ok)
{
    if (!present(object, key))
        return std::nullopt;
    const QJsonValue value = object.value(key);
    if (!value.isString()) {
        ok = false;
        return std::nullopt;
    }
    return value.toString();
}

std::optional<qint64> optionalInteger(const QJsonObject &object, const QString &key, bool &ok)
{
    if (!present(object, key))
        return std::nullopt;
    const std::optional<qint64> value = Json::toInteger(object.value(key));
    if (!value)
        ok = false;
    return value;
}

// The elements of an optional array of objects, each read by `read`.
template<typename T, typename Read>
std::optional<QList<T>> optionalObjects(const QJsonObject &object, const QString &key, bool &ok, Read read)
{
    if (!present(object, key))
        return std::nullopt;
    const QJsonValue value = object.value(key);
    if (!value.isArray()) {
        ok = false;
        return std::nullopt;
    }
    QList<T> list;
    for (const QJsonValue &element : value.toArray()) {
        if (!element.isObject()) {
            ok = false;
            return std::nullopt;
        }
        // `read` may clear `ok` without stopping this loop; the list is still returned, and
        // decodeRenderer() discards it with the rest.
        list.append(read(element.toObject()));
    }
    return list;
}

std::optional<QJsonObject> optionalObject(const QJsonObject &object, const QString &key, bool &ok)
{
    if (!present(object, key))
        return std::nullopt;
    const QJsonValue value = object.value(key);
    if (!value.isObject()) {
        ok = false;
        return std::nullopt;
    }
    return value.toObject();
}

std::optional<Renderer::TextBlock> textBlock(const QJsonObject &object, const QString &key, bool &ok)
{
    const std::optional<QJsonObject> block = optionalObject(object, key, ok);
    if (!block)
        return std::nullopt;
    Renderer::TextBlock result;
    result.simpleText = optionalString(*block, QStringLiteral("simpleText"), ok);
    result.runs = optionalObjects<std::optional<QString>>(*block, QStringLiteral("runs"), ok,
        [&ok](const QJsonObject &run) { return optionalString(run, QStringLiteral("text"), ok); });
    return result;
}

std::optional<Renderer> decodeRenderer(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue id = object.value(QStringLiteral("videoId"));
    // The id is the one required member, so here null counts as a failure, unlike in the optional
    // readers.
    if (!id.isString())
        return std::nullopt;
    bool ok = true;
    Renderer renderer;
    renderer.videoId = id.toString();
    renderer.title = textBlock(object, QStringLiteral("title"), ok);
    renderer.ownerText = textBlock(object, QStringLiteral("ownerText"), ok);
    renderer.longBylineText = textBlock(object, QStringLiteral("longBylineText"), ok);
    if (const std::optional<QJsonObject> set = optionalObject(object, QStringLiteral("thumbnail"), ok)) {
        renderer.thumbnails = optionalObjects<Renderer::Thumbnail>(
            *set, QStringLiteral("thumbnails"), ok, [&ok](const QJsonObject &item) {
                return Renderer::Thumbnail {optionalString(item, QStringLiteral("url"), ok),
                    optionalInteger(item, QStringLiteral("width"), ok),
                    optionalInteger(item, QStringLiteral("height"), ok)};
            });
    }
    // One mistyped member rejects the object even when the id is good: a number as the title's
    // simpleText is enough.
    if (!ok)
        return std::nullopt;
    return renderer;
}

// Counts characters as a reader sees them: a letter followed by a combining accent is two code
// units but one cluster. Empty text gives 0.
qsizetype graphemeCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

bool isVideoID(const QString &id)
{
    // Cheap bounds first: 11 clusters need 11 to many code units.
    return id.size() >= 11 && graphemeCount(id) == 11;
}

QString cleaned(const QString &text)
{
    return Text::trimmedWhitespace(decodeEntities(text));
}

// Each side clamped to 0 … 2^31, so that the product fits in 64 bits.
qint64 area(const Renderer::Thumbnail &item)
{
    // At the limit the product is 2^31 times 2^31 = 2^62, still below the signed maximum of 2^63 -
    // 1. A missing or negative side counts as 0.
    static constexpr qint64 kMaximumSide = qint64(1) << 31;
    const auto side
        = [](const std::optional<qint64> &value) { return std::clamp<qint64>(value.value_or(0), 0, kMaximumSide); };
    return side(item.width) * side(item.height);
}

ArtistVideoCandidate candidate(const Renderer &renderer)
{
    ArtistVideoCandidate result;
    result.videoID = renderer.videoId;
    result.title = cleaned(renderer.title ? renderer.title->text() : QString());
    // ownerText wins by being present, even if its text is empty; longBylineText serves only when
    // ownerText is absent.
    const std::optional<Renderer::TextBlock> &byline
        = renderer.ownerText ? renderer.ownerText : renderer.longBylineText;
    result.byline = cleaned(byline ? byline->text() : QString());
    QList<std::pair<qint64, QUrl>> thumbnails;
    for (const Renderer::Thumbnail &item : renderer.thumbnails.value_or(QList<Renderer::Thumbnail> {})) {
        if (!item.url || item.url->isEmpty())
            continue;
        // Strict parsing leaves a malformed address invalid instead of correcting it, so it is
        // dropped by the check below.
        const QUrl url(*item.url, QUrl::StrictMode);
        if (url.isValid())
            thumbnails.append({area(item), url});
    }
    // 1280 by 720 (921600) goes before 480 by 360 (172800). The sort is stable, so equal areas
    // keep their page order, and entries without a size, having area 0, go last.
    std::stable_sort(
        thumbnails.begin(), thumbnails.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    for (const auto &[size, url] : thumbnails)
        result.thumbnailURLs.append(url);
    return result;
}

// The index just past the `}` that closes the object opening at `start`;
// none when the page ends first.
std::optional<qsizetype> objectEnd(const QByteArray &page, qsizetype start)
{
    // Braces count only outside strings. In {"a":"}"} the brace at index 6 is inside a string and
    // is passed over; the one at index 8 closes the object, and the result is 9.
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    const char *bytes = page.constData();
    for (qsizetype i = start; i < page.size(); ++i) {
        // Scanning single bytes works for UTF-8, where quotes, backslashes and braces never occur
        // inside a multi-byte character.
        const char byte = bytes[i];
        if (inString) {
            // An escape covers exactly one byte, so an escaped quote does not end the string,
            // while a quote after an escaped backslash does.
            if (escaped)
                escaped = false;
            else if (byte == '\\')
                escaped = true;
            else if (byte == '"')
                inString = false;
        } else if (byte == '"') {
            inString = true;
        } else if (byte == '{') {
            ++depth;
        } else if (byte == '}') {
            if (depth == 1)
                return i + 1;
            --depth;
        }
    }
    return std::nullopt;
}

bool containsAll(const QStringList &words, const QStringList &in)
{
    // As a set, repeated words count once; matchesArtist() adds the joined comparison, which does
    // see repeats and order.
    const QSet<QString> set(in.cbegin(), in.cend());
    return std::all_of(words.cbegin(), words.cend(), [&set](const QString &word) { return set.contains(word); });
}

} // namespace

QList<ArtistVideoCandidate> candidates(const QByteArray &page, int limit)
{
    QList<ArtistVideoCandidate> result;
    if (limit < 1)
        return result;
    static const QByteArray kMarker = QByteArrayLiteral("\"videoRenderer\":");
    QSet<QString> seen;
    qsizetype position = 0;
    // The limit counts accepted candidates; rejected objects and duplicates do not use it up.
    while (result.size() < limit) {
        const qsizetype found = page.indexOf(kMarker, position);
        if (found < 0)
            break;
        // Moves past the marker before any check, so that each `continue` below resumes further on
        // and the loop ends.
        position = found + kMarker.size();
        qsizetype start = position;
        while (start < page.size() && page.at(start) == ' ')
            ++start;
        if (start >= page.size())
            break;
        if (page.at(start) != '{')
            continue;
        const std::optional<qsizetype> end = objectEnd(page, start);
        // Without a closing brace the search resumes just behind the marker, not at the end of the
        // page, so later markers still get their turn.
        if (!end)
            continue;
        // Skips the whole object whether or not it decodes, so a marker nested inside it is not
        // read as a result of its own.
        position = *end;
        const std::optional<Renderer> renderer = decodeRenderer(page.mid(start, *end - start));
        if (!renderer || !isVideoID(renderer->videoId) || seen.contains(renderer->videoId))
            continue;
        seen.insert(renderer->videoId);
        result.append(candidate(*renderer));
    }
    return result;
}

std::optional<int> score(const ArtistVideoCandidate &candidate, const QString &artist)
{
    if (!isVideoID(candidate.videoID))
        return std::nullopt;
    // Title and byline are searched as one text, so a video whose title omits the artist still
    // counts when the channel name has it.
    if (!matchesArtist(artist, candidate.title + QLatin1Char(' ') + candidate.byline))
        return std::nullopt;
    const QString lt = candidate.title.toLower();
    // These match anywhere in the title, even inside a longer word, and the byline is not searched
    // for them.
    for (const char *skipped : {"reaction", "karaoke", "tutorial", "tribute", "cover by"}) {
        if (lt.contains(QLatin1String(skipped)))
            return std::nullopt;
    }
    // For the artist "Nova", the title "Nova - Dawn (Official Video)" on the channel "Nova" scores
    // 132 + 80 + 50 = 262. The longer phrases are tested first because each contains "official".
    // "Official music video" also earns the 15 below, which gives the highest total, 140 + 15 + 80
    // + 50 = 285.
    int points = 100;
    if (lt.contains(QLatin1String("official music video")))
        points = 140;
    else if (lt.contains(QLatin1String("official video")))
        points = 132;
    else if (lt.contains(QLatin1String("official")))
        points = 120;
    if (lt.contains(QLatin1String("music video")))
        points += 15;
    if (startsWithArtist(artist, candidate.title))
        points += 80;
    // The byline earns 50 or 12, never both: the smaller sum is for a channel that names the
    // artist further along.
    if (startsWithArtist(artist, candidate.byline))
        points += 50;
    else if (matchesArtist(artist, candidate.byline))
        points += 12;
    return points;
}

std::optional<ArtistVideoCandidate> bestCandidate(const QList<ArtistVideoCandidate> &candidates, const QString &artist)
{
    // Placeholder names stop here, before scoring, because score() itself does not exclude them.
    if (!normalizedArtist(artist))
        return std::nullopt;
    std::optional<ArtistVideoCandidate> best;
    int bestScore = 0;
    for (const ArtistVideoCandidate &candidate : candidates) {
        const std::optional<int> points = score(candidate, artist);
        // The strict comparison lets the earlier candidate win a tie.
        if (points && (!best || *points > bestScore)) {
            best = candidate;
            bestScore = *points;
        }
    }
    return best;
}

std::optional<QString> normalizedArtist(const QString &artist)
{
    const QString key = Text::fold(Text::trimmedWhitespace(artist), Text::currentLocaleName()).toLower();
    static const QStringList kExcluded = {QStringLiteral("various artists"), QStringLiteral("various"),
        QStringLiteral("unknown artist"), QStringLiteral("unknown")};
    // Compared after trimming and folding, so " Unknown Artist " is excluded too.
    if (key.isEmpty() || kExcluded.contains(key))
        return std::nullopt;
    return key;
}

QStringList tokens(const QString &text)
{
    const QString folded = Text::fold(text, Text::currentLocaleName()).toLower();
    QStringList words;
    QString word;
    for (qsizetype i = 0; i < folded.size(); ++i) {
        const QChar unit = folded.at(i);
        char32_t scalar = unit.unicode();
        qsizetype length = 1;
        // A character outside the basic plane takes two UTF-16 units; they are joined so that the
        // letter test sees the whole character. An unpaired surrogate is tested by itself.
        if (unit.isHighSurrogate() && i + 1 < folded.size() && folded.at(i + 1).isLowSurrogate()) {
            scalar = QChar::surrogateToUcs4(unit, folded.at(i + 1));
            length = 2;
        }
        if (isAlphanumeric(scalar)) {
            word += folded.mid(i, length);
        } else if (!word.isEmpty()) {
            words.append(word);
            word.clear();
        }
        // The loop adds one more, so a pair advances by two in all.
        i += length - 1;
    }
    // The loop stores a word only on reaching a separator, so one that runs to the end of the text
    // is added here.
    if (!word.isEmpty())
        words.append(word);
    return words;
}

bool matchesArtist(const QString &artist, const QString &text)
{
    const QStringList a = tokens(artist);
    const QStringList t = tokens(text);
    if (a.isEmpty() || t.isEmpty())
        return false;
    // For "Red Sky", the text "Sky over Red" has both words, but "skyoverred" does not contain
    // "redsky", so it fails; "Live: Red Sky" passes. The first test keeps "redsky" from matching
    // within other words, as in "Bored Skyline".
    return containsAll(a, t) && t.join(QString()).contains(a.join(QString()));
}

bool startsWithArtist(const QString &artist, const QString &text)
{
    const QStringList a = tokens(artist);
    const QStringList t = tokens(text);
    // Compares whole words, so "Novas Live" does not start with the artist "Nova". An artist
    // without any words starts nothing.
    return !a.isEmpty() && t.size() >= a.size() && t.mid(0, a.size()) == a;
}

QString decodeEntities(const QString &text)
{
    QString result = text;
    // The order matters: decoding the ampersand first turns "&amp;#39;" into "&#39;", which the
    // next line makes an apostrophe.
    result.replace(QLatin1String("&amp;"), QLatin1String("&"));
    result.replace(QLatin1String("&#39;"), QLatin1String("'"));
    result.replace(QLatin1String("&quot;"), QLatin1String("\""));
    return result;
}

} // namespace velmo::ArtistVideoDiscovery
