/*
 * Browses for and resolves DNS-SD services through the dns_sd.h interface. browse() and resolve()
 * each return an operation whose constructor starts the request; the library calls its static
 * replied() with the operation as context, and that copies the data and posts a report to the
 * event loop. Errors take the same path, including those of the start itself, so callers hear of
 * them only through their callbacks. Destroying an operation drops the reports still queued for
 * it.
 */
#include "platform/dnssd/avahi_service_browser.h"

#include "platform/dnssd/avahi_service_ref.h"

#include <QHash>
#include <QTimer>

#include <dns_sd.h>

#include <arpa/inet.h>

#include <cstdlib>
#include <memory>
#include <optional>

namespace velmo {

namespace {

// The daemon takes names without their final dot.
QByteArray withoutFinalDot(const QString &name)
{
    QString bare = name;
    if (bare.endsWith(QLatin1Char('.')))
        bare.chop(1);
    return bare.toUtf8();
}

QString withFinalDot(const char *name)
{
    // Gives names one form whatever the daemon sends: "local" and "local." both become "local.".
    QString text = QString::fromUtf8(name);
    if (!text.endsWith(QLatin1Char('.')))
        text.append(QLatin1Char('.'));
    return text;
}

// What every operation shares: reports wait for the event loop, and a report
// whose operation has gone is dropped.
class QueuedOperation : public DnsServiceOperation {
protected:
    // Reports capture a bare pointer to their operation. The weak pointer expires with m_alive
    // when the operation is destroyed, and is checked before the report runs.
    template<typename Report> void post(Report report)
    {
        QTimer::singleShot(0, [alive = std::weak_ptr<bool>(m_alive), report = std::move(report)]() mutable {
            if (alive.lock())
                report();
        });
    }

    // Stays empty when the request could not be started.
    std::optional<AvahiServiceRef> m_request;

private:
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

class AvahiBrowse final : public QueuedOperation {
public:
    AvahiBrowse(const QString &type, const QString &domain, DnsServiceBrowser::BrowseEvents events)
        : m_events(std::move(events))
    {
        DNSServiceRef service = nullptr;
        const QByteArray bareType = withoutFinalDot(type);
        const QByteArray bareDomain = withoutFinalDot(domain);
        if (DNSServiceBrowse(&service, 0, kDNSServiceInterfaceIndexAny, bareType.constData(), bareDomain.constData(),
                &AvahiBrowse::replied, this)
            != kDNSServiceErr_NoError) {
            // Posted, not called: the constructor is still running and the caller does not hold
            // the operation yet.
            post([this] { fail(); });
            return;
        }
        m_request.emplace(service, [this] { post([this] { fail(); }); });
    }

private:
    static void replied(DNSServiceRef, DNSServiceFlags flags, uint32_t, DNSServiceErrorType error, const char *name,
        const char *type, const char *domain, void *context)
    {
        auto *self = static_cast<AvahiBrowse *>(context);
        if (error != kDNSServiceErr_NoError) {
            self->post([self] { self->fail(); });
            return;
        }
        // The strings are copied here because the library's pointers need not outlast this
        // callback, while the report runs later.
        const DnsServiceInstance instance {QString::fromUtf8(name), withFinalDot(type), withFinalDot(domain)};
        self->post([self, instance, added = bool(flags & kDNSServiceFlagsAdd)] { self->count(instance, added); });
    }

    // The daemon reports a service once per interface and protocol.
    void count(const DnsServiceInstance &instance, bool added)
    {
        // The separator keeps the parts from running together, so "a" with "bc" and "ab" with "c"
        // have different keys.
        const QString key = instance.domain + QLatin1Char('\x1f') + instance.type + QLatin1Char('\x1f') + instance.name;
        int &seen = m_seen[key];
        if (added) {
            // Only the first sighting is reported. A service seen over IPv4 and IPv6 counts 1, 2
            // and is found once; its removals count 1, 0 and only the last is passed on.
            if (++seen == 1 && m_events.found)
                m_events.found(instance);
            return;
        }
        // A removal with no matching addition is ignored, so the count does not go below zero.
        if (seen == 0)
            return;
        if (--seen == 0) {
            // `seen` refers into the hash and is invalid from here on.
            m_seen.remove(key);
            if (m_events.removed)
                m_events.removed(instance);
        }
    }

    // Reports one failure at most, however many errors arrive.
    void fail()
    {
        if (m_failed)
            return;
        m_failed = true;
        if (m_events.failed)
            m_events.failed();
    }

    DnsServiceBrowser::BrowseEvents m_events;
    QHash<QString, int> m_seen;
    bool m_failed = false;
};

class AvahiResolve final : public QueuedOperation {
public:
    AvahiResolve(const DnsServiceInstance &instance, std::function<void(std::optional<DnsServiceTarget>)> resolved)
        : m_resolved(std::move(resolved))
    {
        DNSServiceRef service = nullptr;
        // The instance name keeps a final dot, which may be part of the name itself, unlike those
        // of type and domain.
        const QByteArray name = instance.name.toUtf8();
        const QByteArray type = withoutFinalDot(instance.type);
        const QByteArray domain = withoutFinalDot(instance.domain);
        if (DNSServiceResolve(&service, 0, kDNSServiceInterfaceIndexAny, name.constData(), type.constData(),
                domain.constData(), &AvahiResolve::replied, this)
            != kDNSServiceErr_NoError) {
            post([this] { finish(std::nullopt); });
            return;
        }
        m_request.emplace(service, [this] { post([this] { finish(std::nullopt); }); });
    }

private:
    static void replied(DNSServiceRef, DNSServiceFlags, uint32_t, DNSServiceErrorType error, const char *,
        const char *host, uint16_t port, uint16_t, const unsigned char *, void *context)
    {
        auto *self = static_cast<AvahiResolve *>(context);
        std::optional<DnsServiceTarget> target;
        // The port comes in network byte order: 631 would read as 30466 on a little-endian machine
        // without ntohs().
        if (error == kDNSServiceErr_NoError)
            target = DnsServiceTarget {QString::fromUtf8(host), int(ntohs(port))};
        self->post([self, target] { self->finish(target); });
    }

    // Once: later answers of the same request are not looked at.
    void finish(const std::optional<DnsServiceTarget> &target)
    {
        if (!m_resolved)
            return;
        // Moved to a local first, so the callback may destroy this operation while it runs.
        const auto resolved = std::move(m_resolved);
        m_resolved = nullptr;
        resolved(target);
    }

    std::function<void(std::optional<DnsServiceTarget>)> m_resolved;
};

} // namespace

// The final 0 leaves a value already in the environment as it is.
AvahiServiceBrowser::AvahiServiceBrowser()
{
    // The compatibility library warns on standard error at every first use.
    ::setenv("AVAHI_COMPAT_NOWARN", "1", 0);
}

std::unique_ptr<DnsServiceOperation> AvahiServiceBrowser::browse(
    const QString &type, const QString &domain, BrowseEvents events)
{
    return std::make_unique<AvahiBrowse>(type, domain, std::move(events));
}

std::unique_ptr<DnsServiceOperation> AvahiServiceBrowser::resolve(
    const DnsServiceInstance &instance, std::function<void(std::optional<DnsServiceTarget>)> resolved)
{
    return std::make_unique<AvahiResolve>(instance, std::move(resolved));
}

} // namespace velmo
