#pragma once

#include "platform/dnssd/dns_service_publisher.h"

namespace velmo {

// DNS-SD through Avahi's DNS-SD compatibility library; the daemon's answers
// are read on the main thread.
class AvahiServicePublisher final : public DnsServicePublisher {
public:
    AvahiServicePublisher();
    std::unique_ptr<DnsServicePublication> publish(const QString &name, const QString &type, quint16 port) override;
};

} // namespace velmo
