/*
 * Reduces names and free text to forms that can be compared or used as keys. The filter keeps
 * letters, marks and digits by Unicode category, and the artist comparison applies it after
 * removing accents and case. The file key instead hashes the exact bytes, so any change of case or
 * accent goes into the hash.
 */
#include "velmo/library/name_keys.h"

#include "platform/text_folding.h"

#include <QChar>

#include <array>

namespace velmo {

bool isAlphanumeric(char32_t scalar)
{
    // The ASCII range is answered without a category lookup, with the same result the categories
    // below would give.
    if (scalar < 0x80)
        return (scalar >= 'a' && scalar <= 'z') || (scalar >= 'A' && scalar <= 'Z') || (scalar >= '0' && scalar <= '9');
    switch (QChar::category(scalar)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    // Marks count, so an accent stored as its own scalar stays: "e" followed by U+0301 keeps both.
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return true;
    default:
        return false;
    }
}

QString alphanumericsOnly(const QString &text)
{
    QString out;
    out.reserve(text.size());
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar unit = text.at(i);
        // Scalars above U+FFFF take two units and must be judged as one. A surrogate without its
        // partner matches neither branch and is dropped.
        if (unit.isHighSurrogate() && i + 1 < size && text.at(i + 1).isLowSurrogate()) {
            const char32_t scalar = QChar::surrogateToUcs4(unit, text.at(i + 1));
            if (isAlphanumeric(scalar))
                out.append(text.mid(i, 2));
            ++i;
        } else if (!unit.isSurrogate() && isAlphanumeric(unit.unicode())) {
            out.append(unit);
        }
    }
    return out;
}

QString stableFileKey(const QString &text)
{
    quint64 h = 0x14650FB0739D0383ULL;
    for (const char byte : text.toUtf8()) {
        // The cast keeps bytes from 0x80 up from being sign-extended where char is signed, which
        // would change the high bits and so the key.
        h ^= quint8(byte);
        h *= 0x100000001B3ULL;
    }
    constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    // Thirteen digits hold any 64-bit value, since 36^12 is below 2^64 and 36^13 is above it.
    // Digits are filled in from the end, and a hash of zero still gives "0".
    std::array<char, 13> buffer {};
    qsizetype start = buffer.size();
    do {
        buffer[--start] = kDigits[h % 36];
        h /= 36;
    } while (h != 0);
    return QString::fromLatin1(buffer.data() + start, buffer.size() - start);
}

bool canLookUpArtist(const QString &artist)
{
    const QString name = Text::trimmedWhitespace(artist).toLower();
    return !name.isEmpty() && name != QLatin1String("unknown artist") && name != QLatin1String("various artists");
}

QString comparableArtistName(const QString &name)
{
    // Accents go first, while they are still attached to their letters, and punctuation and spaces
    // last: "Déjà Vu!" becomes "deja vu!" and then "dejavu".
    return alphanumericsOnly(Text::removeDiacritics(name).toLower());
}

} // namespace velmo
