#pragma once

#include "tests/support/temp_home.h"
#include "tests/support/test_files.h"

#include <QDir>

#include <gtest/gtest.h>

namespace velmo::test {

// A widget container of the test's own, named by the variable the readers
// follow.
class WidgetContainerTest : public TempHomeTest {
protected:
    void SetUp() override
    {
        container = home.filePath(QStringLiteral("group"));
        ASSERT_TRUE(QDir().mkpath(container));
        qputenv("VELMO_APP_GROUP_DIR", container.toUtf8());
    }
    void TearDown() override { qunsetenv("VELMO_APP_GROUP_DIR"); }

    void write(const QString &name, const QByteArray &contents) { writeFile(QDir(container).filePath(name), contents); }

    QString container;
};

} // namespace velmo::test
