#pragma once

#include <QSocketNotifier>

#include <dns_sd.h>

#include <functional>

namespace velmo {

// One request to the daemon through Avahi's DNS-SD compatibility library: its
// replies are read on the owner's thread whenever the daemon's socket has
// something, and run the request's callback there. Deallocated with the
// object. Private to the Avahi layer.
class AvahiServiceRef {
public:
    // `lost` runs when the daemon's answers cannot be read any more.
    AvahiServiceRef(DNSServiceRef service, std::function<void()> lost = {})
        : m_service(service), m_notifier(DNSServiceRefSockFD(service), QSocketNotifier::Read)
    {
        QObject::connect(&m_notifier, &QSocketNotifier::activated, [this, lost = std::move(lost)] {
            if (DNSServiceProcessResult(m_service) == kDNSServiceErr_NoError)
                return;
            m_notifier.setEnabled(false); // the daemon went away: nothing more will come
            if (lost)
                lost();
        });
    }
    ~AvahiServiceRef()
    {
        m_notifier.setEnabled(false);
        DNSServiceRefDeallocate(m_service);
    }
    AvahiServiceRef(const AvahiServiceRef &) = delete;
    AvahiServiceRef &operator=(const AvahiServiceRef &) = delete;

private:
    DNSServiceRef m_service;
    QSocketNotifier m_notifier;
};

} // namespace velmo
