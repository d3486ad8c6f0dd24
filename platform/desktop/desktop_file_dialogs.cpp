/*
 * Turns a dialog request into a list of paths, asking the portal on the bus first and a
 * QFileDialog second. run() awaits runPortal(), which finds a usable portal with chooserPortal(),
 * builds the call and follows it through a PortalRequest; runWidget() takes over only when the
 * portal could not serve the request. Two kinds of "nothing" are kept apart on the way: an empty
 * outer optional means no portal, an empty inner one means cancelled. The object can go or be
 * closed while a coroutine is suspended, so run() and runPortal() check a QPointer to it and the
 * close count before going on.
 */
#include "platform/desktop/desktop_file_dialogs.h"

#include "platform/next_emission.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPalette>
#include <QPointer>
#include <QRegularExpression>
#include <QStyle>
#include <QUrl>
#include <QWindow>

namespace velmo {

// The portal's filter: a name and its (kind, pattern) rules, kind 0 a glob.
struct PortalFilterRule {
    uint kind = 0;
    QString pattern;
};
struct PortalFilter {
    QString name;
    QList<PortalFilterRule> rules;
};

// The order of the fields here is the wire format: one structure of an unsigned integer and a
// string. The reading operator must take them in the same order.
QDBusArgument &operator<<(QDBusArgument &argument, const PortalFilterRule &rule)
{
    argument.beginStructure();
    argument << rule.kind << rule.pattern;
    argument.endStructure();
    return argument;
}
const QDBusArgument &operator>>(const QDBusArgument &argument, PortalFilterRule &rule)
{
    argument.beginStructure();
    argument >> rule.kind >> rule.pattern;
    argument.endStructure();
    return argument;
}
// Nests the rules as an array of structures, so "Images" with one glob is sent as ("Images", [(0,
// "*.png")]).
QDBusArgument &operator<<(QDBusArgument &argument, const PortalFilter &filter)
{
    argument.beginStructure();
    argument << filter.name << filter.rules;
    argument.endStructure();
    return argument;
}
const QDBusArgument &operator>>(const QDBusArgument &argument, PortalFilter &filter)
{
    argument.beginStructure();
    argument >> filter.name >> filter.rules;
    argument.endStructure();
    return argument;
}

} // namespace velmo

Q_DECLARE_METATYPE(velmo::PortalFilterRule)
Q_DECLARE_METATYPE(velmo::PortalFilter)

namespace velmo {

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kFileChooser = QStringLiteral("org.freedesktop.portal.FileChooser");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");

} // namespace

// One chooser request at the portal, from the call to its Response. Ends
// once: answered, failed (the call's error or no reply in time), or closed
// (by us, or by the portal leaving the bus, after which no Response comes).
class PortalRequest : public QObject {
    Q_OBJECT

public:
    // Stays at none until finish() sets one of the others; after that it does not change.
    enum class End { none, answered, failed, closed };

    // Everything goes to and is heard from the portal's unique name: an
    // answer from a portal that took its place would not be ours.
    PortalRequest(const QDBusConnection &bus, const QString &portal, const QString &handle)
        : m_bus(bus),
          m_portal(portal),
          m_handle(handle),
          m_watcher(kPortalService, bus, QDBusServiceWatcher::WatchForOwnerChange)
    {
        // The watcher follows the well-known name, while m_portal is a unique one. Comparing the
        // old owner tells whether it is the portal holding this request that went: with m_portal
        // ":1.42", a change from ":1.42" to ":1.97" ends the request.
        connect(&m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString &, const QString &oldOwner) {
                if (oldOwner == m_portal)
                    finish(End::closed, QStringLiteral("gone"));
            });
        listen(true);
    }
    ~PortalRequest() override { listen(false); }

    // Listening before asking: the Response may come before the reply.
    void send(const QDBusMessage &call, int timeoutMs)
    {
        // The timeout covers only the reply that carries the request's handle. The user's choice
        // comes later as the Response signal and has no time limit.
        m_call = std::make_unique<QDBusPendingCallWatcher>(m_bus.asyncCall(call, timeoutMs));
        connect(m_call.get(), &QDBusPendingCallWatcher::finished, this, &PortalRequest::replied);
    }

    // Asks the portal to close its dialog; the request ends as closed.
    void close()
    {
        if (m_end != End::none)
            return;
        // Sent without waiting for a reply; the request counts as closed at once, whatever the
        // portal does with the message.
        m_bus.send(QDBusMessage::createMethodCall(m_portal, m_handle, kRequest, QStringLiteral("Close")));
        finish(End::closed, {});
    }

    End end() const { return m_end; }
    QString error() const { return m_error; }
    uint code() const { return m_code; }
    const QVariantMap &results() const { return m_results; }

public Q_SLOTS:
    // A slot because the bus connection finds it by its signature text in listen(); renaming it or
    // changing its parameters means changing both SLOT() texts there too.
    void response(uint response, const QVariantMap &results)
    {
        m_code = response;
        m_results = results;
        finish(End::answered, {});
    }

Q_SIGNALS:
    void ended();

private:
    // A good reply does not end the request, it only confirms or corrects the handle. When the
    // Response came first, finish() ignores an error that arrives here afterwards.
    void replied()
    {
        const QDBusPendingReply<QDBusObjectPath> reply = *m_call;
        if (reply.isError()) {
            finish(End::failed, reply.error().name());
            return;
        }
        // Older portals choose the handle themselves.
        if (reply.value().path() != m_handle && m_end == End::none) {
            // listen() works on the current m_handle, so the old path must be dropped before the
            // handle is replaced and the new one is heard only after it.
            listen(false);
            m_handle = reply.value().path();
            listen(true);
        }
    }

    void listen(bool on)
    {
        if (on)
            m_bus.connect(
                m_portal, m_handle, kRequest, QStringLiteral("Response"), this, SLOT(response(uint, QVariantMap)));
        else
            m_bus.disconnect(
                m_portal, m_handle, kRequest, QStringLiteral("Response"), this, SLOT(response(uint, QVariantMap)));
    }

    // The first ending wins and later ones are ignored. State is stored and the signal match
    // removed before ended() is emitted, so whoever it wakes reads the final end(), code() and
    // error().
    void finish(End end, const QString &error)
    {
        if (m_end != End::none)
            return;
        m_end = end;
        m_error = error;
        listen(false);
        Q_EMIT ended();
    }

    QDBusConnection m_bus;
    QString m_portal;
    QString m_handle;
    QDBusServiceWatcher m_watcher;
    std::unique_ptr<QDBusPendingCallWatcher> m_call;
    End m_end = End::none;
    QString m_error;
    // Starts as something other than 0, because runPortal() reads 0 as a choice made by the user.
    uint m_code = 2;
    QVariantMap m_results;
};

namespace {

// Builds on the style's standard palette. The light form keeps all of it but the highlight and
// link colours, the dark form replaces the window, text, button and bevel colours as well.
QPalette dialogPalette(bool dark, const QColor &accent)
{
    QPalette palette = QApplication::style()->standardPalette();
    if (dark) {
        const QColor window(0x2c, 0x2c, 0x2e), base(0x1c, 0x1c, 0x1e), button(0x3a, 0x3a, 0x3c);
        const QColor text(0xf2, 0xf2, 0xf7), muted(0x8e, 0x8e, 0x93);
        palette.setColor(QPalette::Window, window);
        palette.setColor(QPalette::WindowText, text);
        palette.setColor(QPalette::Base, base);
        palette.setColor(QPalette::AlternateBase, window);
        palette.setColor(QPalette::Text, text);
        palette.setColor(QPalette::Button, button);
        palette.setColor(QPalette::ButtonText, text);
        palette.setColor(QPalette::ToolTipBase, window);
        palette.setColor(QPalette::ToolTipText, text);
        palette.setColor(QPalette::PlaceholderText, muted);
        palette.setColor(QPalette::BrightText, Qt::white);
        // The bevel shades are derived from the flat colours: lighter(130) multiplies the
        // brightness by 1.3, so the button's 60 becomes 78, and darker(120) divides it by 1.2.
        palette.setColor(QPalette::Light, button.lighter(130));
        palette.setColor(QPalette::Midlight, button.lighter(115));
        palette.setColor(QPalette::Mid, window.darker(120));
        palette.setColor(QPalette::Dark, base.darker(130));
        palette.setColor(QPalette::Shadow, Qt::black);
        // Must follow the calls above: setColor() without a group writes all groups, and would
        // overwrite the muted text of disabled widgets.
        for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            palette.setColor(QPalette::Disabled, role, muted);
    }
    palette.setColor(QPalette::Highlight, accent);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, accent);
    return palette;
}

} // namespace

// Registers the stream operators above with QtDBus. Without this the "filters" option, a
// QList<PortalFilter> inside a QVariant, could not be written into a message.
DesktopFileDialogs::DesktopFileDialogs(const QDBusConnection &bus, QObject *parent) : QObject(parent), m_bus(bus)
{
    qDBusRegisterMetaType<PortalFilterRule>();
    qDBusRegisterMetaType<PortalFilter>();
    qDBusRegisterMetaType<QList<PortalFilterRule>>();
    qDBusRegisterMetaType<QList<PortalFilter>>();
}

DesktopFileDialogs::~DesktopFileDialogs()
{
    // The widget dialog is created without a parent, so nothing else deletes it with this object.
    // The QPointer is null when the dialog has gone already, and deleting null does nothing.
    delete m_widgetDialog.data();
}

// The values are kept for the next dialog, and one that is open is recoloured at once.
void DesktopFileDialogs::setAppearance(bool dark, const QColor &accent)
{
    m_dark = dark;
    m_accent = accent;
    if (m_widgetDialog)
        m_widgetDialog->setPalette(dialogPalette(m_dark, m_accent));
}

// The request is taken by value, so that the coroutine owns it across its suspensions; a reference
// could outlive the caller's object.
QCoro::Task<std::optional<QStringList>> DesktopFileDialogs::run(FileDialogRequest request)
{
    const QPointer<DesktopFileDialogs> self(this);
    // Taken before the first wait. If it is 3 here and close() comes while the bus answers,
    // m_closes is 4 afterwards and no widget dialog opens.
    const int closes = m_closes;
    QCoro::Task<std::optional<std::optional<QStringList>>> portal = runPortal(request);
    std::optional<std::optional<QStringList>> answer = co_await portal;
    if (answer)
        co_return *answer;
    // Closed while the portal was looked for: no dialog is wanted any more.
    if (!self || m_closes != closes)
        co_return std::nullopt;
    QCoro::Task<std::optional<QStringList>> widget = runWidget(request);
    std::optional<QStringList> chosen = co_await widget;
    co_return chosen;
}

// Splits each filter at its last pair of parentheses: "Images (*.png *.jpg)" gives "Images" with
// two patterns, and "A (x) (*.b)" gives "A (x)" with "*.b". Filters without parentheses, or with
// nothing between them, are left out.
QList<std::pair<QString, QStringList>> DesktopFileDialogs::portalFilters(const QStringList &nameFilters)
{
    static const QRegularExpression form(QStringLiteral("^(.*?)\\s*\\(([^)]*)\\)\\s*$"));
    QList<std::pair<QString, QStringList>> filters;
    for (const QString &filter : nameFilters) {
        const QRegularExpressionMatch match = form.match(filter);
        if (!match.hasMatch())
            continue;
        const QStringList patterns = match.captured(2).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (!patterns.isEmpty())
            filters.append({match.captured(1), patterns});
    }
    return filters;
}

// A QByteArray's own terminator is not part of its size and would not be sent, so the zero is
// appended as data: "/tmp" becomes five bytes.
QByteArray DesktopFileDialogs::portalPath(const QString &folder)
{
    QByteArray bytes = QFile::encodeName(folder);
    bytes.append('\0');
    return bytes;
}

// The id is written in hexadecimal without a prefix: window 60817415 gives "x11:3a00007". On
// platforms other than xcb, or with no parent set, the text is empty and the portal's dialog has
// no parent.
QString DesktopFileDialogs::parentWindowId() const
{
    if (!m_parent || QGuiApplication::platformName() != QLatin1String("xcb"))
        return {};
    return QStringLiteral("x11:%1").arg(m_parent->winId(), 0, 16);
}

// The count goes up first, and also when no dialog shows: that is how a run() still looking for a
// portal learns that it was cancelled.
void DesktopFileDialogs::close()
{
    ++m_closes;
    if (m_widgetDialog)
        m_widgetDialog->reject();
    if (m_portalRequest)
        m_portalRequest->close();
}

// A call to the bus whose reply is awaited; an error when it does not come
// within `timeoutMs`.
QCoro::Task<QDBusMessage> DesktopFileDialogs::callBus(QDBusMessage call) const
{
    // A timeout arrives as an error message like any other, so callers test the message type.
    // After the wait only the watcher is used, which the coroutine itself owns, so this object may
    // have gone by then.
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, m_timeoutMs));
    const std::unique_ptr<QDBusPendingCallWatcher> owner(watcher);
    if (!watcher->isFinished()) {
        NextEmission finished(watcher, &QDBusPendingCallWatcher::finished);
        co_await finished;
    }
    co_return watcher->reply();
}

// The portal's unique name when it runs and offers a chooser; empty
// otherwise. Never starts a portal that does not run.
QCoro::Task<QString> DesktopFileDialogs::chooserPortal()
{
    if (!m_bus.isConnected())
        co_return QString();
    // The dialogs may go while the bus answers.
    const QPointer<DesktopFileDialogs> self(this);
    // GetNameOwner only reports who holds the name, and answers with an error when nobody does; a
    // call to the well-known name itself could start the service.
    QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("GetNameOwner"));
    ask << kPortalService;
    QCoro::Task<QDBusMessage> owning = callBus(ask);
    const QDBusMessage owner = co_await owning;
    if (!self)
        co_return QString();
    if (owner.type() != QDBusMessage::ReplyMessage || owner.arguments().isEmpty())
        co_return QString();
    // The verdict is remembered by unique name, such as ":1.42". A portal that restarts gets
    // another name, matches neither member and is probed afresh.
    const QString name = owner.arguments().first().toString();
    if (name == m_chooserOwner)
        co_return name;
    if (name == m_failedOwner)
        co_return QString();
    // Reading the property is a probe: a portal without the chooser interface answers with an
    // error. The version number itself is not looked at.
    QDBusMessage version = QDBusMessage::createMethodCall(
        name, kPortalPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    version << kFileChooser << QStringLiteral("version");
    QCoro::Task<QDBusMessage> asking = callBus(version);
    const QDBusMessage answer = co_await asking;
    if (!self)
        co_return QString();
    if (answer.type() != QDBusMessage::ReplyMessage) {
        // An answer that did not come in time counts as a failure too, so later dialogs do not
        // wait for this portal again.
        m_failedOwner = name;
        co_return QString();
    }
    m_chooserOwner = name;
    co_return name;
}

// Returns an empty outer optional to make run() use the widget dialog, a filled outer one with an
// empty inner one for a cancelled dialog, and otherwise the chosen paths.
QCoro::Task<std::optional<std::optional<QStringList>>> DesktopFileDialogs::runPortal(FileDialogRequest request)
{
    const QPointer<DesktopFileDialogs> self(this);
    const int closes = m_closes;
    QCoro::Task<QString> finding = chooserPortal();
    const QString portal = co_await finding;
    if (!self || m_closes != closes)
        co_return std::optional<std::optional<QStringList>>(std::optional<QStringList>());
    if (portal.isEmpty())
        co_return std::nullopt;

    QVariantMap options;
    // Process id and counter keep the handles of two requests apart. The token becomes part of an
    // object path, which allows only letters, digits and underscores: "velmo4711_1".
    const QString token = QStringLiteral("velmo%1_%2").arg(QCoreApplication::applicationPid()).arg(++m_requests);
    options.insert(QStringLiteral("handle_token"), token);
    options.insert(QStringLiteral("modal"), true);
    if (!request.acceptLabel.isEmpty())
        options.insert(QStringLiteral("accept_label"), request.acceptLabel);
    QList<PortalFilter> filters;
    for (const auto &[name, patterns] : portalFilters(request.nameFilters)) {
        PortalFilter filter {name, {}};
        for (const QString &pattern : patterns)
            filter.rules.append({0, pattern});
        filters.append(filter);
    }
    if (!filters.isEmpty())
        options.insert(QStringLiteral("filters"), QVariant::fromValue(filters));
    if (!request.folder.isEmpty())
        options.insert(QStringLiteral("current_folder"), portalPath(request.folder));
    QString method = QStringLiteral("OpenFile");
    if (request.mode == FileDialogRequest::Mode::save) {
        method = QStringLiteral("SaveFile");
        options.insert(QStringLiteral("current_name"), request.proposedFileName);
    } else {
        // Several results are asked for only when opening files; `multiple` has no effect on a
        // folder request.
        options.insert(
            QStringLiteral("multiple"), request.mode == FileDialogRequest::Mode::openFiles && request.multiple);
        options.insert(QStringLiteral("directory"), request.mode == FileDialogRequest::Mode::openFolder);
    }
    QDBusMessage call = QDBusMessage::createMethodCall(portal, kPortalPath, kFileChooser, method);
    call << parentWindowId() << request.title << options;

    // The request's path is worked out in advance so its Response can be heard before the call is
    // sent. With the bus name ":1.42" the sender part is "1_42", giving
    // "/org/freedesktop/portal/desktop/request/1_42/velmo4711_1".
    QString sender = m_bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    PortalRequest portalRequest(m_bus, portal, QStringLiteral("%1/request/%2/%3").arg(kPortalPath, sender, token));
    // Lets close() reach the request, which lives in this coroutine's frame; the QPointer clears
    // itself when the frame goes.
    m_portalRequest = &portalRequest;
    portalRequest.send(call, m_timeoutMs);
    // The Response may have come already, before the call's reply or while
    // this waited for it: a wait for the next one would never end.
    if (portalRequest.end() == PortalRequest::End::none) {
        NextEmission ended(&portalRequest, &PortalRequest::ended);
        co_await ended;
    }
    if (!self)
        co_return std::optional<std::optional<QStringList>>(std::optional<QStringList>());
    m_portalRequest = nullptr;
    switch (portalRequest.end()) {
    case PortalRequest::End::none:
    case PortalRequest::End::failed:
        // A portal that cannot take a request: Qt's dialog from now on.
        qWarning("File chooser portal failed (%s): using Qt's dialog", qPrintable(portalRequest.error()));
        // Both lines are needed: chooserPortal() compares m_chooserOwner first and would still
        // offer this portal if only the failed name were set.
        m_failedOwner = portal;
        m_chooserOwner.clear();
        co_return std::nullopt;
    case PortalRequest::End::closed:
        co_return std::optional<std::optional<QStringList>>(std::optional<QStringList>());
    case PortalRequest::End::answered:
        break;
    }
    QStringList paths;
    // Any code but 0 leaves the list empty, which is returned as cancelled below.
    if (portalRequest.code() == 0) {
        for (const QString &uri : portalRequest.results().value(QStringLiteral("uris")).toStringList()) {
            const QUrl url(uri);
            if (url.isLocalFile())
                paths << QDir::cleanPath(url.toLocalFile());
        }
    }
    co_return std::optional<std::optional<QStringList>>(
        paths.isEmpty() ? std::optional<QStringList>() : std::optional<QStringList>(paths));
}

QCoro::Task<std::optional<QStringList>> DesktopFileDialogs::runWidget(FileDialogRequest request)
{
    // Widgets need a QApplication, a QGuiApplication is not enough. A second request while a
    // dialog is open is refused as if cancelled.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()) || m_widgetDialog) {
        qWarning("No file dialog can be shown");
        co_return std::nullopt;
    }
    auto *dialog = new QFileDialog(nullptr, request.title);
    m_widgetDialog = dialog;
    dialog->setObjectName(QStringLiteral("fileDialog"));
    // Set ahead of the other properties, as it decides which kind of dialog they apply to.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setPalette(dialogPalette(m_dark, m_accent));
    switch (request.mode) {
    case FileDialogRequest::Mode::openFiles:
        dialog->setFileMode(request.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        break;
    case FileDialogRequest::Mode::openFolder:
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
        break;
    case FileDialogRequest::Mode::save:
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        // Completes a name typed without an extension: with "report.pdf" proposed, "summary" is
        // returned as "summary.pdf". A proposal without a dot adds nothing.
        dialog->setDefaultSuffix(QFileInfo(request.proposedFileName).suffix());
        break;
    }
    if (request.mode != FileDialogRequest::Mode::openFolder && !request.nameFilters.isEmpty())
        dialog->setNameFilters(request.nameFilters);
    if (!request.acceptLabel.isEmpty())
        dialog->setLabelText(QFileDialog::Accept, request.acceptLabel);
    if (!request.folder.isEmpty())
        dialog->setDirectory(request.folder);
    if (!request.proposedFileName.isEmpty())
        dialog->selectFile(request.proposedFileName);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->resize(820, 520);
    // Forces the native window into being, as windowHandle() is null before that; the transient
    // parent can then be set before the dialog is first shown.
    dialog->winId();
    if (m_parent && dialog->windowHandle())
        dialog->windowHandle()->setTransientParent(m_parent);
    // Made before open(), because a slot of widgetDialogShown may already finish the dialog.
    NextEmission finished(dialog, &QDialog::finished);
    dialog->open();
    Q_EMIT widgetDialogShown();
    co_await finished;
    // The next dialog may open before this one is deleted.
    if (m_widgetDialog == dialog)
        m_widgetDialog = nullptr;
    std::optional<QStringList> chosen;
    if (dialog->result() == QDialog::Accepted) {
        QStringList paths;
        for (const QString &path : dialog->selectedFiles())
            paths << QDir::cleanPath(path);
        if (!paths.isEmpty())
            chosen = paths;
    }
    // Not deleted directly, since this code may be running inside the dialog's own finished
    // signal.
    dialog->deleteLater();
    co_return chosen;
}

} // namespace velmo

#include "desktop_file_dialogs.moc"
