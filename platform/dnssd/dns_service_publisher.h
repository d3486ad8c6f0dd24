#pragma once

#include <QString>

#include <memory>

namespace velmo {

// A service announced on the local network for as long as the object lives.
class DnsServicePublication {
public:
    virtual ~DnsServicePublication() = default;
};

// Announces services over DNS-SD in the "local." domain.
class DnsServicePublisher {
public:
    virtual ~DnsServicePublisher() = default;
    // Announces `name` of `type` ("_velmox-remote._tcp.") on `port`, without
    // a TXT record. Nothing when it cannot be announced (no daemon): the
    // caller goes on without, and later failures are not reported either.
    virtual std::unique_ptr<DnsServicePublication> publish(const QString &name, const QString &type, quint16 port) = 0;
};

} // namespace velmo
