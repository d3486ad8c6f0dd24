#pragma once

#include <QString>
#include <QStringView>

#include <string>

struct UCollator;

namespace velmo::Text {

// Case- and diacritic-insensitive folding for comparison keys, in the rules of
// the given locale ("en_US_POSIX" for identities, the current locale for album
// keys). The result is in NFC.
QString fold(const QString &text, const QString &localeName);
QString foldPosix(const QString &text);
// Diacritical marks removed, case kept ("Café" gives "Cafe"). The result is in NFC.
QString removeDiacritics(const QString &text);
// The current locale's name, as used by fold().
QString currentLocaleName();

// Canonical composition, for "equal" comparisons that must treat NFC and NFD
// spellings as one text. Stored text is never normalised with this.
QString nfc(const QString &text);
// Equal as texts: the same characters in any normal form.
bool canonicallyEqual(const QString &a, const QString &b);

// The file manager's ordering: case-insensitive, digit runs compared as
// numbers, in the current locale ("Track 2" before "Track 10").
int localizedStandardCompare(const QString &a, const QString &b);
inline bool localizedStandardLess(const QString &a, const QString &b)
{
    return localizedStandardCompare(a, b) < 0;
}

// The same ordering held for a batch of work, in the rules of a locale (the C
// locale gets the root rules, so that digit runs still compare as numbers).
// Canonically equivalent texts compare equal. Not for two threads at once.
class StandardCollator {
public:
    explicit StandardCollator(const QString &localeName = currentLocaleName());
    ~StandardCollator();
    StandardCollator(const StandardCollator &) = delete;
    StandardCollator &operator=(const StandardCollator &) = delete;

    int compare(QStringView a, QStringView b) const;
    // Appends the text's sort key and a terminating zero byte to `keys`: keys
    // compare with strcmp as their texts do with compare(), and making one
    // key per text costs less than collating every pair a sort compares.
    void appendSortKey(QStringView text, std::string &keys) const;

private:
    UCollator *m_collator = nullptr;
};

// Trims white space and line breaks at both ends (Unicode white space, as the
// platform's character set does, not only ASCII).
QString trimmedWhitespace(const QString &text);

} // namespace velmo::Text
