/*
 * Asks the Avahi daemon through the `avahi-browse` command, keeping a failed query (no value)
 * apart from one that found nothing (an empty list).
 */
#include "tests/phonelink/dnssd_browse.h"

#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

namespace velmo::test {

std::optional<QStringList> browseServices(const QString &type)
{
    QProcess process;
    process.start(QStringLiteral("avahi-browse"), {QStringLiteral("-rpt"), type});
    if (!process.waitForStarted() || !process.waitForFinished(15000) || process.exitCode() != 0)
        return std::nullopt;
    QStringList found;
    for (const QByteArray &line : process.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.split(';');
        if (fields.size() >= 9 && fields[0] == "=")
            found << QString::fromUtf8(fields[3] + ' ' + fields[8]);
    }
    return found;
}

bool waitUntilListed(const QString &type, const QString &entry, bool wanted)
{
    return QTest::qWaitFor(
        [&] {
            const std::optional<QStringList> listed = browseServices(type);
            // A failed query is no match for either value of `wanted`, so an entry is not taken as
            // gone because the daemon did not answer.
            return listed && listed->contains(entry) == wanted;
        },
        15000);
}

bool canBrowse()
{
    if (browseServices(QStringLiteral("_velmox._tcp")))
        return true;
    if (qEnvironmentVariableIsSet("VELMO_REQUIRE_DNSSD"))
        ADD_FAILURE() << "no Avahi daemon, though the test environment should have started one";
    return false;
}

} // namespace velmo::test
