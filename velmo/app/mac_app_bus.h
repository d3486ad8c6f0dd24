#pragma once

#include "velmo/app/mac_intents.h"
#include "velmo/integration/siri_audio_bus.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <variant>

class QTextStream;

namespace velmo {

// The application's one-instance name on the session bus (the desktop file's
// id) and the object that answers there.
inline constexpr char kAppBusName[] = "app.velmo.mac";
inline constexpr char kAppBusPath[] = "/app/velmo/mac";

// The intent that takes a prompt: "--intent=CreateAIMix --prompt=TEXT".
inline constexpr char kCreateAIMixIntent[] = "CreateAIMix";

// What a launch asks for: show the main window, open a link (as text) or run
// an intent.
struct LaunchRequest {
    enum class Kind { activate, openURL, intent };
    Kind kind = Kind::activate;
    QString argument;
    // CreateAIMix's "--prompt="; without one the user is asked for it.
    std::optional<QString> prompt;

    friend bool operator==(const LaunchRequest &, const LaunchRequest &) = default;
};

// The request of a command line (without the program): a "velmox:" link, or
// "--intent=NAME" with a known intent (CreateAIMix also with "--prompt=");
// otherwise an error text.
std::variant<LaunchRequest, QString> parseLaunchArguments(const QStringList &arguments);

// A CreateAIMix launch without a prompt gets the one `ask` returns; when the
// user cancels, the launch only shows the application.
LaunchRequest completeLaunchRequest(LaunchRequest request, const std::function<std::optional<QString>()> &ask);

// What the running instance does for the requests on the bus.
class MacAppBusTarget {
public:
    virtual ~MacAppBusTarget() = default;
    virtual void activate() = 0;
    virtual void openURL(const QString &link) = 0;
    virtual std::optional<MacIntentError> runIntent(const QString &name) = 0;
    // Opens an AI mix request: the answer to show, or why nothing opened.
    virtual std::variant<QString, MacIntentError> createAIMix(const QString &prompt) = 0;
};

// The object at `kAppBusPath` with the interfaces "app.velmo.mac.Application"
// (Activate, OpenURL), "app.velmo.mac.Intents" (one method per intent, and
// the assistant's PlaySongOrPlaylist) and "app.velmo.mac.Entities" (the
// assistant's look-ups). `siri` gives the services those use, afresh on every
// call; without it they answer that nothing is available.
class MacAppBus : public QObject, protected QDBusContext {
    Q_OBJECT

public:
    using SiriServicesProvider = std::function<SiriServices()>;
    explicit MacAppBus(MacAppBusTarget &target, SiriServicesProvider siri = {}, QObject *parent = nullptr);
    ~MacAppBus() override;

    // Registers the object on `bus`; false when the path is taken.
    bool registerOn(QDBusConnection bus);
    // While a call of the bus is delivered: answers it with this error.
    void replyWithError(const MacIntentError &error) { sendErrorReply(error.name, error.text); }
    void replyWithError(const SiriBusError &error) { sendErrorReply(error.name, error.text); }
    SiriServices siriServices() const { return m_siri ? m_siri() : SiriServices {}; }
    // While a call of the bus is delivered: answers it once the full rebuild
    // of the assistant's index is written.
    void reindexEntities();

private:
    QDBusConnection m_bus;
    SiriServicesProvider m_siri;
};

// Hands `request` to the instance that owns `kAppBusName`: 0 when it was
// done (an answer written to `output`), 1 (the reason written to `errors`)
// when not.
int forwardLaunchRequest(QDBusConnection bus, const LaunchRequest &request, QTextStream &output, QTextStream &errors);

} // namespace velmo
