#include "platform/desktop/desktop_file_dialogs.h"

#include "platform/next_emission.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPalette>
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
// Long enough for the portal to start on demand.
constexpr int kPortalCallTimeoutMs = 20000;

// Receives one request's Response signal.
class PortalResponse : public QObject {
    Q_OBJECT

public:
    uint code = 2;
    QVariantMap results;

public Q_SLOTS:
    void response(uint response, const QVariantMap &answer)
    {
        code = response;
        results = answer;
        Q_EMIT answered();
    }

Q_SIGNALS:
    void answered();
};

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
        palette.setColor(QPalette::Light, button.lighter(130));
        palette.setColor(QPalette::Midlight, button.lighter(115));
        palette.setColor(QPalette::Mid, window.darker(120));
        palette.setColor(QPalette::Dark, base.darker(130));
        palette.setColor(QPalette::Shadow, Qt::black);
        for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            palette.setColor(QPalette::Disabled, role, muted);
    }
    palette.setColor(QPalette::Highlight, accent);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, accent);
    return palette;
}

} // namespace

DesktopFileDialogs::DesktopFileDialogs(const QDBusConnection &bus, QObject *parent) : QObject(parent), m_bus(bus)
{
    qDBusRegisterMetaType<PortalFilterRule>();
    qDBusRegisterMetaType<PortalFilter>();
    qDBusRegisterMetaType<QList<PortalFilterRule>>();
    qDBusRegisterMetaType<QList<PortalFilter>>();
}

DesktopFileDialogs::~DesktopFileDialogs()
{
    delete m_widgetDialog.data();
}

void DesktopFileDialogs::setAppearance(bool dark, const QColor &accent)
{
    m_dark = dark;
    m_accent = accent;
    if (m_widgetDialog)
        m_widgetDialog->setPalette(dialogPalette(m_dark, m_accent));
}

QCoro::Task<std::optional<QStringList>> DesktopFileDialogs::run(FileDialogRequest request)
{
    QCoro::Task<std::optional<std::optional<QStringList>>> portal = runPortal(request);
    std::optional<std::optional<QStringList>> answer = co_await portal;
    if (answer)
        co_return *answer;
    QCoro::Task<std::optional<QStringList>> widget = runWidget(request);
    std::optional<QStringList> chosen = co_await widget;
    co_return chosen;
}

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

QByteArray DesktopFileDialogs::portalPath(const QString &folder)
{
    QByteArray bytes = QFile::encodeName(folder);
    bytes.append('\0');
    return bytes;
}

QString DesktopFileDialogs::parentWindowId() const
{
    if (!m_parent || QGuiApplication::platformName() != QLatin1String("xcb"))
        return {};
    return QStringLiteral("x11:%1").arg(m_parent->winId(), 0, 16);
}

void DesktopFileDialogs::close()
{
    if (m_widgetDialog)
        m_widgetDialog->reject();
}

QCoro::Task<std::optional<std::optional<QStringList>>> DesktopFileDialogs::runPortal(FileDialogRequest request)
{
    if (!m_bus.isConnected() || m_portalGone)
        co_return std::nullopt;
    const QString token = QStringLiteral("velmo%1_%2").arg(QCoreApplication::applicationPid()).arg(++m_requests);
    QString sender = m_bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    QString handle = QStringLiteral("%1/request/%2/%3").arg(kPortalPath, sender, token);

    // Listening before asking: the answer may come before the call's reply.
    auto *response = new PortalResponse;
    const std::unique_ptr<PortalResponse> owner(response);
    m_bus.connect(
        kPortalService, handle, kRequest, QStringLiteral("Response"), response, SLOT(response(uint, QVariantMap)));

    QVariantMap options;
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
        options.insert(
            QStringLiteral("multiple"), request.mode == FileDialogRequest::Mode::openFiles && request.multiple);
        options.insert(QStringLiteral("directory"), request.mode == FileDialogRequest::Mode::openFolder);
    }

    QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kFileChooser, method);
    call << parentWindowId() << request.title << options;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, kPortalCallTimeoutMs));
    const std::unique_ptr<QDBusPendingCallWatcher> watcherOwner(watcher);
    if (!watcher->isFinished()) {
        NextEmission finished(watcher, &QDBusPendingCallWatcher::finished);
        co_await finished;
    }
    const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
    if (reply.isError()) {
        // No portal, or one without a chooser: the widget dialog from now on.
        qWarning("File chooser portal unavailable (%s): using Qt's dialog", qPrintable(reply.error().name()));
        m_portalGone = true;
        co_return std::nullopt;
    }
    // Older portals choose the handle themselves.
    if (reply.value().path() != handle) {
        m_bus.disconnect(
            kPortalService, handle, kRequest, QStringLiteral("Response"), response, SLOT(response(uint, QVariantMap)));
        handle = reply.value().path();
        m_bus.connect(
            kPortalService, handle, kRequest, QStringLiteral("Response"), response, SLOT(response(uint, QVariantMap)));
    }
    NextEmission answered(response, &PortalResponse::answered);
    co_await answered;
    m_bus.disconnect(
        kPortalService, handle, kRequest, QStringLiteral("Response"), response, SLOT(response(uint, QVariantMap)));
    if (response->code != 0)
        co_return std::optional<std::optional<QStringList>>(std::optional<QStringList>());
    QStringList paths;
    for (const QString &uri : response->results.value(QStringLiteral("uris")).toStringList()) {
        const QUrl url(uri);
        if (url.isLocalFile())
            paths << QDir::cleanPath(url.toLocalFile());
    }
    co_return std::optional<std::optional<QStringList>>(
        paths.isEmpty() ? std::optional<QStringList>() : std::optional<QStringList>(paths));
}

QCoro::Task<std::optional<QStringList>> DesktopFileDialogs::runWidget(FileDialogRequest request)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()) || m_widgetDialog) {
        qWarning("No file dialog can be shown");
        co_return std::nullopt;
    }
    auto *dialog = new QFileDialog(nullptr, request.title);
    m_widgetDialog = dialog;
    dialog->setObjectName(QStringLiteral("fileDialog"));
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
    dialog->winId();
    if (m_parent && dialog->windowHandle())
        dialog->windowHandle()->setTransientParent(m_parent);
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
    dialog->deleteLater();
    co_return chosen;
}

} // namespace velmo

#include "desktop_file_dialogs.moc"
