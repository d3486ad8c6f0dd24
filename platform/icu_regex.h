#pragma once

#include <QString>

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
        qsizetype start = 0;
        qsizetype end = 0; // one past the last matched unit

        qsizetype length() const { return end - start; }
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

    // `literal` as a pattern that matches exactly that text.
    static QString escaped(const QString &literal);

private:
    QString m_source;
    std::unique_ptr<icu::RegexPattern> m_pattern;
};

} // namespace velmo
