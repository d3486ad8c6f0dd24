#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace velmo {

// One service as a browse reports it.
struct DnsServiceInstance {
    QString name;
    // "_velmox._tcp.", with its final dot.
    QString type;
    // "local.", with its final dot.
    QString domain;

    friend bool operator==(const DnsServiceInstance &, const DnsServiceInstance &) = default;
};

// Where a service is reached: the host name exactly as the resolver reports
// it (a DNS name, no address) and the port.
struct DnsServiceTarget {
    QString hostName;
    int port = 0;

    friend bool operator==(const DnsServiceTarget &, const DnsServiceTarget &) = default;
};

// A running browse or resolution; it ends, and reports nothing more, when
// the object goes.
class DnsServiceOperation {
public:
    virtual ~DnsServiceOperation() = default;
};

// Finds services over DNS-SD and resolves them. Every report arrives on the
// thread that started the operation, from its event loop, never inside a
// call of this interface, so a handler may drop the operation that reports.
class DnsServiceBrowser {
public:
    struct BrowseEvents {
        std::function<void(const DnsServiceInstance &)> found;
        std::function<void(const DnsServiceInstance &)> removed;
        // The search could not start, or the daemon ended it.
        std::function<void()> failed;
    };

    virtual ~DnsServiceBrowser() = default;

    // Browses `type` in `domain`. A service seen on several interfaces is
    // found once and removed when it has left the last one.
    virtual std::unique_ptr<DnsServiceOperation> browse(const QString &type, const QString &domain, BrowseEvents events)
        = 0;
    // Resolves one service once: the target, or nothing when it cannot be
    // resolved. No time-out: the caller drops the operation when it has
    // waited long enough.
    virtual std::unique_ptr<DnsServiceOperation> resolve(
        const DnsServiceInstance &instance, std::function<void(std::optional<DnsServiceTarget>)> resolved)
        = 0;
};

} // namespace velmo
