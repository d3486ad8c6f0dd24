#include "platform/icu_regex.h"

#include "platform/icu_text.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

namespace velmo {

namespace {

// A read-only view of the QString's own UTF-16; it must outlive its uses.
icu::UnicodeString viewOf(const QString &text)
{
    return icu::UnicodeString(false, reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()));
}

} // namespace

IcuRegex::IcuRegex(const QString &pattern) : m_source(pattern)
{
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    m_pattern.reset(icu::RegexPattern::compile(viewOf(m_source), 0, parseError, status));
    if (U_FAILURE(status))
        m_pattern.reset();
}

IcuRegex::~IcuRegex() = default;

QString IcuRegex::replaceAll(const QString &text, const QString &replacement) const
{
    if (!m_pattern)
        return text;
    const icu::UnicodeString input = viewOf(text);
    UErrorCode status = U_ZERO_ERROR;
    // A matcher per call: the pattern is shared, a matcher is not.
    const std::unique_ptr<icu::RegexMatcher> matcher(m_pattern->matcher(input, status));
    if (U_FAILURE(status))
        return text;
    const icu::UnicodeString result = matcher->replaceAll(viewOf(replacement), status);
    if (U_FAILURE(status))
        return text;
    return fromIcu(result);
}

std::optional<QStringView> IcuRegex::Match::captured(QStringView text, int group) const
{
    if (group < 1 || group > groups.size())
        return std::nullopt;
    const Group &range = groups[group - 1];
    if (range.start < 0)
        return std::nullopt;
    return text.mid(range.start, range.end - range.start);
}

namespace {

// The matcher's current match, groups included.
std::optional<IcuRegex::Match> currentMatch(const icu::RegexMatcher &matcher)
{
    UErrorCode status = U_ZERO_ERROR;
    IcuRegex::Match match {matcher.start(status), matcher.end(status), {}};
    const int32_t count = matcher.groupCount();
    match.groups.reserve(count);
    for (int32_t group = 1; group <= count; ++group)
        match.groups.append({matcher.start(group, status), matcher.end(group, status)});
    if (U_FAILURE(status))
        return std::nullopt;
    return match;
}

} // namespace

std::optional<IcuRegex::Match> IcuRegex::firstMatch(const QString &text) const
{
    if (!m_pattern)
        return std::nullopt;
    const icu::UnicodeString input = viewOf(text);
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::RegexMatcher> matcher(m_pattern->matcher(input, status));
    if (U_FAILURE(status) || !matcher->find(status) || U_FAILURE(status))
        return std::nullopt;
    return currentMatch(*matcher);
}

QList<IcuRegex::Match> IcuRegex::allMatches(const QString &text) const
{
    QList<Match> matches;
    if (!m_pattern)
        return matches;
    const icu::UnicodeString input = viewOf(text);
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::RegexMatcher> matcher(m_pattern->matcher(input, status));
    if (U_FAILURE(status))
        return matches;
    // find() steps past an empty match by itself, so the loop always ends.
    while (matcher->find(status) && U_SUCCESS(status)) {
        std::optional<Match> match = currentMatch(*matcher);
        if (!match)
            break;
        matches.append(std::move(*match));
    }
    return matches;
}

QString IcuRegex::escaped(const QString &literal)
{
    QString pattern;
    pattern.reserve(literal.size() * 2);
    for (const QChar c : literal) {
        // Outside ASCII nothing is syntax; inside it, a backslash makes any
        // character that is not a letter or digit stand for itself.
        if (c.unicode() < 0x80 && !c.isLetterOrNumber())
            pattern += QLatin1Char('\\');
        pattern += c;
    }
    return pattern;
}

} // namespace velmo
