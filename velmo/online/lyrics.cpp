/*
 * Reads lyrics from LRC or plain text and from JSON records, and writes the JSON form.
 * Lyrics::parse() splits the text into lines, collects the tagged ones in one pass and then
 * decides whether the whole text counts as synced; if not, it goes over the same lines again as
 * plain text. JSON reading is strict, so one bad line fails the record, and toJson() writes the
 * keys that fromJson() asks for. Text is compared by canonical equivalence, so composed and
 * decomposed accents are equal.
 */
#include "velmo/online/lyrics.h"

#include "platform/icu_regex.h"
#include "platform/json_coding.h"
#include "platform/text_folding.h"
#include "velmo/online/scalars.h"

#include <QJsonArray>

#include <algorithm>

namespace velmo {

namespace {

// A run of time tags at the start of a line; group 1 holds the run.
const IcuRegex &leadingTags()
{
    // Tags must follow each other directly: "[00:10.5][01:30]la" has a run of two. Header tags
    // such as "[ar:Name]" have no digits and do not match.
    static const IcuRegex regex(QStringLiteral(R"(^\s*((?:\[\d{1,2}:\d{2}(?:[.:]\d{1,3})?\])+))"));
    return regex;
}

// One tag of the run: minutes, seconds, optional fraction digits.
const IcuRegex &oneTag()
{
    // The same tag shape as in leadingTags(), with groups for the parts. A change to one pattern
    // needs the same change in the other, or a line would count as timed without yielding its
    // times.
    static const IcuRegex regex(QStringLiteral(R"(\[(\d{1,2}):(\d{2})(?:[.:](\d{1,3}))?\])"));
    return regex;
}

// The word-level time tags of enhanced LRC.
const IcuRegex &wordTag()
{
    static const IcuRegex regex(QStringLiteral(R"(<\d{1,2}:\d{2}(?:[.:]\d{1,3})?>)"));
    return regex;
}

bool isLineBreak(QChar c)
{
    switch (c.unicode()) {
    case 0x000A:
    case 0x000B:
    case 0x000C:
    case 0x000D:
    case 0x0085:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

// White space without line breaks: the tab and the space separators (all of
// them in the Basic Multilingual Plane).
bool isBlank(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

QString trimmedBlanks(const QString &text)
{
    return trimmedWhere(text, isBlank);
}

// The rest after the last break is added even when it is empty, so empty text gives one empty line
// and "a\n" gives "a" and an empty line.
QList<QString> splitLines(const QString &text)
{
    QList<QString> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isLineBreak(text[i])) {
            lines.append(text.mid(start, i - start));
            start = i + 1;
        }
    }
    lines.append(text.mid(start));
    return lines;
}

QString cleaned(const QString &line)
{
    // Word tags go before the spaces are narrowed and the text is trimmed again, because a tag
    // between two spaces leaves both of them behind and a tag at the start leaves one in front.
    QString text = wordTag().replaceAll(trimmedBlanks(line));
    // One left-to-right pass: three spaces become two.
    text.replace(QStringLiteral("  "), QStringLiteral(" "));
    return trimmedBlanks(text);
}

// ASCII decimal digits only; anything else (digits of another script) is 0.
int asciiInteger(QStringView digits)
{
    // The patterns' \d also matches digits of other scripts, hence the check of each character.
    // They capture at most two digits here, so the value cannot overflow.
    int value = 0;
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
        value = value * 10 + (c.unicode() - '0');
    }
    return digits.isEmpty() ? 0 : value;
}

double fraction(std::optional<QStringView> digits)
{
    if (!digits || digits->isEmpty())
        return 0;
    for (const QChar c : *digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
    }
    return (QByteArrayLiteral("0.") + digits->toLatin1()).toDouble();
}

Result<LyricLine> lineFromJson(const QJsonValue &value)
{
    Json::ObjectReader reader = Json::ObjectReader::of(value);
    LyricLine line;
    line.text = reader.string(QStringLiteral("text"));
    line.time = reader.optionalNumber(QStringLiteral("time"));
    if (!reader.ok())
        return Error::failure(reader.error());
    return line;
}

} // namespace

bool operator==(const LyricLine &a, const LyricLine &b)
{
    // optional<double> compares as numbers: NaN equals nothing.
    return a.time == b.time && Text::canonicallyEqual(a.text, b.text);
}

bool operator==(const Lyrics &a, const Lyrics &b)
{
    return a.synced == b.synced && a.instrumental == b.instrumental && a.lines == b.lines
        && Text::canonicallyEqual(a.source, b.source);
}

Lyrics Lyrics::parse(const QString &text, const QString &source)
{
    const QList<QString> lines = splitLines(text);
    QList<LyricLine> timed;
    int nonEmpty = 0;
    int timedCount = 0;
    for (const QString &line : lines) {
        if (!trimmedBlanks(line).isEmpty())
            ++nonEmpty;
        const std::optional<IcuRegex::Match> match = leadingTags().firstMatch(line);
        if (!match)
            continue;
        // Counts lines, not tags: a chorus line with three tags counts once here but adds three
        // entries to the timed list, all with the same text.
        ++timedCount;
        const QString lineText = cleaned(line.mid(match->end));
        // The matches of oneTag() are positions within this string, so captured() below must be
        // given the same one and not the full line.
        const QString run = match->captured(line, 1).value_or(QStringView()).toString();
        for (const IcuRegex::Match &tag : oneTag().allMatches(run)) {
            const int minutes = asciiInteger(tag.captured(run, 1).value_or(QStringView()));
            const int seconds = asciiInteger(tag.captured(run, 2).value_or(QStringView()));
            // "[02:05.50]" gives 2 * 60 + 5 + 0.5 = 125.5 seconds.
            const double time = minutes * 60.0 + seconds + fraction(tag.captured(run, 3));
            timed.append({time, lineText});
        }
    }

    Lyrics lyrics;
    lyrics.source = source;
    // Doubling the count avoids the rounding of an integer division. Three tagged lines among six
    // non-empty ones are enough (6 >= 6); among seven they are not (6 < 7), and the text is
    // treated as plain.
    if (timedCount >= 2 && 2 * timedCount >= nonEmpty) {
        // Repeated tags put entries out of order, so sorting is needed. It is stable so that lines
        // sharing one time, such as a text and its translation, keep their order in the source.
        std::stable_sort(timed.begin(), timed.end(),
            [](const LyricLine &a, const LyricLine &b) { return a.time.value_or(0) < b.time.value_or(0); });
        lyrics.lines = std::move(timed);
        lyrics.synced = true;
        return lyrics;
    }
    QList<QString> texts;
    texts.reserve(lines.size());
    for (const QString &line : lines)
        texts.append(cleaned(line));
    // Empty lines are cut at both ends only; those between verses stay. If all are empty, the two
    // indexes meet and no line is added.
    qsizetype first = 0;
    qsizetype end = texts.size();
    while (first < end && texts[first].isEmpty())
        ++first;
    while (end > first && texts[end - 1].isEmpty())
        --end;
    for (qsizetype i = first; i < end; ++i)
        lyrics.lines.append({std::nullopt, texts[i]});
    return lyrics;
}

Result<Lyrics> Lyrics::fromJson(const QJsonObject &object)
{
    Json::ObjectReader reader(object);
    Lyrics lyrics;
    const QJsonArray lines = reader.array(QStringLiteral("lines"));
    lyrics.synced = reader.boolean(QStringLiteral("synced"));
    lyrics.source = reader.string(QStringLiteral("source"));
    lyrics.instrumental = reader.boolean(QStringLiteral("instrumental"));
    if (!reader.ok())
        return Error::failure(reader.error());
    lyrics.lines.reserve(lines.size());
    for (const QJsonValue &value : lines) {
        Result<LyricLine> line = lineFromJson(value);
        if (!line)
            return line.error();
        lyrics.lines.append(std::move(*line));
    }
    return lyrics;
}

Result<Lyrics> Lyrics::fromJsonBytes(const QByteArray &bytes)
{
    QString error;
    const std::optional<QJsonDocument> document = Json::parse(bytes, &error);
    if (!document)
        return Error::failure(error);
    if (!document->isObject())
        return Error::failure(QStringLiteral("expected an object"));
    return fromJson(document->object());
}

QJsonObject Lyrics::toJson() const
{
    QJsonArray array;
    for (const LyricLine &line : lines) {
        QJsonObject object {{QStringLiteral("text"), line.text}};
        // Plain lines leave the key out, and lineFromJson() reads its absence as no time.
        Json::insertIfPresent(object, QStringLiteral("time"), line.time);
        array.append(object);
    }
    return {{QStringLiteral("lines"), array}, {QStringLiteral("synced"), synced}, {QStringLiteral("source"), source},
        {QStringLiteral("instrumental"), instrumental}};
}

QByteArray Lyrics::toJsonBytes() const
{
    return Json::compact(toJson());
}

} // namespace velmo
