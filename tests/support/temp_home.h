#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <optional>

namespace velmo::test {

// Points HOME and the XDG folders at a fresh temporary folder for the life of
// the object, and puts the old values back afterwards.
class ScopedTempHome {
public:
    ScopedTempHome();
    ~ScopedTempHome();

    QString path() const { return m_dir.path(); }
    QString dataHome() const;
    QString configHome() const;
    // A path inside the temporary home.
    QString filePath(const QString &relative) const;

private:
    QTemporaryDir m_dir;
    std::map<QByteArray, std::optional<QByteArray>> m_saved;
};

// Base fixture: every test gets its own empty home.
class TempHomeTest : public ::testing::Test {
protected:
    ScopedTempHome home;
};

} // namespace velmo::test
