#pragma once

#include "platform/result.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace velmo {

// One row of the About sheet's open-source notices.
struct MacLicenseNotice {
    QString name; // also the row's identity
    QString licence; // short identifier shown beside the name
    QString copyright;
    QString notice; // shown when the row is open; paragraphs apart by blank lines
    std::optional<QUrl> fullTextURL;
    // The Debian source package the row describes; empty for Velmo itself.
    QString package;

    friend bool operator==(const MacLicenseNotice &, const MacLicenseNotice &) = default;

    // Velmo's own row: GPL-3.0-or-later with the licence's short notice.
    static MacLicenseNotice velmo();
};

// The notices file that the build writes beside the executable's resources.
inline constexpr auto kLicenseNoticesFileName = "open-source-notices.json";

QByteArray encodeLicenseNotices(const QList<MacLicenseNotice> &notices);
// A list of objects with text fields "name", "licence", "copyright",
// "notice", "package" and an optional "fullTextURL"; any other shape fails.
Result<QList<MacLicenseNotice>> decodeLicenseNotices(const QByteArray &json);
// The failure of a notices file that cannot be opened or decoded.
Error unreadableLicenseNotices();

} // namespace velmo
