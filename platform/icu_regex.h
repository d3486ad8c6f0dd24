#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <memory>
#include <optional>

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class RegexPattern;
U_NAMESPACE_END

namespace velmo {

// A regular expression in ICU's syntax, run by ICU's own engine over a
// QString's UTF-16. ICU's \d, \s, \w and \b are Unicode-aware (Arabic-Indic
// digits are digits, a no-break space is white space), which is what titles
// and names from tags and catalogues need. Compiled once; one instance may be
// used from any number of threads.
class IcuRegex {
public:
    struct Match {
        struct Group {
            qsizetype start = -1; // -1: the group took no part in the match
            qsizetype end = -1;
        };

        qsizetype start = 0;
        qsizetype end = 0; // one past the last matched unit
        QList<Group> groups; // group 1 first

        qsizetype length() const { return end - start; }
        // The text of a group (1 for the first) in the text matched, or
        // nothing when it took no part.
        std::optional<QStringView> captured(QStringView text, int group) const;
    };

    // Compiles the pattern with no options (a "(?i)" prefix makes it
    // case-insensitive). A pattern that does not compile matches nothing.
    explicit IcuRegex(const QString &pattern);
    ~IcuRegex();
    IcuRegex(const IcuRegex &) = delete;
    IcuRegex &operator=(const IcuRegex &) = delete;

    bool isValid() const { return m_pattern != nullptr; }
    const QString &pattern() const { return m_source; }

    // Every match replaced by `replacement` ("$1" names a group).
    QString replaceAll(const QString &text, const QString &replacement = {}) const;
    std::optional<Match> firstMatch(const QString &text) const;
    // Every match from left to right, as a find loop gives them.
    QList<Match> allMatches(const QString &text) const;

    // `literal` as a pattern that matches exactly that text.
    static QString escaped(const QString &literal);

private:
    QString m_source;
    std::unique_ptr<icu::RegexPattern> m_pattern;
};

} // namespace velmo
