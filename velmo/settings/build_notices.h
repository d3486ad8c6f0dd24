#pragma once

#include "platform/result.h"
#include "velmo/settings/mac_license_notice.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace velmo::BuildNotices {

// The shared libraries that `readelf -d` lists as needed, in its order.
QStringList neededLibraries(const QString &readelfOutput);
// The Debian package (without architecture) of each path in the output of
// `dpkg-query -S`, by the path's file name.
QHash<QString, QString> owningPackages(const QString &dpkgSearchOutput);
// The binary packages of the C and C++ runtimes, which every program links.
bool isRuntimePackage(const QString &package);

// The row of a source package from its copyright file: the machine-readable
// fields, else the override table; an error when neither tells the licence.
Result<MacLicenseNotice> noticeFor(const QString &sourcePackage, const QString &copyrightText);

} // namespace velmo::BuildNotices
