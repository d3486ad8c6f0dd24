#include "platform/app_paths.h"

#include "tests/support/temp_home.h"

#include <QFile>

using namespace velmo;

class AppPathsTest : public test::TempHomeTest { };

// Application Support and the widgets' app-group container both live in the
// XDG data home, wherever that variable points.
TEST_F(AppPathsTest, FoldersFollowTheXdgDataHome)
{
    const QString data = home.filePath(QStringLiteral("elsewhere/data"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(data));
    EXPECT_EQ(AppPaths::applicationSupportDirectory(), data + QStringLiteral("/app.velmo.mac"));
    EXPECT_EQ(AppPaths::appGroupContainer(), data + QStringLiteral("/group.app.velmo"));
}
