/*
 * Scores every candidate row against the prompt and returns the row ids, best first. Prompt, row
 * text and artist all pass through the same folding, so they can be compared word by word. Matched
 * words, a named artist and phrases such as "most played" each add to a row's score. The rows are
 * then sorted by score, and unless the prompt asks about play counts, rows of equal score are
 * rearranged so that one artist doesn't fill the front.
 */
#include "velmo/ai/ai_catalogue_selection.h"

#include "platform/text_folding.h"
#include "velmo/library/name_keys.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace velmo {

namespace {

// The weights set which signal wins: a named artist is worth 100 matched words, while capped plays
// can add up to ten times the artist bonus.
constexpr qint64 kWordScore = 10;
constexpr qint64 kArtistBonus = 1000;
constexpr qint64 kMostPlayedCap = 10000;
// Kept above `kUnheardDays`, so on this term a row never played beats one last played any number
// of days ago.
constexpr qint64 kUnplayedScore = 500;
constexpr qint64 kUnheardDays = 365;
constexpr qint64 kFavoriteScore = 500;

struct Intents {
    bool mostPlayed = false;
    bool unplayed = false;
    bool favorite = false;
};

// Expects text from `searchFold`, where the apostrophe has become a space; that is why the phrase
// reads "haven t played". The phrases match as substrings, so "favourites" also counts as
// "favourite".
Intents intentsOf(const QString &folded)
{
    const auto has = [&folded](const char16_t *phrase) { return folded.contains(QStringView(phrase)); };
    return {
        .mostPlayed = has(u"most played"),
        .unplayed = has(u"unplayed") || has(u"never played") || has(u"haven t played") || has(u"overlooked"),
        .favorite = has(u"favourite") || has(u"favorite"),
    };
}

// The returned views point into `folded`, which must outlive the set and stay unmodified.
QSet<QStringView> wordsOf(const QString &folded)
{
    QSet<QStringView> words;
    for (const QStringView word : QStringView(folded).split(u' ', Qt::SkipEmptyParts))
        words.insert(word);
    return words;
}

struct Scored {
    qsizetype index = 0;
    qint64 score = 0;
};

} // namespace

const std::array<QString, 19> &AICatalogueSelection::stopWords()
{
    static const std::array<QString, 19> words {QStringLiteral("the"), QStringLiteral("and"), QStringLiteral("from"),
        QStringLiteral("with"), QStringLiteral("this"), QStringLiteral("that"), QStringLiteral("music"),
        QStringLiteral("tracks"), QStringLiteral("songs"), QStringLiteral("mix"), QStringLiteral("create"),
        QStringLiteral("build"), QStringLiteral("request"), QStringLiteral("only"), QStringLiteral("your"),
        QStringLiteral("library"), QStringLiteral("for"), QStringLiteral("make"), QStringLiteral("play")};
    return words;
}

QString AICatalogueSelection::searchFold(const QString &text)
{
    const QString folded = Text::fold(text, QStringLiteral("en_US_POSIX"));
    QString out;
    out.reserve(folded.size());
    bool pendingSpace = false;
    for (qsizetype i = 0; i < folded.size();) {
        char32_t scalar = folded[i].unicode();
        qsizetype length = 1;
        // A surrogate pair is classified and copied as one character, so letters beyond the 16-bit
        // range aren't split.
        if (QChar::isHighSurrogate(scalar) && i + 1 < folded.size() && folded[i + 1].isLowSurrogate()) {
            scalar = QChar::surrogateToUcs4(folded[i], folded[i + 1]);
            length = 2;
        }
        if (isAlphanumeric(scalar)) {
            // The space is written only once another kept character follows, which collapses runs
            // and leaves none at either end: " AC/DC! " becomes "ac dc".
            if (pendingSpace && !out.isEmpty())
                out.append(u' ');
            pendingSpace = false;
            out.append(QStringView(folded).mid(i, length));
        } else {
            pendingSpace = true;
        }
        i += length;
    }
    return out;
}

QList<qsizetype> AICatalogueSelection::rank(const QList<Candidate> &candidates, const QString &prompt)
{
    const QString folded = searchFold(prompt);
    QSet<QStringView> terms = wordsOf(folded);
    // Stop words leave only the term set. `folded` keeps them, so an artist such as "The Band" can
    // still be found in the prompt.
    for (const QString &stopWord : stopWords())
        terms.remove(stopWord);
    const Intents intents = intentsOf(folded);
    // Padding both sides lets an artist match only as whole words, even at the start or end of the
    // prompt: "cher" isn't found in "cherry songs".
    const QString paddedPrompt = u' ' + folded + u' ';

    QList<Scored> scored;
    scored.reserve(candidates.size());
    QHash<QString, QString> artistFoldOf;
    QList<QString> artistFolds;
    artistFolds.reserve(candidates.size());
    for (qsizetype index = 0; index < candidates.size(); ++index) {
        const Candidate &candidate = candidates[index];
        qint64 score = 0;
        const QString text = searchFold(candidate.text);
        // A set, so a word repeated in the row's text scores once: with the terms "jazz" and
        // "piano", "jazz jazz piano" earns 20.
        QSet<QStringView> matched;
        for (const QStringView word : QStringView(text).split(u' ', Qt::SkipEmptyParts)) {
            if (terms.contains(word))
                matched.insert(word);
        }
        score += kWordScore * matched.size();
        auto known = artistFoldOf.constFind(candidate.artist);
        if (known == artistFoldOf.constEnd())
            known = artistFoldOf.insert(candidate.artist, searchFold(candidate.artist));
        QString artist = *known;
        // The empty check matters when the prompt folds to nothing: the padded prompt is then two
        // spaces, which is just what an empty artist would search for.
        if (!artist.isEmpty() && paddedPrompt.contains(u' ' + artist + u' '))
            score += kArtistBonus;
        if (intents.mostPlayed)
            score += std::min(candidate.plays, kMostPlayedCap);
        // No plays gives 500; otherwise the days since the last play count up to 365. Played 30
        // days ago adds 30, 900 days ago adds 365, and an unknown date also adds 365.
        if (intents.unplayed) {
            if (candidate.plays == 0)
                score += kUnplayedScore;
            else
                score += candidate.daysSincePlayed ? std::min(*candidate.daysSincePlayed, kUnheardDays) : kUnheardDays;
        }
        if (intents.favorite && candidate.favorite)
            score += kFavoriteScore;
        scored.append({index, score});
        // Appended once per candidate in input order, so `artistFolds` can still be indexed by
        // `Scored::index` after the sort.
        artistFolds.append(std::move(artist));
    }
    std::sort(scored.begin(), scored.end(), [&candidates](const Scored &a, const Scored &b) {
        if (a.score != b.score)
            return a.score > b.score;
        // Ties fall back to the id, so the result doesn't depend on how `std::sort` treats equal
        // elements.
        return candidates[a.index].id < candidates[b.index].id;
    });

    QList<qsizetype> order;
    order.reserve(scored.size());
    // For these intents the score order is itself the answer, and taking turns would break up the
    // id order among ties.
    if (intents.mostPlayed || intents.unplayed) {
        for (const Scored &entry : scored)
            order.append(candidates[entry.index].id);
        return order;
    }
    // Within each score, artists take turns: every artist's first, then
    // every artist's second, and so on.
    for (qsizetype levelStart = 0; levelStart < scored.size();) {
        qsizetype levelEnd = levelStart;
        // Equal scores are adjacent after the sort, so each level is one run from `levelStart` up
        // to, but not including, `levelEnd`.
        while (levelEnd < scored.size() && scored[levelEnd].score == scored[levelStart].score)
            ++levelEnd;
        // (turn, artist group) of each id, the group numbered by its first id.
        struct Turn {
            qsizetype pass = 0;
            qsizetype group = 0;
            qsizetype id = 0;
        };
        QHash<QString, std::pair<qsizetype, qsizetype>> groups; // group, ids so far
        QList<Turn> turns;
        turns.reserve(levelEnd - levelStart);
        for (qsizetype i = levelStart; i < levelEnd; ++i) {
            const qsizetype index = scored[i].index;
            auto it = groups.find(artistFolds[index]);
            if (it == groups.end())
                it = groups.insert(artistFolds[index], {groups.size(), 0});
            // The old count becomes the turn and is then raised. Ids 0, 1, 2, 3 by artists A, A,
            // B, A get (0,0), (1,0), (0,1), (2,0), which sorts to 0, 2, 1, 3. No two turns in a
            // level share both numbers, so the order is fully determined.
            turns.append({it->second++, it->first, candidates[index].id});
        }
        std::sort(turns.begin(), turns.end(),
            [](const Turn &a, const Turn &b) { return a.pass != b.pass ? a.pass < b.pass : a.group < b.group; });
        for (const Turn &turn : turns)
            order.append(turn.id);
        levelStart = levelEnd;
    }
    return order;
}

} // namespace velmo
