/*
 * Reduces titles and artist names to comparable keys and picks the artist to search covers with.
 * Text flows through layers: strippedAlbumTitle removes trailing tags, normalizedKey folds what is
 * left and unifies volume numbers, and titleMatchKey adds cleanedAlbumTitle before it and part
 * numbers after it. searchArtist compares names by normalizedKey but returns them in a spelling
 * taken from the tags. The patterns come from the shared TitlePatterns object, and several steps
 * depend on running before punctuation is dropped.
 */
#include "velmo/online/title_keys.h"

#include "platform/text_folding.h"
#include "velmo/library/name_keys.h"
#include "velmo/online/scalars.h"
#include "velmo/online/title_patterns.h"

namespace velmo::ArtworkService {

namespace {

// Upper bound on the stripping loops; they normally end sooner, at the first pass that changes
// nothing.
constexpr int kMaxPasses = 6;

QString fold(const QString &text)
{
    return Text::fold(text, Text::currentLocaleName());
}

// The letter, mark and digit runs of the text, joined by one space.
QString alphanumericWords(const QString &text)
{
    QString words;
    words.reserve(text.size());
    bool pendingSpace = false;
    forEachScalar(text, [&](char32_t scalar, QStringView units) {
        if (!isAlphanumeric(scalar)) {
            // A space is owed only once a word has been written, and it is paid only when another
            // word follows. So the result has no space at either end: "(a)--b!" gives "a b".
            pendingSpace = !words.isEmpty();
            return;
        }
        if (pendingSpace)
            words += QLatin1Char(' ');
        pendingSpace = false;
        words += units;
    });
    return words;
}

QString removeAll(const IcuRegex &pattern, const QString &text)
{
    return pattern.replaceAll(text);
}

// White space, line breaks and the four brackets.
bool isCreditTrimmed(QChar c)
{
    return c.isSpace() || c == QLatin1Char('(') || c == QLatin1Char(')') || c == QLatin1Char('[')
        || c == QLatin1Char(']');
}

QString trimmedCredit(const QString &text)
{
    return trimmedWhere(text, isCreditTrimmed);
}

} // namespace

bool isPlaceholderArtist(const QString &text)
{
    static const QSet<QString> placeholders {QString(), QStringLiteral("various"), QStringLiteral("various artists"),
        QStringLiteral("va"), QStringLiteral("v a"), QStringLiteral("compilation"), QStringLiteral("unknown artist")};
    return placeholders.contains(alphanumericWords(fold(text)));
}

QString strippedAlbumTitle(const QString &title)
{
    const TitlePatterns &patterns = TitlePatterns::shared();
    const QString start = Text::trimmedWhitespace(title);
    QString current = start;
    // The patterns match only at the end of the text, so removing one tag can expose another that
    // an earlier pattern handles. "Album (Deluxe Edition) [Disc 1]" loses the disc in the first
    // pass and the edition in the second; the third changes nothing and ends the loop.
    for (int pass = 0; pass < kMaxPasses; ++pass) {
        QString next = current;
        for (const IcuRegex *tag : patterns.strippedTags())
            next = removeAll(*tag, next);
        next = Text::trimmedWhitespace(next);
        if (next == current)
            break;
        current = next;
    }
    // A title such as "(Deluxe Edition)" would be stripped to nothing, so it falls back to its
    // trimmed original.
    return current.isEmpty() ? start : current;
}

QString normalizedKey(const QString &text)
{
    const TitlePatterns &patterns = TitlePatterns::shared();
    // The suffix has to go before alphanumericWords runs, because its pattern needs the hyphen:
    // "Title - EP" becomes "title", not "title ep".
    QString key = removeAll(patterns.releaseTypeSuffix(), strippedAlbumTitle(text));
    key = alphanumericWords(fold(key));
    // The order counts: "vol" is spelled out first so that the numeral patterns can match. "Hits,
    // Vol. II" goes from "hits vol ii" to "hits volume ii" to "hits volume 2".
    for (const TitleRewrite &rewrite : patterns.volumeRewrites())
        key = rewrite.pattern.replaceAll(key, rewrite.replacement);
    return key;
}

std::optional<QString> bestOfSubject(const QString &title)
{
    const TitlePatterns &patterns = TitlePatterns::shared();
    const std::optional<IcuRegex::Match> match = patterns.bestOfTitle().firstMatch(title);
    if (!match)
        return std::nullopt;
    // The subject is what follows the lead words inside the match. In "The Very Best of Somebody
    // (Live)" the match ends before the bracket, the lead ends after "Best of ", and "Somebody"
    // remains.
    const QString matched = title.mid(match->start, match->length());
    const std::optional<IcuRegex::Match> lead = patterns.bestOfLead().firstMatch(matched);
    if (!lead)
        return std::nullopt;
    const QString subject = Text::trimmedWhitespace(matched.mid(lead->end));
    if (subject.isEmpty())
        return std::nullopt;
    return subject;
}

QStringList artistCredits(const QString &artist)
{
    // Separators of varying length become one control character, which names are not expected to
    // contain, so that a plain split does the rest.
    const QChar separator(0x1F);
    const QString split = TitlePatterns::shared().creditSeparators().replaceAll(artist, QString(separator));
    QStringList credits;
    for (const QString &piece : split.split(separator)) {
        // The separator pattern swallows an opening bracket but not the closing one: "A (feat. B)"
        // splits into "A" and "B)", and the trimming turns the latter into "B".
        const QString credit = trimmedCredit(piece);
        if (!credit.isEmpty() && !isPlaceholderArtist(credit))
            credits.append(credit);
    }
    return credits;
}

QString cleanedAlbumTitle(const QString &title)
{
    const TitlePatterns &patterns = TitlePatterns::shared();
    QString current = strippedAlbumTitle(title);
    for (int pass = 0; pass < kMaxPasses; ++pass) {
        QString next = current;
        for (const IcuRegex *tag : patterns.cleanedTags())
            next = removeAll(*tag, next);
        // Stripping runs again because a removed tag may have hidden another: "Album (Deluxe)
        // [Disc 1: Live]" first loses its disc group here, and only then can "(Deluxe)" be
        // stripped.
        next = strippedAlbumTitle(Text::trimmedWhitespace(next));
        if (next == current)
            break;
        current = next;
    }
    // There is no fallback to the original here: "[Disc 1]" survives strippedAlbumTitle but ends
    // up empty, which callers must expect.
    return current;
}

QString titleMatchKey(const QString &title)
{
    QString text = cleanedAlbumTitle(title);
    // This must precede normalizedKey, which would drop the "&" as punctuation. The added spaces
    // keep "A&B" from running together, giving "a and b".
    text.replace(QLatin1Char('&'), QLatin1String(" and "));
    QString key = normalizedKey(text);
    // These run on the finished key, where "Suite, Pt. II" is already "suite pt ii"; it becomes
    // "suite part ii", then "suite part 2".
    for (const TitleRewrite &rewrite : TitlePatterns::shared().partRewrites())
        key = rewrite.pattern.replaceAll(key, rewrite.replacement);
    return key;
}

QSet<QString> titleWords(const QString &title)
{
    // Skipping empty parts makes an empty key yield an empty set instead of a set holding one
    // empty word.
    const QStringList words = titleMatchKey(title).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return QSet<QString>(words.begin(), words.end());
}

std::optional<QString> searchArtist(
    const std::optional<QString> &albumArtist, const QString &albumTitle, const QStringList &trackArtists)
{
    if (albumArtist) {
        const QString artist = Text::trimmedWhitespace(*albumArtist);
        if (!artist.isEmpty() && !isPlaceholderArtist(artist))
            return artist;
    }

    struct Primary {
        QString name;
        QString key;
    };
    // The main artist of each track in track order, with featured guests cut off: "A feat. B"
    // counts as "A".
    QList<Primary> primaries;
    for (const QString &trackArtist : trackArtists) {
        const QString name = Text::trimmedWhitespace(TitlePatterns::shared().featuredPart().replaceAll(trackArtist));
        if (name.isEmpty() || isPlaceholderArtist(name))
            continue;
        const QString key = normalizedKey(name);
        if (!key.isEmpty())
            primaries.append({name, key});
    }
    if (primaries.isEmpty())
        return std::nullopt;

    if (const std::optional<QString> subject = bestOfSubject(albumTitle)) {
        const QString subjectKey = normalizedKey(*subject);
        // An empty key would be "contained" in every name.
        if (!subjectKey.isEmpty()) {
            for (const Primary &primary : primaries) {
                // Containment is tried both ways, so the subject key "foos" finds "the foos" and
                // the reverse. The first match in track order wins.
                if (primary.key == subjectKey || primary.key.contains(subjectKey) || subjectKey.contains(primary.key))
                    return primary.name;
            }
        }
    }

    QStringList texts;
    QSet<QString> textKeys;
    for (const QString &trackArtist : trackArtists) {
        if (Text::trimmedWhitespace(trackArtist).isEmpty())
            continue;
        texts.append(trackArtist);
        textKeys.insert(normalizedKey(trackArtist));
    }
    // With a single distinct credit there is nothing to intersect. If all tracks say "A feat. B",
    // the main artist "A" is the answer, provided the tracks agree on one.
    if (textKeys.size() < 2) {
        QSet<QString> primaryKeys;
        for (const Primary &primary : primaries)
            primaryKeys.insert(primary.key);
        if (primaryKeys.size() == 1)
            return primaries.first().name;
        return std::nullopt;
    }

    const QStringList firstCredits = artistCredits(texts.first());
    // A first track that credits only placeholders leaves no common artist; a later one has the
    // same effect by emptying the intersection.
    if (firstCredits.isEmpty())
        return std::nullopt;
    QSet<QString> common;
    for (const QString &credit : firstCredits)
        common.insert(normalizedKey(credit));
    // Keeps the keys credited on all tracks: "A & B", "A feat. C" and "A" give {a, b}, then {a},
    // then {a}.
    for (qsizetype i = 1; i < texts.size(); ++i) {
        QSet<QString> keys;
        for (const QString &credit : artistCredits(texts[i]))
            keys.insert(normalizedKey(credit));
        common.intersect(keys);
    }
    // Two artists shared by all tracks are as inconclusive as none, so neither is chosen.
    if (common.size() != 1)
        return std::nullopt;
    const QString only = *common.begin();
    // The key is folded text, so the name is returned as the first track spells it.
    for (const QString &credit : firstCredits) {
        if (normalizedKey(credit) == only)
            return credit;
    }
    return std::nullopt;
}

} // namespace velmo::ArtworkService
