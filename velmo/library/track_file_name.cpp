#include "velmo/library/track_file_name.h"

#include "platform/text_folding.h"

#include <QRegularExpression>

namespace velmo {

TrackFileName TrackFileName::titleAndTrackNumber(const QString &fromFileName)
{
    // Unicode white space and digits, as the platform's regular expressions
    // read \s and \d.
    static const QRegularExpression prefix(
        QStringLiteral("^\\s*\\d{1,3}[-._ ]+"), QRegularExpression::UseUnicodePropertiesOption);

    QString rest = fromFileName;
    std::optional<qint64> trackNumber;
    if (const QRegularExpressionMatch match = prefix.match(fromFileName); match.hasMatch()) {
        QString digits;
        for (const QChar c : match.capturedView())
            if (c.isDigit())
                digits.append(c);
        // Only ASCII digits read as a number; other scripts' digits give none.
        bool ascii = true;
        for (const QChar c : std::as_const(digits))
            ascii = ascii && c.unicode() >= u'0' && c.unicode() <= u'9';
        bool ok = false;
        const qint64 number = digits.toLongLong(&ok, 10);
        if (ascii && ok)
            trackNumber = number;
        rest.remove(0, match.capturedLength());
    }
    const QString trimmed = Text::trimmedWhitespace(rest);
    return {trimmed.isEmpty() ? fromFileName : trimmed, trackNumber};
}

} // namespace velmo
