#pragma once

#include <QColor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QFileDialog>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWindow>

#include <qcoro/qcorotask.h>

#include <optional>

namespace velmo {

class PortalRequest;

// One file dialog as a window asks for it.
struct FileDialogRequest {
    enum class Mode { openFiles, openFolder, save };
    Mode mode = Mode::openFiles;
    QString title;
    QString acceptLabel;
    bool multiple = false;
    // Qt filters, "Name (*.a *.A)".
    QStringList nameFilters;
    // The folder it opens in.
    QString folder;
    // A save dialog's proposed name, in `folder`.
    QString proposedFileName;

    friend bool operator==(const FileDialogRequest &, const FileDialogRequest &) = default;
};

// The desktop's file dialogs: its own chooser through the XDG desktop portal
// where one runs on the bus and offers a chooser, otherwise Qt's widget
// dialog in its Qt form (places, a typed path). A portal that fails a
// request, or does not take it in time, is not asked again while it runs.
// Answers absolute local paths, or nothing when cancelled. One dialog at a
// time.
class DesktopFileDialogs : public QObject {
    Q_OBJECT

public:
    // `bus` is where the portal is looked for; a disconnected one always
    // uses the widget dialog.
    explicit DesktopFileDialogs(const QDBusConnection &bus, QObject *parent = nullptr);
    ~DesktopFileDialogs() override;

    // The window the dialogs belong to.
    void setParentWindow(QWindow *window) { m_parent = window; }
    // The widget dialog's colours follow the application's appearance.
    void setAppearance(bool dark, const QColor &accent);

    QCoro::Task<std::optional<QStringList>> run(FileDialogRequest request);
    // Closes the dialog that shows, as cancelled: the window was answered
    // some other way.
    void close();
    // How long the bus and the portal may take to answer a call (not the
    // user to choose).
    void setPortalTimeout(int milliseconds) { m_timeoutMs = milliseconds; }

    // The widget dialog while it shows; tests drive it.
    QFileDialog *widgetDialog() const { return m_widgetDialog; }

    // The portal's filters: (name, [(0, glob)…]) from "Name (*.a *.b)".
    static QList<std::pair<QString, QStringList>> portalFilters(const QStringList &nameFilters);
    // A folder as the portal takes it: its path's bytes ending in a zero.
    static QByteArray portalPath(const QString &folder);

Q_SIGNALS:
    // A widget dialog was shown (tests wait for it).
    void widgetDialogShown();

private:
    // Nothing where the portal cannot be asked; otherwise its answer.
    QCoro::Task<std::optional<std::optional<QStringList>>> runPortal(FileDialogRequest request);
    QCoro::Task<QString> chooserPortal();
    QCoro::Task<QDBusMessage> callBus(QDBusMessage call) const;
    QCoro::Task<std::optional<QStringList>> runWidget(FileDialogRequest request);
    QString parentWindowId() const;

    QDBusConnection m_bus;
    QPointer<QWindow> m_parent;
    QPointer<QFileDialog> m_widgetDialog;
    bool m_dark = false;
    QColor m_accent {0x0a, 0x84, 0xff};
    int m_timeoutMs = 10000;
    // The portal's unique names that offered a chooser, and that failed.
    QString m_chooserOwner;
    QString m_failedOwner;
    QPointer<PortalRequest> m_portalRequest;
    // Counts closes: a dialog still being prepared when one comes never shows.
    int m_closes = 0;
    int m_requests = 0;
};

} // namespace velmo
