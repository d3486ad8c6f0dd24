#pragma once

#include "platform/desktop/desktop_file_dialogs.h"
#include "platform/file_panel_presenter.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace velmo {

// The main window's file panels on screen: the panel asked for is published
// here; the desktop's file dialogs show it and answer through `accept` or
// `cancel`. A panel that takes files and folders opens as the window's own
// chooser first, whose two buttons open the files dialog or the folder dialog.
class MainWindowPanels : public QObject, public FilePanelPresenter {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application makes the main window's panels.")
    // "" (none open), "chooser", "files", "folder" or "save".
    Q_PROPERTY(QString kind READ kind NOTIFY kindChanged)
    Q_PROPERTY(QString title READ title NOTIFY panelChanged)
    Q_PROPERTY(QString message READ message NOTIFY panelChanged)
    Q_PROPERTY(QString prompt READ prompt NOTIFY panelChanged)
    Q_PROPERTY(QString chooseFilesTitle READ chooseFilesTitle NOTIFY panelChanged)
    Q_PROPERTY(QString chooseFolderTitle READ chooseFolderTitle NOTIFY panelChanged)
    Q_PROPERTY(bool multipleFiles READ multipleFiles NOTIFY panelChanged)
    Q_PROPERTY(QStringList nameFilters READ nameFilters NOTIFY panelChanged)
    Q_PROPERTY(QUrl folder READ folder NOTIFY panelChanged)
    // The save panel's proposed file, in `folder`, and its extension.
    Q_PROPERTY(QUrl proposedFile READ proposedFile NOTIFY panelChanged)
    Q_PROPERTY(QString defaultSuffix READ defaultSuffix NOTIFY panelChanged)

public:
    // The desktop's portal is looked for on `bus`.
    explicit MainWindowPanels(const QDBusConnection &bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);
    ~MainWindowPanels() override;

    QCoro::Task<std::optional<QStringList>> runOpenPanel(OpenPanel panel) override;
    QCoro::Task<std::optional<QString>> runSavePanel(SavePanel panel) override;

    const QString &kind() const { return m_kind; }
    const QString &title() const { return m_title; }
    const QString &message() const { return m_message; }
    const QString &prompt() const { return m_prompt; }
    const QString &chooseFilesTitle() const { return m_chooseFilesTitle; }
    const QString &chooseFolderTitle() const { return m_chooseFolderTitle; }
    bool multipleFiles() const { return m_multipleFiles; }
    const QStringList &nameFilters() const { return m_nameFilters; }
    QUrl folder() const;
    QUrl proposedFile() const;
    QString defaultSuffix() const;

    // The window the dialogs belong to, and the colours of their Qt form.
    Q_INVOKABLE void attach(QWindow *window, bool dark, const QColor &accent);
    DesktopFileDialogs &dialogs() { return m_dialogs; }

    // The chooser's buttons.
    Q_INVOKABLE void chooseFiles();
    Q_INVOKABLE void chooseFolder();
    // The dialog's answer: its local files, in order; none is a cancel.
    Q_INVOKABLE void accept(const QList<QUrl> &urls);
    Q_INVOKABLE void cancel();

Q_SIGNALS:
    void kindChanged();
    void panelChanged();
    // The open panel was answered.
    void answered();

private:
    void present(const QString &kind);
    QCoro::Task<std::optional<QStringList>> awaitAnswer();
    static QCoro::Task<> showDialog(QPointer<MainWindowPanels> self, FileDialogRequest request);
    FileDialogRequest dialogRequest(const QString &kind) const;

    DesktopFileDialogs m_dialogs;
    QString m_kind;
    QString m_title;
    QString m_message;
    QString m_prompt;
    QString m_chooseFilesTitle;
    QString m_chooseFolderTitle;
    bool m_multipleFiles = false;
    QStringList m_nameFilters;
    QString m_proposedFileName;
    QString m_startFolder;
    std::optional<QStringList> m_answer;
};

} // namespace velmo
