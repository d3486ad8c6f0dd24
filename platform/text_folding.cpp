/*
 * Folds text to a form without case or accents, trims and normalises it, and orders it by a
 * locale's rules. Folding takes the cheapest path that fits: ASCII arithmetic, a table for Latin
 * letters, ICU for the rest and for Turkic locales. Ordering goes through StandardCollator, which
 * compares directly or writes sort keys; localizedStandardCompare keeps one collator per thread.
 * When ICU fails, simpler Qt operations or the unchanged text stand in.
 */
#include "platform/text_folding.h"

#include "platform/icu_text.h"

#include <QLocale>

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>

namespace velmo::Text {

namespace {

bool isTurkic(const QString &localeName)
{
    return localeName.startsWith(QLatin1String("tr")) || localeName.startsWith(QLatin1String("az"));
}

// ASCII has no marks and is already in composed form, so callers can return such text as it is.
bool isAscii(const QString &text)
{
    for (QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

// Canonical decomposition, non-spacing marks dropped, composed again.
std::optional<QString> stripDiacritics(const icu::UnicodeString &text)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2 *nfd = icu::Normalizer2::getNFDInstance(status);
    const icu::Normalizer2 *nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status))
        return std::nullopt;
    icu::UnicodeString decomposed = nfd->normalize(text, status);
    icu::UnicodeString stripped;
    for (int32_t i = 0; i < decomposed.length();) {
        // Read by code point, so a surrogate pair is not split.
        const UChar32 c = decomposed.char32At(i);
        // "é" comes apart into e and U+0301; the mark goes and e stays.
        if (u_charType(c) != U_NON_SPACING_MARK)
            stripped.append(c);
        i += U16_LENGTH(c);
    }
    icu::UnicodeString result = nfc->normalize(stripped, status);
    if (U_FAILURE(status))
        return std::nullopt;
    return fromIcu(result);
}

QString foldWithIcu(const QString &text, bool turkic)
{
    // Case first: the Turkic rules need the dotted capital I whole.
    icu::UnicodeString folded = toIcu(text);
    folded.foldCase(turkic ? U_FOLD_CASE_EXCLUDE_SPECIAL_I : U_FOLD_CASE_DEFAULT);
    return stripDiacritics(folded).value_or(text.toLower());
}

// Below U+0180 (Latin-1 and Latin Extended-A) nothing is a combining mark and
// no two letters compose, so a text made of these letters folds letter by
// letter: through this table, built once with ICU.
constexpr char16_t kLatinFoldEnd = 0x180;

const std::array<QString, kLatinFoldEnd> &latinFolds()
{
    // Built on the first call; other threads wait for it and then only read.
    static const std::array<QString, kLatinFoldEnd> table = [] {
        std::array<QString, kLatinFoldEnd> folds;
        for (char16_t c = 0; c < kLatinFoldEnd; ++c)
            folds[c] = foldWithIcu(QString(QChar(c)), false);
        return folds;
    }();
    return table;
}

} // namespace

QString fold(const QString &text, const QString &localeName)
{
    const bool turkic = isTurkic(localeName);
    if (!turkic) {
        char16_t highest = 0;
        for (QChar c : text)
            highest = std::max(highest, c.unicode());
        // Plain ASCII needs only case folding; this is the common case for tags.
        if (highest < 0x80) {
            QString folded(text.size(), Qt::Uninitialized);
            char16_t *out = reinterpret_cast<char16_t *>(folded.data());
            for (QChar c : text)
                *out++ = c.unicode() >= 'A' && c.unicode() <= 'Z' ? c.unicode() + ('a' - 'A') : c.unicode();
            return folded;
        }
        if (highest < kLatinFoldEnd) {
            const auto &folds = latinFolds();
            QString folded(text.size(), Qt::Uninitialized);
            QChar *out = folded.data();
            for (qsizetype i = 0; i < text.size(); ++i) {
                const QString &fold = folds[text[i].unicode()];
                if (fold.size() != 1) {
                    // ß and a few others fold to more (or fewer) letters.
                    folded.truncate(i);
                    // "Straße" leaves the loop at 4 with "stra"; the rest is appended as "ss" and
                    // "e".
                    for (QChar c : QStringView(text).mid(i))
                        folded += folds[c.unicode()];
                    return folded;
                }
                out[i] = fold.front();
            }
            return folded;
        }
    }
    return foldWithIcu(text, turkic);
}

QString removeDiacritics(const QString &text)
{
    if (isAscii(text))
        return text;
    return stripDiacritics(toIcu(text)).value_or(text);
}

// A fixed locale name, so the result does not change with the user's language.
QString foldPosix(const QString &text)
{
    return fold(text, QStringLiteral("en_US_POSIX"));
}

QString currentLocaleName()
{
    return QLocale().name();
}

QString nfc(const QString &text)
{
    if (isAscii(text))
        return text;
    return text.normalized(QString::NormalizationForm_C);
}

bool canonicallyEqual(const QString &a, const QString &b)
{
    // Equal strings skip normalisation; otherwise U+00E9 matches e followed by U+0301.
    return a == b || nfc(a) == nfc(b);
}

StandardCollator::StandardCollator(const QString &localeName)
{
    QLocale locale = localeName == QLocale().name() ? QLocale() : QLocale(localeName);
    // ICU's root rules are what the C locale should mean here.
    const QByteArray name
        = locale.language() == QLocale::C ? QByteArray() : locale.bcp47Name().toLatin1().replace('-', '_');
    UErrorCode status = U_ZERO_ERROR;
    m_collator = ucol_open(name.constData(), &status);
    if (U_FAILURE(status)) {
        // ICU functions return at once on a failed status, so it is cleared before the second try.
        status = U_ZERO_ERROR;
        m_collator = ucol_open("", &status);
    }
    if (!m_collator)
        return;
    // Lets composed and decomposed spellings of a letter compare equal.
    ucol_setAttribute(m_collator, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
    // Secondary strength: accents count, letter case does not.
    ucol_setAttribute(m_collator, UCOL_STRENGTH, UCOL_SECONDARY, &status);
    // Digits compare as numbers: "Track 2" comes before "Track 10".
    ucol_setAttribute(m_collator, UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
    // Spaces and punctuation count instead of being skipped.
    ucol_setAttribute(m_collator, UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status);
}

StandardCollator::~StandardCollator()
{
    if (m_collator)
        ucol_close(m_collator);
}

int StandardCollator::compare(QStringView a, QStringView b) const
{
    if (!m_collator)
        return a.compare(b, Qt::CaseInsensitive);
    return ucol_strcoll(m_collator, reinterpret_cast<const UChar *>(a.utf16()), int32_t(a.size()),
        reinterpret_cast<const UChar *>(b.utf16()), int32_t(b.size()));
}

// Appends to what keys already holds, so several fields can form one key. Each part ends in a zero
// byte, which an ICU key does not contain elsewhere, so a shorter part sorts before a longer one
// that starts with it.
void StandardCollator::appendSortKey(QStringView text, std::string &keys) const
{
    if (!m_collator) {
        keys += text.toString().toCaseFolded().toStdString();
        keys += '\0';
        return;
    }
    const auto *chars = reinterpret_cast<const UChar *>(text.utf16());
    const size_t start = keys.size();
    // Keys of short texts take a few bytes per letter; ICU says when more is needed.
    size_t room = size_t(text.size()) * 4 + 32;
    for (;;) {
        keys.resize(start + room);
        const int32_t length = ucol_getSortKey(
            m_collator, chars, int32_t(text.size()), reinterpret_cast<uint8_t *>(keys.data() + start), int32_t(room));
        if (size_t(length) <= room) {
            // The length counts the terminating zero byte.
            keys.resize(start + size_t(length));
            return;
        }
        // ICU returned the full length needed, so the second round fits.
        room = size_t(length);
    }
}

int localizedStandardCompare(const QString &a, const QString &b)
{
    // A collator is for one thread; keep one per thread and locale.
    thread_local QString collatorLocale;
    thread_local std::unique_ptr<StandardCollator> collator;
    // Read on each call, so a changed default locale gets a new collator.
    const QString localeName = currentLocaleName();
    if (!collator || collatorLocale != localeName) {
        collator = std::make_unique<StandardCollator>(localeName);
        collatorLocale = localeName;
    }
    return collator->compare(a, b);
}

QString trimmedWhitespace(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    auto isSpace = [](char32_t c) {
        if (c < 0x80)
            return c == ' ' || (c >= '\t' && c <= '\r');
        return u_isUWhiteSpace(UChar32(c)) || c == 0x85;
    };
    // Going unit by unit is enough: Unicode white space lies below U+10000, so no half of a
    // surrogate pair matches.
    while (begin < end && isSpace(text.at(begin).unicode()))
        ++begin;
    // begin bounds this loop, so text of nothing but spaces ends up empty.
    while (end > begin && isSpace(text.at(end - 1).unicode()))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace velmo::Text
