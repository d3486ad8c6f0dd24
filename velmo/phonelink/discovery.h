#pragma once

#include "platform/dnssd/dns_service_browser.h"
#include "velmo/phonelink/discovery_serving.h"

#include <QTimer>

#include <chrono>
#include <list>
#include <memory>

namespace velmo {

struct DiscoveryTiming {
    // A search without results is empty after this.
    std::chrono::milliseconds emptyAfter {3000};
    // A resolution is given up after this.
    std::chrono::milliseconds resolveTimeout {5000};
};

// Finds the phone receivers ready for a Wi-Fi transfer from this computer:
// browses "_velmox._tcp." in "local.", resolves each service found to a host
// name and a port, keeps them sorted by name, and reports a coarse state.
// Knows nothing of transfers. Lives on the main thread, where every report
// and callback happens.
class Discovery final : public DiscoveryServing {
public:
    static inline const QString kServiceType = QStringLiteral("_velmox._tcp.");
    static inline const QString kDomain = QStringLiteral("local.");
    using Timing = DiscoveryTiming;

    static inline const QString kStartFailedMessage
        = QStringLiteral("Local receiver discovery couldn't start. Check that the Avahi mDNS service is running.");
    static inline const QString kResolveFailedMessage
        = QStringLiteral("Velmo found a receiver but couldn't resolve its local address. Check that both devices are "
                         "on the same Wi-Fi network.");

    explicit Discovery(std::unique_ptr<DnsServiceBrowser> browser, Timing timing = {});
    ~Discovery() override;

    // Empties the list, reports `browsing`, browses, and reports `empty` after
    // 3 s when nothing was found by then while still browsing. A search that
    // runs already starts over.
    void start() override;
    // Ends the search and every resolution; the list stays.
    void stop() override;

    const QList<Device> &devices() const { return m_devices; }
    const State &state() const { return m_state; }

    // "domain|type|name", each lower-cased.
    static QString identityKey(const DnsServiceInstance &instance);

private:
    struct Resolving;

    void serviceFound(const DnsServiceInstance &instance);
    void serviceRemoved(const DnsServiceInstance &instance);
    void searchFailed();
    void serviceResolved(Resolving *resolving, const std::optional<DnsServiceTarget> &target);
    void resolutionFailed(Resolving *resolving);
    void markEmptyIfNeeded();

    // Every assignment is reported, even one that changes nothing.
    void setDevices(QList<Device> devices);
    // Only a real change is reported.
    void setState(const State &state);
    void forget(Resolving *resolving);

    std::unique_ptr<DnsServiceBrowser> m_browser;
    Timing m_timing;
    std::unique_ptr<DnsServiceOperation> m_browsing;
    // Services found and neither resolved nor given up yet.
    std::list<std::unique_ptr<Resolving>> m_resolving;
    QTimer m_emptyTimer;
    QList<Device> m_devices;
    State m_state;
};

} // namespace velmo
