#include "tests/support/temp_home.h"

#include <QProcess>
#include <QThread>

#include <csignal>

class ApplicationTest : public velmo::test::TempHomeTest { };

// The application starts, shows its window and leaves with status 0 when the
// session asks it to quit.
TEST_F(ApplicationTest, StartsAndQuitsCleanly)
{
    QProcess app;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    app.setProcessEnvironment(environment);
    app.start(QStringLiteral(VELMO_APP_BINARY), {});
    ASSERT_TRUE(app.waitForStarted());
    EXPECT_FALSE(app.waitForFinished(1500)) << app.readAllStandardError().toStdString();
    ASSERT_EQ(app.state(), QProcess::Running);
    ::kill(pid_t(app.processId()), SIGTERM);
    ASSERT_TRUE(app.waitForFinished(10000));
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0) << app.readAllStandardError().toStdString();
}
