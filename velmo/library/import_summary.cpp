/*
 * Turns an import's counts into short status texts; each call builds its text afresh and changes
 * nothing.
 */
#include "velmo/library/import_summary.h"

#include <QStringList>

namespace velmo {

QString ImportSummary::text() const
{
    QStringList parts;
    // The labels begin with a space, so number and label join directly: 3 and " added" give "3
    // added".
    const auto add = [&](int count, const char *label) {
        if (count > 0)
            parts.append(QString::number(count) + QLatin1String(label));
    };
    add(added, " added");
    add(upgraded, " upgraded");
    add(duplicates, " already in library");
    add(unreadable, " unreadable");
    if (parts.isEmpty())
        return QStringLiteral("No supported music found.");
    return parts.join(QStringLiteral(" \u00B7 "));
}

QString ImportSummary::notImportedText(qsizetype count)
{
    if (count <= 0)
        return {};
    return count == 1 ? QStringLiteral("1 file not imported") : QStringLiteral("%1 files not imported").arg(count);
}

} // namespace velmo
