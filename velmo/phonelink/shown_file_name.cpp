#include "velmo/phonelink/shown_file_name.h"

namespace velmo {

namespace {

bool hidden(char32_t c)
{
    switch (c) {
    case 0x061C: // Arabic letter mark
    case 0x200E: // left-to-right mark
    case 0x200F: // right-to-left mark
    case 0x2028: // line separator
    case 0x2029: // paragraph separator
        return true;
    default:
        break;
    }
    if ((c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069))
        return true; // embeddings, overrides and isolates
    return QChar::category(c) == QChar::Other_Control;
}

} // namespace

QString shownFileName(const QString &name)
{
    QString shown;
    shown.reserve(name.size());
    for (const char32_t c : name.toUcs4()) {
        if (!hidden(c))
            shown.append(QString::fromUcs4(&c, 1));
    }
    return shown;
}

} // namespace velmo
