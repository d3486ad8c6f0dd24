#pragma once

#include "platform/dnssd/dns_service_browser.h"

namespace velmo {

// DNS-SD browsing and resolution through Avahi's DNS-SD compatibility
// library; the daemon's answers are read on the calling thread's event loop.
// Without a daemon a browse reports `failed` and a resolution nothing.
class AvahiServiceBrowser final : public DnsServiceBrowser {
public:
    AvahiServiceBrowser();
    std::unique_ptr<DnsServiceOperation> browse(
        const QString &type, const QString &domain, BrowseEvents events) override;
    std::unique_ptr<DnsServiceOperation> resolve(
        const DnsServiceInstance &instance, std::function<void(std::optional<DnsServiceTarget>)> resolved) override;
};

} // namespace velmo
