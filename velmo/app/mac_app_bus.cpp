#include "velmo/app/mac_app_bus.h"

#include <QDBusAbstractAdaptor>
#include <QDBusMessage>
#include <QTextStream>

namespace velmo {

namespace {

constexpr char kApplicationInterface[] = "app.velmo.mac.Application";
constexpr char kIntentsInterface[] = "app.velmo.mac.Intents";

class ApplicationAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "app.velmo.mac.Application")

public:
    ApplicationAdaptor(QObject *parent, MacAppBusTarget &target) : QDBusAbstractAdaptor(parent), m_target(target) { }

public Q_SLOTS:
    void Activate() { m_target.activate(); }
    void OpenURL(const QString &link) { m_target.openURL(link); }

private:
    MacAppBusTarget &m_target;
};

// The call's context belongs to the object, not to its adaptor.
class IntentsAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "app.velmo.mac.Intents")

public:
    IntentsAdaptor(MacAppBus *parent, MacAppBusTarget &target)
        : QDBusAbstractAdaptor(parent), m_object(*parent), m_target(target)
    { }

public Q_SLOTS:
    void ShuffleLibrary() { run(MacIntents::kShuffleLibrary); }
    void SearchLibrary() { run(MacIntents::kSearchLibrary); }
    void AddMusic() { run(MacIntents::kAddMusic); }
    void ReceiveMusic() { run(MacIntents::kReceiveMusic); }

private:
    void run(const QString &name)
    {
        if (const auto error = m_target.runIntent(name))
            m_object.replyWithError(*error);
    }

    MacAppBus &m_object;
    MacAppBusTarget &m_target;
};

} // namespace

std::variant<LaunchRequest, QString> parseLaunchArguments(const QStringList &arguments)
{
    static const QString intentOption = QStringLiteral("--intent=");
    std::optional<LaunchRequest> request;
    for (const QString &argument : arguments) {
        LaunchRequest next;
        if (argument.startsWith(intentOption)) {
            next = {LaunchRequest::Kind::intent, argument.mid(intentOption.size())};
            if (!MacIntents::names().contains(next.argument))
                return QStringLiteral("Velmo has no intent named \"%1\".").arg(next.argument);
        } else if (argument.startsWith(QLatin1String("velmox:"), Qt::CaseInsensitive)) {
            next = {LaunchRequest::Kind::openURL, argument};
        } else {
            return QStringLiteral("Velmo does not understand \"%1\".").arg(argument);
        }
        if (request)
            return QStringLiteral("Velmo takes one link or one intent at a time.");
        request = next;
    }
    return request.value_or(LaunchRequest {});
}

MacAppBus::MacAppBus(MacAppBusTarget &target, QObject *parent) : QObject(parent), m_bus(QString())
{
    new ApplicationAdaptor(this, target);
    new IntentsAdaptor(this, target);
}

MacAppBus::~MacAppBus()
{
    if (m_bus.isConnected())
        m_bus.unregisterObject(QString::fromLatin1(kAppBusPath));
}

bool MacAppBus::registerOn(QDBusConnection bus)
{
    if (!bus.registerObject(QString::fromLatin1(kAppBusPath), this, QDBusConnection::ExportAdaptors))
        return false;
    m_bus = bus;
    return true;
}

int forwardLaunchRequest(QDBusConnection bus, const LaunchRequest &request, QTextStream &errors)
{
    QDBusMessage call;
    const QString service = QString::fromLatin1(kAppBusName);
    const QString path = QString::fromLatin1(kAppBusPath);
    switch (request.kind) {
    case LaunchRequest::Kind::activate:
        call = QDBusMessage::createMethodCall(
            service, path, QString::fromLatin1(kApplicationInterface), QStringLiteral("Activate"));
        break;
    case LaunchRequest::Kind::openURL:
        call = QDBusMessage::createMethodCall(
            service, path, QString::fromLatin1(kApplicationInterface), QStringLiteral("OpenURL"));
        call << request.argument;
        break;
    case LaunchRequest::Kind::intent:
        call = QDBusMessage::createMethodCall(service, path, QString::fromLatin1(kIntentsInterface), request.argument);
        break;
    }
    const QDBusMessage reply = bus.call(call);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        errors << reply.errorMessage() << Qt::endl;
        return 1;
    }
    return 0;
}

} // namespace velmo

#include "mac_app_bus.moc"
