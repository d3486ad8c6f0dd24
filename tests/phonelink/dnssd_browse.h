#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace velmo::test {

// The services of `type` ("_velmox._tcp") that the local Avahi daemon lists
// now, as "name port" (with avahi-browse's escapes); nothing when it cannot
// ask the daemon.
std::optional<QStringList> browseServices(const QString &type);

// Waits until `entry` is (or is no longer) among the services of `type`.
bool waitUntilListed(const QString &type, const QString &entry, bool wanted);

// Whether a test of DNS-SD can run; fails the test where the test
// environment should have started a daemon.
bool canBrowse();

} // namespace velmo::test
