#pragma once

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <optional>

namespace velmo::test {

// Whether the session bus has a Secret Service (test-env.sh starts one).
inline bool hasSecretService()
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() && bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets"));
}

// In a test or its SetUp: skips it without a Secret Service, or fails it
// when the run requires one (VELMO_REQUIRE_KEYRING, set by scripts/test.sh).
#define VELMO_NEED_SECRET_SERVICE()                                                                                    \
    do {                                                                                                               \
        if (!::velmo::test::hasSecretService()) {                                                                      \
            if (!qEnvironmentVariableIsEmpty("VELMO_REQUIRE_KEYRING"))                                                 \
                FAIL() << "no Secret Service on the session bus";                                                      \
            GTEST_SKIP() << "no Secret Service on the session bus";                                                    \
        }                                                                                                              \
    } while (false)

// What secret-tool finds for the account of the keyring service; nothing
// when it finds none. The keyring items carry the attributes server/user.
inline std::optional<QByteArray> secretLookup(const QString &service, const QString &account)
{
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"),
        {QStringLiteral("lookup"), QStringLiteral("server"), service, QStringLiteral("user"), account});
    if (!tool.waitForFinished(10000) || tool.exitCode() != 0)
        return std::nullopt;
    return tool.readAllStandardOutput();
}

// The files under the folder whose bytes hold `secret`.
inline QStringList filesHolding(const QString &folder, const QByteArray &secret)
{
    QStringList holding;
    QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(secret))
            holding << file.fileName();
    }
    return holding;
}

} // namespace velmo::test
