/*
 * Moves the process's home and XDG variables to folders under a temporary directory, and restores
 * them on destruction. The constructor saves the old values before it overwrites any, and the
 * destructor walks that saved map. The environment belongs to the whole process, so code that read
 * a path earlier keeps the old one.
 */
#include "tests/support/temp_home.h"

#include <QDir>

namespace velmo::test {

namespace {
const char *const kVariables[] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"};
}

ScopedTempHome::ScopedTempHome()
{
    for (const char *name : kVariables) {
        // An unset variable is saved as nullopt and an empty one as an empty value, so the
        // destructor can tell whether to unset or set it.
        m_saved[name] = qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt;
    }
    const QString root = m_dir.path();
    // The folders exist before the variables name them, so code under test can write there at
    // once.
    QDir(root).mkpath(QStringLiteral(".local/share"));
    QDir(root).mkpath(QStringLiteral(".config"));
    QDir(root).mkpath(QStringLiteral(".cache"));
    QDir(root).mkpath(QStringLiteral(".local/state"));
    qputenv("HOME", root.toUtf8());
    qputenv("XDG_DATA_HOME", (root + QStringLiteral("/.local/share")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (root + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_CACHE_HOME", (root + QStringLiteral("/.cache")).toUtf8());
    qputenv("XDG_STATE_HOME", (root + QStringLiteral("/.local/state")).toUtf8());
}

ScopedTempHome::~ScopedTempHome()
{
    for (const auto &[name, value] : m_saved) {
        if (value)
            qputenv(name.constData(), *value);
        else
            qunsetenv(name.constData());
    }
}

QString ScopedTempHome::dataHome() const
{
    return m_dir.path() + QStringLiteral("/.local/share");
}

QString ScopedTempHome::configHome() const
{
    return m_dir.path() + QStringLiteral("/.config");
}

QString ScopedTempHome::filePath(const QString &relative) const
{
    return QDir(m_dir.path()).filePath(relative);
}

} // namespace velmo::test
