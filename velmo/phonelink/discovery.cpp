/*
 * Keeps a live list of receivers from the browser's reports. Each service found gets a Resolving
 * entry with its own timeout, and the entry ends in serviceResolved or resolutionFailed, which
 * update the list or the state and drop it. Changes to the list and the state pass through
 * setDevices and setState, which notify the owner. One shared timer turns a search without results
 * into the empty state.
 */
#include "velmo/phonelink/discovery.h"

#include "platform/text_folding.h"

#include <QHashFunctions>

#include <algorithm>

namespace velmo {

size_t qHash(const DiscoveryServing::Device &device, size_t seed)
{
    return qHash(device.id, seed);
}

struct Discovery::Resolving {
    DnsServiceInstance instance;
    std::unique_ptr<DnsServiceOperation> operation;
    // The resolution is given up after this.
    QTimer timeout;
};

Discovery::Discovery(std::unique_ptr<DnsServiceBrowser> browser, Timing timing)
    : m_browser(std::move(browser)), m_timing(timing)
{
    m_emptyTimer.setSingleShot(true);
    // A coarse timer may fire up to 5 % early; "after 3 s" means after.
    m_emptyTimer.setTimerType(Qt::PreciseTimer);
    m_emptyTimer.setInterval(m_timing.emptyAfter);
    // The connection has no context object, but the timer is a member, so it cannot outlive the
    // `this` it captures.
    QObject::connect(&m_emptyTimer, &QTimer::timeout, [this] { markEmptyIfNeeded(); });
}

Discovery::~Discovery() = default;

QString Discovery::identityKey(const DnsServiceInstance &instance)
{
    const QLatin1Char bar('|');
    // Lower-casing makes reports that differ only in case name one device: "My Phone" gives
    // "local.|_velmox._tcp.|my phone".
    return instance.domain.toLower() + bar + instance.type.toLower() + bar + instance.name.toLower();
}

void Discovery::start()
{
    m_emptyTimer.stop();
    setDevices({});
    setState({State::Case::browsing});
    // A search already running is replaced: the new one reports every
    // service again, into the emptied list.
    m_browsing.reset();
    m_browsing = m_browser->browse(kServiceType, kDomain,
        {[this](const DnsServiceInstance &instance) { serviceFound(instance); },
            [this](const DnsServiceInstance &instance) { serviceRemoved(instance); }, [this] { searchFailed(); }});
    m_emptyTimer.start();
}

void Discovery::stop()
{
    m_emptyTimer.stop();
    m_browsing.reset();
    m_resolving.clear();
    setState({State::Case::idle});
}

void Discovery::serviceFound(const DnsServiceInstance &instance)
{
    auto resolving = std::make_unique<Resolving>();
    // The list owns the entry through a unique_ptr, so its address stays the same while others
    // come and go, and the callbacks can identify it by pointer.
    Resolving *raw = resolving.get();
    raw->instance = instance;
    raw->timeout.setSingleShot(true);
    QObject::connect(&raw->timeout, &QTimer::timeout, [this, raw] { resolutionFailed(raw); });
    m_resolving.push_back(std::move(resolving));
    raw->timeout.start(m_timing.resolveTimeout);
    raw->operation = m_browser->resolve(
        instance, [this, raw](const std::optional<DnsServiceTarget> &target) { serviceResolved(raw, target); });
}

void Discovery::serviceResolved(Resolving *resolving, const std::optional<DnsServiceTarget> &target)
{
    if (!target) {
        resolutionFailed(resolving);
        return;
    }
    // A reply without a usable host or port, such as port 0, is dropped without reporting a
    // failure.
    if (target->hostName.isEmpty() || target->port < 1) {
        forget(resolving);
        return;
    }
    const Device device {identityKey(resolving->instance), resolving->instance.name, target->hostName, target->port};
    QList<Device> devices = m_devices;
    const auto same = std::find(devices.begin(), devices.end(), device);
    if (same != devices.end()) {
        *same = device; // in place: the order stays
        setDevices(std::move(devices));
    } else {
        devices.append(device);
        // A new device is reported twice: first appended at the end, then in sorted position. The
        // first call passes a copy because the list is still needed for sorting.
        setDevices(devices);
        const Text::StandardCollator collator;
        std::stable_sort(devices.begin(), devices.end(),
            [&collator](const Device &a, const Device &b) { return collator.compare(a.name, b.name) < 0; });
        setDevices(std::move(devices));
    }
    m_emptyTimer.stop();
    setState({State::Case::found});
    forget(resolving);
}

void Discovery::resolutionFailed(Resolving *resolving)
{
    // Forgotten first, so that the check below sees only the other resolutions. With two services
    // found, the first failure stays quiet while the second is pending; if that fails too, the
    // message appears.
    forget(resolving);
    if (!m_devices.isEmpty() || !m_resolving.empty())
        return;
    m_emptyTimer.stop();
    setState(State::failed(kResolveFailedMessage));
}

void Discovery::serviceRemoved(const DnsServiceInstance &instance)
{
    const QString id = identityKey(instance);
    QList<Device> devices = m_devices;
    devices.removeIf([&id](const Device &device) { return device.id == id; });
    setDevices(std::move(devices));
    if (m_devices.isEmpty())
        setState({State::Case::empty});
}

void Discovery::searchFailed()
{
    m_emptyTimer.stop();
    setState(State::failed(kStartFailedMessage));
}

void Discovery::markEmptyIfNeeded()
{
    // The state is checked as well, so a late timeout cannot overwrite a failure already reported.
    if (m_devices.isEmpty() && m_state.kind == State::Case::browsing)
        setState({State::Case::empty});
}

void Discovery::setDevices(QList<Device> devices)
{
    // Stored before the callback runs, so that a listener calling devices() sees the new list.
    m_devices = std::move(devices);
    if (onChange)
        onChange(m_devices);
}

void Discovery::setState(const State &state)
{
    if (state == m_state)
        return;
    m_state = state;
    if (onStateChange)
        onStateChange(m_state);
}

void Discovery::forget(Resolving *resolving)
{
    // Destroys the entry with its timer and operation; the pointer must not be used afterwards.
    m_resolving.remove_if([resolving](const auto &entry) { return entry.get() == resolving; });
}

} // namespace velmo
