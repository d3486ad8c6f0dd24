/*
 * Turns a request for a file panel into a coroutine that finishes when the user answers. The
 * request is copied to the members behind the properties, listening starts, and `present` then
 * sets the kind, which opens a desktop dialog or leaves the chooser to wait for a button. `accept`
 * and `cancel` leave the result in `m_answer`, clear the kind and emit `answered`, which wakes the
 * waiting coroutine. `m_kind` is also the lock: while it is not empty, a new request gets nullopt.
 */
#include "velmo/mainwindow/main_window_panels.h"

#include "platform/next_emission.h"
#include "velmo/mainwindow/main_window_view_rules.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace velmo {

MainWindowPanels::MainWindowPanels(const QDBusConnection &bus, QObject *parent) : QObject(parent), m_dialogs(bus)
{ }

MainWindowPanels::~MainWindowPanels() = default;

void MainWindowPanels::attach(QWindow *window, bool dark, const QColor &accent)
{
    m_dialogs.setParentWindow(window);
    m_dialogs.setAppearance(dark, accent);
}

QCoro::Task<std::optional<QStringList>> MainWindowPanels::runOpenPanel(OpenPanel panel)
{
    // The window's operations open one panel at a time.
    if (!m_kind.isEmpty())
        co_return std::nullopt;
    m_title = panel.title;
    m_message = panel.message;
    m_prompt = panel.prompt;
    m_chooseFilesTitle = panel.chooseFilesTitle;
    m_chooseFolderTitle = panel.chooseFolderTitle;
    m_multipleFiles = panel.allowsMultipleSelection;
    m_nameFilters = panel.nameFilters;
    // A name left from an earlier save panel would otherwise go into this panel's dialog request.
    m_proposedFileName.clear();
    m_startFolder = panel.startFolder;
    // Sent before the kind changes, so the texts are already in place when a view reacts to
    // `kindChanged`.
    Q_EMIT panelChanged();
    // Listening before the panel shows: a dialog may answer at once.
    QCoro::Task<std::optional<QStringList>> answer = awaitAnswer();
    if (panel.canChooseFiles && panel.canChooseDirectories)
        present(QStringLiteral("chooser"));
    else
        present(panel.canChooseDirectories ? QStringLiteral("folder") : QStringLiteral("files"));
    std::optional<QStringList> paths = co_await answer;
    co_return paths;
}

QCoro::Task<std::optional<QString>> MainWindowPanels::runSavePanel(SavePanel panel)
{
    if (!m_kind.isEmpty())
        co_return std::nullopt;
    m_title = panel.title;
    m_message.clear();
    m_prompt = panel.prompt;
    m_chooseFilesTitle.clear();
    m_chooseFolderTitle.clear();
    // An open panel may have left this true, and `dialogRequest` passes it on for a save too.
    m_multipleFiles = false;
    m_nameFilters = panel.nameFilters;
    m_proposedFileName = panel.proposedFileName;
    m_startFolder.clear();
    Q_EMIT panelChanged();
    QCoro::Task<std::optional<QStringList>> answer = awaitAnswer();
    present(QStringLiteral("save"));
    const std::optional<QStringList> paths = co_await answer;
    if (!paths || paths->isEmpty())
        co_return std::nullopt;
    co_return paths->first();
}

QUrl MainWindowPanels::folder() const
{
    // A start folder that no longer exists is passed over for the music folder, and that one for
    // the home folder if it is missing.
    if (!m_startFolder.isEmpty() && QFileInfo(m_startFolder).isDir())
        return QUrl::fromLocalFile(m_startFolder);
    const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    return QUrl::fromLocalFile(QFileInfo(music).isDir() ? music : QDir::homePath());
}

QUrl MainWindowPanels::proposedFile() const
{
    if (m_proposedFileName.isEmpty())
        return {};
    return QUrl::fromLocalFile(QDir(folder().toLocalFile()).filePath(m_proposedFileName));
}

QString MainWindowPanels::defaultSuffix() const
{
    // The part after the last dot: "Mix.m3u8" gives "m3u8", and a name without a dot gives an
    // empty suffix.
    return QFileInfo(m_proposedFileName).suffix();
}

void MainWindowPanels::chooseFiles()
{
    // A click that comes after the chooser was answered or replaced by a dialog does nothing.
    if (m_kind == QLatin1String("chooser"))
        present(QStringLiteral("files"));
}

void MainWindowPanels::chooseFolder()
{
    if (m_kind == QLatin1String("chooser"))
        present(QStringLiteral("folder"));
}

void MainWindowPanels::accept(const QList<QUrl> &urls)
{
    // Only the first answer to a panel counts; a later one finds the kind cleared and leaves
    // `m_answer` alone.
    if (m_kind.isEmpty())
        return;
    const QStringList paths = localFilePaths(urls);
    m_answer = paths.isEmpty() ? std::nullopt : std::optional(paths);
    // The kind is cleared before `answered` is emitted, because a caller resumed by it may ask for
    // the next panel, which a kind still set would refuse.
    present(QString());
    Q_EMIT answered();
    m_dialogs.close();
}

void MainWindowPanels::cancel()
{
    if (m_kind.isEmpty())
        return;
    m_answer.reset();
    present(QString());
    Q_EMIT answered();
    m_dialogs.close();
}

void MainWindowPanels::present(const QString &kind)
{
    if (m_kind == kind)
        return;
    m_kind = kind;
    Q_EMIT kindChanged();
    // "chooser" and the empty kind open no dialog: the first waits for its buttons, the second
    // means that no panel is open.
    if (kind == QLatin1String("files") || kind == QLatin1String("folder") || kind == QLatin1String("save"))
        showDialog(this, dialogRequest(kind));
}

FileDialogRequest MainWindowPanels::dialogRequest(const QString &kind) const
{
    FileDialogRequest request;
    request.mode = kind == QLatin1String("folder") ? FileDialogRequest::Mode::openFolder
        : kind == QLatin1String("save")            ? FileDialogRequest::Mode::save
                                                   : FileDialogRequest::Mode::openFiles;
    request.title = m_title;
    request.acceptLabel = m_prompt;
    request.multiple = m_multipleFiles;
    request.nameFilters = m_nameFilters;
    request.folder = folder().toLocalFile();
    request.proposedFileName = m_proposedFileName;
    return request;
}

// Static and given a QPointer because the panels may be destroyed while the dialog runs; after the
// await, `self` must be tested before it is used.
QCoro::Task<> MainWindowPanels::showDialog(QPointer<MainWindowPanels> self, FileDialogRequest request)
{
    QCoro::Task<std::optional<QStringList>> running = self->m_dialogs.run(std::move(request));
    const std::optional<QStringList> chosen = co_await running;
    if (!self)
        co_return;
    if (!chosen) {
        self->cancel();
        co_return;
    }
    // The paths go back through `accept` as URLs, so both ways of answering share one path, and an
    // empty list ends as a cancel there.
    QList<QUrl> urls;
    for (const QString &path : *chosen)
        urls << QUrl::fromLocalFile(path);
    self->accept(urls);
}

// A QCoro task starts running when it is called, so on return from here the listener is already in
// place.
QCoro::Task<std::optional<QStringList>> MainWindowPanels::awaitAnswer()
{
    NextEmission answer(this, &MainWindowPanels::answered);
    co_await answer;
    // Taking the answer out leaves nothing behind for the next panel to receive.
    co_return std::exchange(m_answer, std::nullopt);
}

} // namespace velmo
