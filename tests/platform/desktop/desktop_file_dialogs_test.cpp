// The desktop's file dialogs: Qt's dialog where no portal answers on the
// private session bus, and the portal's forms of filters and folders.
#include "platform/desktop/desktop_file_dialogs.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDir>
#include <QFileDialog>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

using namespace velmo;

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");

} // namespace

TEST(DesktopFileDialogs, QtsDialogShowsWhereNoPortalAnswers)
{
    ASSERT_FALSE(QDBusConnection::sessionBus().interface()->isServiceRegistered(kService));
    DesktopFileDialogs dialogs(QDBusConnection::sessionBus());
    FileDialogRequest folder;
    folder.mode = FileDialogRequest::Mode::openFolder;
    folder.title = QStringLiteral("Watch a Folder");
    folder.folder = QDir::tempPath();
    bool shown = false;
    QObject::connect(&dialogs, &DesktopFileDialogs::widgetDialogShown, [&] {
        shown = true;
        QFileDialog *dialog = dialogs.widgetDialog();
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Watch a Folder"));
        EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
        EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
        QTimer::singleShot(0, dialog, [dialog] { QMetaObject::invokeMethod(dialog, "accept"); });
    });
    const std::optional<QStringList> chosen = QCoro::waitFor(dialogs.run(folder));
    EXPECT_TRUE(shown);
    EXPECT_EQ(chosen, QStringList {QDir::cleanPath(QDir::tempPath())});
}

TEST(DesktopFileDialogs, FiltersAndFoldersInThePortalsForm)
{
    EXPECT_EQ(DesktopFileDialogs::portalFilters({QStringLiteral("Audio (*.mp3 *.MP3)"), QStringLiteral("bare"),
                  QStringLiteral("Playlists (*.m3u8)")}),
        (QList<std::pair<QString, QStringList>> {
            {QStringLiteral("Audio"), {QStringLiteral("*.mp3"), QStringLiteral("*.MP3")}},
            {QStringLiteral("Playlists"), {QStringLiteral("*.m3u8")}}}));
    EXPECT_EQ(DesktopFileDialogs::portalPath(QStringLiteral("/a/é")), QByteArray("/a/\xc3\xa9\0", 6));
}
