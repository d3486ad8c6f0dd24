/*
 * Carries launches, intents and entity look-ups over D-Bus, with both ends of the conversation
 * here. On the launching side, parseLaunchArguments() checks the command line,
 * completeLaunchRequest() fills in a missing prompt, and forwardLaunchRequest() turns the request
 * into one method call. On the serving side, MacAppBus owns three adaptors whose slots pass calls
 * to the target or to the SiriAudioBus functions. The two sides meet only in path, interface and
 * method names, so these must change together.
 */
#include "velmo/app/mac_app_bus.h"

#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QTextStream>

Q_DECLARE_METATYPE(velmo::SiriAudioBus::AudioValue)

namespace velmo::SiriAudioBus {

// Writes a structure of two fields; the reading operator below must take them in the same order,
// or values land in the wrong members.
QDBusArgument &operator<<(QDBusArgument &argument, const AudioValue &value)
{
    argument.beginStructure();
    argument << value.kind << value.entity;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, AudioValue &value)
{
    argument.beginStructure();
    argument >> value.kind >> value.entity;
    argument.endStructure();
    return argument;
}

} // namespace velmo::SiriAudioBus

namespace velmo {

namespace {

// These repeat the literals in the adaptors' Q_CLASSINFO lines, and forwardLaunchRequest()
// addresses its calls with them. A change on one side alone makes forwarded launches fail with an
// error reply.
constexpr char kApplicationInterface[] = "app.velmo.mac.Application";
constexpr char kIntentsInterface[] = "app.velmo.mac.Intents";

// Qt exports the public slots under their exact names, so renaming one changes the bus interface;
// forwardLaunchRequest() calls both of these by string.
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
    QString CreateAIMix(const QString &prompt)
    {
        auto answer = m_target.createAIMix(prompt);
        if (const auto *error = std::get_if<MacIntentError>(&answer)) {
            // The error goes through the object, which holds the call's context; the empty string
            // only satisfies the return type.
            m_object.replyWithError(*error);
            return {};
        }
        return std::get<QString>(std::move(answer));
    }
    void PlaySongOrPlaylist(
        const QString &kind, const QString &id, const QStringList &attributes, const QString &queueLocation)
    {
        const auto error
            = SiriAudioBus::playSongOrPlaylist(m_object.siriServices(), kind, id, attributes, queueLocation);
        if (error)
            m_object.replyWithError(*error);
    }

private:
    // Shared by the intents without parameters: success leaves the empty reply to Qt, failure is
    // answered through the object.
    void run(const QString &name)
    {
        if (const auto error = m_target.runIntent(name))
            m_object.replyWithError(*error);
    }

    MacAppBus &m_object;
    MacAppBusTarget &m_target;
};

// The assistant's look-ups; with no library yet each finds nothing.
class EntitiesAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "app.velmo.mac.Entities")

public:
    explicit EntitiesAdaptor(MacAppBus *parent) : QDBusAbstractAdaptor(parent), m_object(*parent) { }

public Q_SLOTS:
    QList<QVariantMap> Songs(const QStringList &ids) { return ask(SiriAudioBus::songs, ids); }
    QList<QVariantMap> SongsMatching(const QString &text) { return ask(SiriAudioBus::songsMatching, text); }
    QList<QVariantMap> SuggestedSongs() { return ask(SiriAudioBus::suggestedSongs); }
    QList<QVariantMap> Playlists(const QStringList &ids) { return ask(SiriAudioBus::playlists, ids); }
    QList<QVariantMap> PlaylistsMatching(const QString &text) { return ask(SiriAudioBus::playlistsMatching, text); }
    QList<QVariantMap> SuggestedPlaylists() { return ask(SiriAudioBus::suggestedPlaylists); }
    QList<QVariantMap> Artists(const QStringList &ids) { return ask(SiriAudioBus::artists, ids); }
    QList<QVariantMap> ArtistsMatching(const QString &text) { return ask(SiriAudioBus::artistsMatching, text); }
    QList<QVariantMap> Albums(const QStringList &ids) { return ask(SiriAudioBus::albums, ids); }
    QList<QVariantMap> AlbumsMatching(const QString &text) { return ask(SiriAudioBus::albumsMatching, text); }
    QList<SiriAudioBus::AudioValue> AudioSearch(const QString &criteria, const QString &text)
    {
        return ask(SiriAudioBus::audioSearch, criteria, text);
    }
    // Which entities the system names changes nothing: all are rebuilt.
    void ReindexEntities(const QStringList &ids)
    {
        Q_UNUSED(ids);
        m_object.reindexEntities();
    }
    void ReindexAllEntities() { m_object.reindexEntities(); }

private:
    // The return type is taken from the function passed in, so the empty braces give an empty list
    // of the right type, for maps and for AudioValue alike.
    template<typename Function, typename... Arguments>
    auto ask(Function function, const Arguments &...arguments)
        -> decltype(function(std::declval<const MusicLibrary &>(), arguments...))
    {
        const SiriServices services = m_object.siriServices();
        if (!services.library)
            return {};
        return function(*services.library, arguments...);
    }

    MacAppBus &m_object;
};

// Takes its arguments by value because the coroutine outlives the slot that starts it: references
// would dangle after the first suspension. QCoro starts it at once and lets it run on although the
// caller drops the task.
QCoro::Task<> answerReindex(QDBusConnection bus, QDBusMessage call, SiriServices services)
{
    QCoro::Task<std::optional<SiriBusError>> rebuild = SiriAudioBus::reindexAll(std::move(services));
    const std::optional<SiriBusError> error = co_await std::move(rebuild);
    bus.send(error ? call.createErrorReply(error->name, error->text) : call.createReply());
}

} // namespace

void MacAppBus::reindexEntities()
{
    // Stops Qt from sending its own empty reply when the slot returns; answerReindex() sends the
    // one reply once the rebuild ends. The connection and message exist only while a D-Bus call is
    // being handled, so this must be reached from a slot called over the bus.
    setDelayedReply(true);
    answerReindex(connection(), message(), siriServices());
}

// Returns the request, or a sentence for the user when the arguments make no sense. The list must
// leave out the program's own path, which would be refused as not understood.
std::variant<LaunchRequest, QString> parseLaunchArguments(const QStringList &arguments)
{
    static const QString intentOption = QStringLiteral("--intent=");
    static const QString promptOption = QStringLiteral("--prompt=");
    std::optional<LaunchRequest> request;
    std::optional<QString> prompt;
    for (const QString &argument : arguments) {
        if (argument.startsWith(promptOption)) {
            if (prompt)
                return QStringLiteral("Velmo takes one prompt at a time.");
            // An empty "--prompt=" still counts as a prompt, so a second one is refused after it.
            prompt = argument.mid(promptOption.size());
            continue;
        }
        LaunchRequest next;
        if (argument.startsWith(intentOption)) {
            next = {LaunchRequest::Kind::intent, argument.mid(intentOption.size()), std::nullopt};
            // The name later becomes the D-Bus method name, so unknown ones stop here. The mix
            // intent is accepted by its own test, whether or not names() lists it.
            if (!MacIntents::names().contains(next.argument) && next.argument != QLatin1String(kCreateAIMixIntent))
                return QStringLiteral("Velmo has no intent named \"%1\".").arg(next.argument);
        } else if (argument.startsWith(QLatin1String("velmox:"), Qt::CaseInsensitive)) {
            // The scheme matches in any case, so "VELMOX:" passes too, and the link is kept whole
            // as it was typed.
            next = {LaunchRequest::Kind::openURL, argument, std::nullopt};
        } else {
            return QStringLiteral("Velmo does not understand \"%1\".").arg(argument);
        }
        // Even the same intent or link given twice is refused.
        if (request)
            return QStringLiteral("Velmo takes one link or one intent at a time.");
        request = next;
    }
    // Checked after the loop so that the order is free: "--prompt=rain" may stand before or after
    // its intent, but fails alone or with another intent.
    if (prompt) {
        if (!request || request->argument != QLatin1String(kCreateAIMixIntent))
            return QStringLiteral("Only --intent=%1 takes a prompt.").arg(QLatin1String(kCreateAIMixIntent));
        request->prompt = prompt;
    }
    return request.value_or(LaunchRequest {});
}

// Calls `ask` only for a mix intent that has no prompt yet; an empty prompt counts as given. When
// `ask` returns nothing, the intent is dropped and a default request comes back.
LaunchRequest completeLaunchRequest(LaunchRequest request, const std::function<std::optional<QString>()> &ask)
{
    if (request.kind != LaunchRequest::Kind::intent || request.argument != QLatin1String(kCreateAIMixIntent)
        || request.prompt)
        return request;
    if (std::optional<QString> prompt = ask()) {
        request.prompt = std::move(prompt);
        return request;
    }
    return {};
}

// The empty connection name leaves m_bus unconnected until registerOn() succeeds. Types are
// registered and adaptors created here, before any export, because Qt finds the adaptors among
// this object's children and can only expose slots whose types it can marshal. The adaptors are
// owned by this object but hold the target by reference, so the target must outlive it.
MacAppBus::MacAppBus(MacAppBusTarget &target, SiriServicesProvider siri, QObject *parent)
    : QObject(parent), m_bus(QString()), m_siri(std::move(siri))
{
    qDBusRegisterMetaType<QList<QVariantMap>>();
    qDBusRegisterMetaType<SiriAudioBus::AudioValue>();
    qDBusRegisterMetaType<QList<SiriAudioBus::AudioValue>>();
    new ApplicationAdaptor(this, target);
    new IntentsAdaptor(this, target);
    new EntitiesAdaptor(this);
}

MacAppBus::~MacAppBus()
{
    if (m_bus.isConnected())
        m_bus.unregisterObject(QString::fromLatin1(kAppBusPath));
}

// Claims the object path only, not a bus name. The connection is stored after success alone, so
// after a refusal the destructor does not unregister a path that this object never held.
bool MacAppBus::registerOn(QDBusConnection bus)
{
    if (!bus.registerObject(QString::fromLatin1(kAppBusPath), this, QDBusConnection::ExportAdaptors))
        return false;
    m_bus = bus;
    return true;
}

// Blocks until the reply or a timeout, then returns 0 or 1 as an exit status. A mix intent should
// have its prompt by now, since without one the call carries no argument and matches no
// CreateAIMix slot.
int forwardLaunchRequest(QDBusConnection bus, const LaunchRequest &request, QTextStream &output, QTextStream &errors)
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
        // The intent's name is itself the method name, so each accepted intent needs a slot of
        // that name in IntentsAdaptor.
        call = QDBusMessage::createMethodCall(service, path, QString::fromLatin1(kIntentsInterface), request.argument);
        if (request.prompt)
            call << *request.prompt;
        break;
    }
    const QDBusMessage reply = bus.call(call);
    // Covers errors raised by the called slot as well as failures of the bus itself, such as no
    // owner for the name.
    if (reply.type() == QDBusMessage::ErrorMessage) {
        errors << reply.errorMessage() << Qt::endl;
        return 1;
    }
    // A reply without arguments, as from Activate, gives an invalid variant and thus an empty
    // string, so nothing is printed.
    if (const QString answer = reply.arguments().value(0).toString(); !answer.isEmpty())
        output << answer << Qt::endl;
    return 0;
}

} // namespace velmo

#include "mac_app_bus.moc"
