/*
 * Supplies Velmo's own licence row and turns lists of notices into JSON and back. The encoder and
 * decoder share their key names, so a key changed in one must change in the other. Decoding is all
 * or nothing: the first malformed row fails the whole list with the same error that broken JSON
 * gives.
 */
#include "velmo/settings/mac_license_notice.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace velmo {

MacLicenseNotice MacLicenseNotice::velmo()
{
    return {QStringLiteral("Velmo"), QStringLiteral("GPL-3.0-or-later"),
        QStringLiteral("Copyright © 2026 the Velmo developers."),
        QStringLiteral(
            "Velmo is free software: you can redistribute it and/or modify it under the terms of the GNU General "
            "Public License as published by the Free Software Foundation, either version 3 of the License, or (at "
            "your option) any later version.\n\n"
            "Velmo is distributed in the hope that it will be useful, but WITHOUT ANY WARRANTY; without even the "
            "implied warranty of MERCHANTABILITY or FITNESS FOR A PARTICULAR PURPOSE. See the GNU General Public "
            "License for more details.\n\n"
            "You should have received a copy of the GNU General Public License along with Velmo. If not, see "
            "<https://www.gnu.org/licenses/>."),
        QUrl(QStringLiteral("https://www.gnu.org/licenses/gpl-3.0.html")), {}};
}

// Rows keep the order of the list. A notice without a full-text address gets no "fullTextURL" key
// at all, since the decoder accepts an absent key but not a null one.
QByteArray encodeLicenseNotices(const QList<MacLicenseNotice> &notices)
{
    QJsonArray rows;
    for (const MacLicenseNotice &notice : notices) {
        QJsonObject row {{QStringLiteral("name"), notice.name}, {QStringLiteral("licence"), notice.licence},
            {QStringLiteral("copyright"), notice.copyright}, {QStringLiteral("notice"), notice.notice},
            {QStringLiteral("package"), notice.package}};
        if (notice.fullTextURL)
            row.insert(QStringLiteral("fullTextURL"), notice.fullTextURL->toString());
        rows.append(row);
    }
    return QJsonDocument(rows).toJson(QJsonDocument::Indented);
}

Error unreadableLicenseNotices()
{
    return Error::failure(QStringLiteral("The open-source notices of this build cannot be read."));
}

Result<QList<MacLicenseNotice>> decodeLicenseNotices(const QByteArray &json)
{
    const Error unreadable = unreadableLicenseNotices();
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    // The top level must be an array; an empty one is valid and gives an empty list.
    if (parseError.error != QJsonParseError::NoError || !document.isArray())
        return unreadable;
    QList<MacLicenseNotice> notices;
    for (const QJsonValue &value : document.array()) {
        // A value that is not an object becomes an empty object here, so it fails at the first
        // text field below.
        const QJsonObject row = value.toObject();
        MacLicenseNotice notice;
        // Each key is paired with a pointer to the member it fills, so the five required texts
        // share one check. An empty string passes, while a missing key or a number fails.
        for (const auto &[key, field] : {std::pair {"name", &notice.name}, {"licence", &notice.licence},
                 {"copyright", &notice.copyright}, {"notice", &notice.notice}, {"package", &notice.package}}) {
            const QJsonValue text = row.value(QLatin1String(key));
            if (!text.isString())
                return unreadable;
            *field = text.toString();
        }
        // Three cases are told apart: a string is taken, an absent key reads as undefined and
        // leaves the address unset, and anything else, JSON null included, fails the list.
        const QJsonValue url = row.value(QStringLiteral("fullTextURL"));
        if (url.isString())
            notice.fullTextURL = QUrl(url.toString());
        else if (!url.isUndefined())
            return unreadable;
        notices.append(notice);
    }
    return notices;
}

} // namespace velmo
