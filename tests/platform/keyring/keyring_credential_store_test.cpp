// The credential store over the real Secret Service of the test environment's
// private session bus (gnome-keyring, unlocked by scripts/test-env.sh).
#include "platform/keyring/keyring_credential_store.h"
#include "tests/support/keyring_probe.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmo;

namespace {

// Shared by the store and the outside tool, so that both address the same items.
const QString kService = QStringLiteral("app.velmo.lastfm");

class KeyringTest : public ::testing::Test {
protected:
    void SetUp() override { VELMO_NEED_SECRET_SERVICE(); }

    // Turns the callback into a return value. The outer optional tells whether the callback ran,
    // the inner one is its answer; qWaitFor keeps the event loop turning meanwhile. A timeout
    // fails the test and returns nothing, as a missing item would.
    std::optional<QString> read(const QString &account)
    {
        std::optional<std::optional<QString>> result;
        store.read(account, [&result](std::optional<QString> value) { result = std::move(value); });
        EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 10000));
        return result.value_or(std::nullopt);
    }

    static bool storeWithTool(const QString &account, const QByteArray &bytes)
    {
        QProcess tool;
        tool.start(QStringLiteral("secret-tool"),
            {QStringLiteral("store"), QStringLiteral("--label=test"), QStringLiteral("server"), kService,
                QStringLiteral("user"), account, QStringLiteral("type"), QStringLiteral("plaintext")});
        tool.write(bytes);
        // The tool reads the secret up to the end of its input, so without this it would keep
        // waiting.
        tool.closeWriteChannel();
        return tool.waitForFinished(10000) && tool.exitCode() == 0;
    }

    KeyringCredentialStore store {kService};
};

} // namespace

TEST_F(KeyringTest, StoresReplacesReadsAndDeletesItems)
{
    EXPECT_EQ(read(QStringLiteral("session")), std::nullopt);

    store.store(QStringLiteral("session"), QStringLiteral("first"));
    // Posted without waiting for the first, so the order of the two writes counts.
    store.store(QStringLiteral("session"), QStringLiteral("zweite Ü"));
    EXPECT_EQ(read(QStringLiteral("session")), QStringLiteral("zweite Ü"));
    // Looked up past the store, which shows that the text reached the service as UTF-8.
    EXPECT_EQ(test::secretLookup(kService, QStringLiteral("session")), QStringLiteral("zweite Ü").toUtf8());

    store.remove(QStringLiteral("session"));
    // Removing an unknown account must not disturb the reads that follow.
    store.remove(QStringLiteral("never-stored"));
    EXPECT_EQ(read(QStringLiteral("session")), std::nullopt);
    EXPECT_EQ(test::secretLookup(kService, QStringLiteral("session")), std::nullopt);
}

TEST_F(KeyringTest, ItemsOfOtherClientsReadOnlyWhenTheyAreUtf8)
{
    ASSERT_TRUE(storeWithTool(QStringLiteral("username"), "caf\xc3\xa9"));
    EXPECT_EQ(read(QStringLiteral("username")), QStringLiteral("café"));

    // The byte 0xff occurs in no UTF-8 text, so the item exists but reads as nothing.
    ASSERT_TRUE(storeWithTool(QStringLiteral("username"), "\xff\xfe"));
    EXPECT_EQ(read(QStringLiteral("username")), std::nullopt);
    store.remove(QStringLiteral("username"));
    // The spy is connected before isIdle() is asked, so the signal cannot slip by between the two.
    QSignalSpy idle(&store, &KeyringCredentialStore::idle);
    EXPECT_TRUE(store.isIdle() || idle.wait(10000));
}
