/*
 * Decides whether a catalogue entry is the wanted album and which of several entries comes first.
 * Titles are turned into sets of alternative keys for the strict comparison, and into a base key
 * without performance brackets for the looser one; artists are compared by a key of their own. The
 * scores and orders build on these tests and on the words left over beyond the base title. Nothing
 * is kept between calls except constant word tables, which are built on first use.
 */
#include "velmo/online/candidate_matching.h"

#include "platform/icu_regex.h"
#include "platform/text_folding.h"
#include "velmo/online/scalars.h"
#include "velmo/online/title_keys.h"
#include "velmo/online/title_patterns.h"

#include <QSet>

#include <algorithm>
#include <array>
#include <cstdlib>

namespace velmo::ArtworkService {

namespace {

const QSet<QString> &liveWords()
{
    static const QSet<QString> words {QStringLiteral("live"), QStringLiteral("unplugged"), QStringLiteral("concert")};
    return words;
}

// The entries are single words because titles are compared word by word; "a cappella" is found
// through "cappella".
const QSet<QString> &derivativeWords()
{
    static const QSet<QString> words {QStringLiteral("karaoke"), QStringLiteral("tribute"),
        QStringLiteral("instrumental"), QStringLiteral("instrumentals"), QStringLiteral("acapella"),
        QStringLiteral("cappella"), QStringLiteral("commentary"), QStringLiteral("interview"), QStringLiteral("remix"),
        QStringLiteral("remixes"), QStringLiteral("remixed"), QStringLiteral("lullaby"), QStringLiteral("lullabies"),
        QStringLiteral("acoustic"), QStringLiteral("demo"), QStringLiteral("demos"), QStringLiteral("sped"),
        QStringLiteral("slowed"), QStringLiteral("reverb"), QStringLiteral("cover"), QStringLiteral("covers")};
    return words;
}

// A trailing bracket made up only of these words can be dropped from a title without making it
// another album.
const QSet<QString> &performanceQualifierWords()
{
    static const QSet<QString> words {QStringLiteral("live"), QStringLiteral("acoustic"), QStringLiteral("explicit"),
        QStringLiteral("clean"), QStringLiteral("version"), QStringLiteral("recording"), QStringLiteral("recordings"),
        QStringLiteral("mono"), QStringLiteral("stereo")};
    return words;
}

// The single letters i, v and x are not listed, so such a numeral counts only beside a word like
// "part" or "volume".
const QSet<QString> &sequenceWords()
{
    static const QSet<QString> words {QStringLiteral("part"), QStringLiteral("volume"), QStringLiteral("vol"),
        QStringLiteral("chapter"), QStringLiteral("book"), QStringLiteral("episode"), QStringLiteral("ii"),
        QStringLiteral("iii"), QStringLiteral("iv"), QStringLiteral("vi"), QStringLiteral("vii"),
        QStringLiteral("viii"), QStringLiteral("ix")};
    return words;
}

// Entries are looked up with the result of normalizedKey, so a new one must be written in that
// form.
const QSet<QString> &variousArtistsKeys()
{
    static const QSet<QString> keys {
        QStringLiteral("various artists"), QStringLiteral("various"), QStringLiteral("va"), QStringLiteral("v a")};
    return keys;
}

// Main title and subtitle separators, searched in this order.
const std::array<QString, 4> &subtitleSeparators()
{
    // The dashes include their spaces, so a hyphen inside a word does not split the title.
    static const std::array<QString, 4> separators {
        QStringLiteral(":"), QStringLiteral(" - "), QStringLiteral(" \u2013 "), QStringLiteral(" \u2014 ")};
    return separators;
}

QStringList words(const QString &key)
{
    return key.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Whether every scalar is a number character (general category N).
bool isNumber(const QString &word)
{
    // An empty word is no number; without this start value the loop would leave it true.
    bool number = !word.isEmpty();
    forEachScalar(word, [&number](char32_t scalar, QStringView) {
        const QChar::Category category = QChar::category(scalar);
        number = number
            && (category == QChar::Number_DecimalDigit || category == QChar::Number_Letter
                || category == QChar::Number_Other);
    });
    return number;
}

qsizetype scalarCount(const QString &word)
{
    qsizetype count = 0;
    forEachScalar(word, [&count](char32_t, QStringView) { ++count; });
    return count;
}

void appendVariant(QStringList &variants, const QString &variant)
{
    // An empty key must not get in as a variant, since it would equal an empty key of an unrelated
    // title.
    if (!variant.isEmpty() && !variants.contains(variant))
        variants.append(variant);
}

QString artistMatchKey(const QString &name)
{
    QString text = name;
    text.replace(QLatin1Char('&'), QLatin1String(" and "));
    QString key = normalizedKey(text);
    // The article goes while the spaces are still there, as afterwards "the" could not be told
    // from the start of "theory". The key "the salt and pepper" ends as "saltandpepper", so names
    // that differ only in spacing or a leading article agree.
    if (key.startsWith(QLatin1String("the ")))
        key.remove(0, 4);
    key.remove(QLatin1Char(' '));
    return key;
}

bool isLive(const QSet<QString> &titleWords)
{
    return titleWords.intersects(liveWords());
}

} // namespace

bool hasDistinctMarker(const QString &text)
{
    const QSet<QString> wordSet = titleWords(text);
    if (wordSet.intersects(liveWords()) || wordSet.intersects(derivativeWords()) || wordSet.intersects(sequenceWords()))
        return true;
    for (const QString &word : wordSet) {
        if (!isNumber(word))
            continue;
        // Only four digits starting with 19 or 20 pass as a year: "1984" is no marker, while "2"
        // and "2112" are. Scalars are counted because a digit outside the basic plane takes two
        // QChars.
        if (scalarCount(word) != 4)
            return true;
        if (!word.startsWith(QLatin1String("19")) && !word.startsWith(QLatin1String("20")))
            return true;
    }
    return false;
}

QStringList titleVariants(const QString &title, const std::optional<QString> &artist)
{
    const QString cleaned = cleanedAlbumTitle(title);
    const QString key = titleMatchKey(cleaned);
    if (!artist)
        return {key};
    const QString artistKey = titleMatchKey(*artist);
    // For a self-titled album, taking out the artist's name would leave nothing to compare, so the
    // full key is the only variant.
    if (artistKey.isEmpty() || artistKey == key)
        return {key};

    QStringList variants {key};
    const QLatin1String the("the ");
    if (key.startsWith(the))
        appendVariant(variants, key.mid(4));
    for (const QString &separator : subtitleSeparators()) {
        const qsizetype at = cleaned.indexOf(separator);
        // A subtitle may go only if it does not name another release. "Night Drive: The Journey"
        // also yields "night drive", but "Night Drive: Volume 2" does not.
        if (at < 0 || hasDistinctMarker(cleaned.mid(at + separator.size())))
            continue;
        const QString main = titleMatchKey(cleaned.left(at));
        // A single word is too general to stand for the album, so a one-word main title adds no
        // variant.
        if (words(main).size() >= 2)
            appendVariant(variants, main);
    }
    // The added space makes the name match as whole words only, and the same holds for the end of
    // the key below.
    if (key.startsWith(artistKey + QLatin1Char(' ')))
        appendVariant(variants, key.mid(artistKey.size() + 1));
    if (key.endsWith(QLatin1Char(' ') + artistKey))
        appendVariant(variants, key.left(key.size() - artistKey.size() - 1));
    // In compilations the name may stand anywhere, so it is removed as a whole word wherever it
    // occurs. It is escaped because it becomes part of a pattern, and splitting and joining closes
    // the gap it leaves.
    if (key.contains(QLatin1String("best of")) || key.contains(QLatin1String("greatest hits"))) {
        const IcuRegex artistWord(QStringLiteral("\\b") + IcuRegex::escaped(artistKey) + QStringLiteral("\\b"));
        appendVariant(variants, words(artistWord.replaceAll(key)).join(QLatin1Char(' ')));
    }
    if (key.contains(QLatin1String("storytellers")) && key.endsWith(QLatin1String(" live")))
        appendVariant(variants, key.left(key.size() - 5));
    // The loop appends to variants, which could invalidate its own iterators, so it runs over a
    // copy. It is needed because earlier steps can expose an article: for the artist "blue birds",
    // "blue birds the early years" gives "the early years" and here "early years".
    const QStringList before = variants;
    for (const QString &variant : before) {
        if (variant.startsWith(the))
            appendVariant(variants, variant.mid(4));
    }
    return variants;
}

bool titlesMatch(const QString &candidateTitle, const QString &albumTitle, const std::optional<QString> &artist)
{
    const QStringList candidateVariants = titleVariants(candidateTitle, artist);
    const QStringList albumVariants = titleVariants(albumTitle, artist);
    for (const QString &l : candidateVariants) {
        QStringList lWords = words(l);
        std::sort(lWords.begin(), lWords.end());
        for (const QString &m : albumVariants) {
            if (l == m)
                return true;
            // Word order is ignored only from four words up: "songs from the north" matches "from
            // the north songs", but "red blue" does not match "blue red". Sorted lists rather than
            // sets are compared, so repeated words must occur equally often.
            if (lWords.size() < 4)
                continue;
            QStringList mWords = words(m);
            std::sort(mWords.begin(), mWords.end());
            if (lWords == mWords)
                return true;
        }
    }
    return false;
}

QString liveBaseKey(const QString &title)
{
    const IcuRegex &trailingGroup = TitlePatterns::shared().trailingBracketGroup();
    QString base = cleanedAlbumTitle(title);
    // At most four trailing groups are taken off, the last one first. "Night Drive (Live)
    // (Stereo)" needs two steps to reach "Night Drive".
    for (int step = 0; step < 4; ++step) {
        const std::optional<IcuRegex::Match> match = trailingGroup.firstMatch(base);
        if (!match)
            break;
        const QSet<QString> groupWords = titleWords(base.mid(match->start, match->length()));
        if (groupWords.isEmpty())
            break;
        const bool onlyQualifiers = std::all_of(groupWords.begin(), groupWords.end(),
            [](const QString &word) { return performanceQualifierWords().contains(word); });
        // An acoustic edition counts as a recording of its own, so "(Acoustic)" stays in the base,
        // while "(Live Acoustic)" is dropped like other live brackets.
        if (!onlyQualifiers
            || (groupWords.contains(QStringLiteral("acoustic")) && !groupWords.contains(QStringLiteral("live"))))
            break;
        // Trimming puts the next bracket group at the very end of the text again, ready for the
        // next step.
        base = Text::trimmedWhitespace(base.left(match->start));
    }
    // If the brackets were the whole title, the full title is used, so the key does not become
    // empty through the stripping.
    QString key = titleMatchKey(base.isEmpty() ? title : base);
    if (key.startsWith(QLatin1String("mtv ")))
        key.remove(0, 4);
    return key;
}

bool looseLiveMatch(const QString &candidateTitle, const QString &albumTitle)
{
    const QString base = liveBaseKey(albumTitle);
    // Two titles without a usable key would otherwise count as the same album.
    if (base.isEmpty() || liveBaseKey(candidateTitle) != base)
        return false;
    const QSet<QString> candidateWords = titleWords(candidateTitle);
    const QSet<QString> albumWords = titleWords(albumTitle);
    // Derivative words are refused only if the wanted title lacks them, so a search for a remix
    // album still accepts remixes.
    QSet<QString> derivative = derivativeWords() - albumWords;
    // The base key drops "(Live Acoustic)", so the word must not rule out a live candidate here.
    // "Night Drive (Live)" thus accepts "Night Drive (Live Acoustic)", but not "Night Drive
    // (Stereo)", which is not live.
    if (isLive(candidateWords))
        derivative.remove(QStringLiteral("acoustic"));
    if (candidateWords.intersects(derivative))
        return false;
    return isLive(candidateWords) == isLive(albumWords);
}

bool artistsMatch(const QString &candidateArtist, const QString &wantedArtist)
{
    const QString candidateKey = artistMatchKey(candidateArtist);
    // The check for an empty key keeps two missing names from passing as the same artist.
    return !candidateKey.isEmpty() && candidateKey == artistMatchKey(wantedArtist);
}

bool isVariousArtistsCredit(const QString &candidateArtist)
{
    return variousArtistsKeys().contains(normalizedKey(candidateArtist));
}

int albumSearchScore(const ArtworkCandidate &candidate, const QString &albumTitle, const QString &artist)
{
    // A loose title by the right artist gets 250, ahead of the 200 for an exact title by someone
    // else, before the shared words add 4 points each.
    int score = 0;
    if (artistsMatch(candidate.artist, artist))
        score += 100;
    if (titlesMatch(candidate.title, albumTitle, artist))
        score += 200;
    else if (looseLiveMatch(candidate.title, albumTitle))
        score += 150;
    score += 4 * int((titleWords(albumTitle) & titleWords(candidate.title)).size());
    return score;
}

int titleQualifierScore(const QString &candidateTitle, const QString &albumTitle)
{
    const QStringList coreWords = words(liveBaseKey(albumTitle));
    const QSet<QString> core(coreWords.begin(), coreWords.end());
    // Only words outside the base title count. For "Night Drive (Live Acoustic)", the candidate
    // "Night Drive (Live Stereo)" scores 10 - 1 = 9 and plain "Night Drive" scores 0; a missing
    // word costs nothing.
    const QSet<QString> albumExtra = titleWords(albumTitle) - core;
    const QSet<QString> candidateExtra = titleWords(candidateTitle) - core;
    int score = 0;
    for (const QString &word : candidateExtra)
        score += albumExtra.contains(word) ? 10 : -1;
    return score;
}

int yearDistance(std::optional<int> candidateYear, int wantedYear)
{
    // The fixed distance puts a candidate without a year behind any that lies less than 10000
    // years away.
    if (!candidateYear)
        return 10000;
    // The subtraction is done in 64 bits, as the difference of two extreme int values would
    // overflow.
    return int(std::llabs(qint64(*candidateYear) - qint64(wantedYear)));
}

bool yearProximityOrder(const ArtworkCandidate &a, const ArtworkCandidate &b, std::optional<int> wantedYear)
{
    // Without a wanted year neither candidate comes before the other, so a stable sort leaves the
    // list as it was.
    return wantedYear && *wantedYear > 0 && yearDistance(a.year, *wantedYear) < yearDistance(b.year, *wantedYear);
}

bool qualifierThenYearOrder(
    const ArtworkCandidate &a, const ArtworkCandidate &b, const QString &albumTitle, std::optional<int> wantedYear)
{
    const int aScore = titleQualifierScore(a.title, albumTitle);
    const int bScore = titleQualifierScore(b.title, albumTitle);
    // The year decides only between equal qualifier scores, so a closer edition wins over a closer
    // year.
    if (aScore != bScore)
        return aScore > bScore;
    return yearProximityOrder(a, b, wantedYear);
}

} // namespace velmo::ArtworkService
