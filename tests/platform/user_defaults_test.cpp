#include "platform/user_defaults.h"

#include "tests/support/temp_home.h"
#include "tests/support/test_files.h"

#include <QDir>
#include <QPoint>
#include <QSignalSpy>

using namespace velmo;

class UserDefaultsTest : public test::TempHomeTest {
protected:
    QString path() const { return UserDefaults::standardFilePath(); }
};

TEST_F(UserDefaultsTest, StandardFileLivesInTheXdgConfigHome)
{
    EXPECT_EQ(path(), home.configHome() + QStringLiteral("/app.velmo.mac/defaults.json"));
}

TEST_F(UserDefaultsTest, EveryTypeReadsBackAsWrittenAfterARestart)
{
    const QVariantMap dictionary {{QStringLiteral("a"), qint64(3)}, {QStringLiteral("b"), QVariant(false)}};
    const QVariantList array {QVariant(true), QVariant(2.5), QStringLiteral("x")};
    {
        UserDefaults defaults(path());
        ASSERT_TRUE(defaults.set(QStringLiteral("mac.flag"), false));
        ASSERT_TRUE(defaults.set(QStringLiteral("mac.count"), 42));
        ASSERT_TRUE(defaults.set(QStringLiteral("mac.big"), qint64(1) << 60));
        ASSERT_TRUE(defaults.set(QStringLiteral("mac.ratio"), 0.75));
        ASSERT_TRUE(defaults.set(QStringLiteral("mac.name"), QStringLiteral("Beyoncé")));
        ASSERT_TRUE(defaults.set(QStringLiteral("mac.blob"), QByteArray("\x00\x01\xff", 3)));
        ASSERT_TRUE(defaults.set(QStringLiteral("mac.when"), QVariant::fromValue(Date::fromReference(10.5))));
        ASSERT_TRUE(defaults.set(QStringLiteral("mac.list"), array));
        ASSERT_TRUE(defaults.set(QStringLiteral("mac.map"), dictionary));
    }
    UserDefaults reopened(path());
    EXPECT_EQ(reopened.boolValue(QStringLiteral("mac.flag")), false);
    EXPECT_EQ(reopened.object(QStringLiteral("mac.flag"))->metaType(), QMetaType::fromType<bool>());
    EXPECT_FALSE(reopened.integerValue(QStringLiteral("mac.flag")).has_value()) << "a Boolean is not a number";
    EXPECT_EQ(reopened.integerValue(QStringLiteral("mac.count")), 42);
    EXPECT_FALSE(reopened.boolValue(QStringLiteral("mac.count")).has_value());
    EXPECT_EQ(reopened.integerValue(QStringLiteral("mac.big")), qint64(1) << 60);
    EXPECT_EQ(reopened.doubleValue(QStringLiteral("mac.ratio")), 0.75);
    EXPECT_EQ(reopened.doubleValue(QStringLiteral("mac.count")), 42.0);
    EXPECT_EQ(reopened.stringValue(QStringLiteral("mac.name")), QStringLiteral("Beyoncé"));
    EXPECT_EQ(reopened.dataValue(QStringLiteral("mac.blob")), QByteArray("\x00\x01\xff", 3));
    EXPECT_EQ(reopened.dateValue(QStringLiteral("mac.when")), Date::fromReference(10.5));
    EXPECT_EQ(reopened.arrayValue(QStringLiteral("mac.list")), array);
    EXPECT_EQ(reopened.dictionaryValue(QStringLiteral("mac.map")), dictionary);
    EXPECT_EQ(reopened.dictionaryValue(QStringLiteral("mac.map"))->value(QStringLiteral("b")).metaType(),
        QMetaType::fromType<bool>());
}

TEST_F(UserDefaultsTest, MissingKeyIsNotFalse)
{
    UserDefaults defaults(path());
    EXPECT_FALSE(defaults.contains(QStringLiteral("mac.flag")));
    EXPECT_FALSE(defaults.boolValue(QStringLiteral("mac.flag")).has_value());
    defaults.set(QStringLiteral("mac.flag"), false);
    defaults.remove(QStringLiteral("mac.flag"));
    ASSERT_TRUE(defaults.synchronize());
    EXPECT_FALSE(UserDefaults(path()).contains(QStringLiteral("mac.flag")));
}

TEST_F(UserDefaultsTest, SignalsOncePerRealChangeOfAKey)
{
    UserDefaults defaults(path());
    QSignalSpy spy(&defaults, &UserDefaults::valueChanged);
    defaults.set(QStringLiteral("a"), 1);
    defaults.set(QStringLiteral("a"), 1);
    defaults.set(QStringLiteral("a"), 1.0); // another type is a change
    defaults.set(QStringLiteral("b"), true);
    defaults.remove(QStringLiteral("missing"));
    ASSERT_EQ(spy.size(), 3);
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("a"));
    EXPECT_EQ(spy.at(2).at(0).toString(), QStringLiteral("b"));
}

TEST_F(UserDefaultsTest, ChangesAreWrittenOnTheNextEventLoopTurn)
{
    UserDefaults defaults(path());
    defaults.set(QStringLiteral("k"), QStringLiteral("v"));
    QCoreApplication::processEvents();
    EXPECT_EQ(UserDefaults(path()).stringValue(QStringLiteral("k")), QStringLiteral("v"));
}

TEST_F(UserDefaultsTest, RefusesUnsupportedTypes)
{
    UserDefaults defaults(path());
    EXPECT_FALSE(defaults.set(QStringLiteral("k"), QVariant::fromValue(QPoint(1, 2))));
    EXPECT_FALSE(defaults.contains(QStringLiteral("k")));
}

TEST_F(UserDefaultsTest, UnreadableFileIsMovedAsideNotOverwritten)
{
    test::writeFile(path(), "{not json");
    UserDefaults defaults(path());
    EXPECT_TRUE(defaults.keys().isEmpty());
    defaults.set(QStringLiteral("k"), true);
    ASSERT_TRUE(defaults.synchronize());
    const QStringList aside
        = QDir(QFileInfo(path()).absolutePath()).entryList({QStringLiteral("defaults.damaged-*.json")}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(test::readFile(QFileInfo(path()).absolutePath() + QLatin1Char('/') + aside.first()), "{not json");
}
