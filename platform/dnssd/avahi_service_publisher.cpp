/*
 * Registers a service with the DNS-SD daemon and ties the registration's life to a returned
 * object. publish makes the request and wraps its reference in an AvahiPublication, whose
 * AvahiServiceRef reads the daemon's reply; the registered callback only logs the result.
 */
#include "platform/dnssd/avahi_service_publisher.h"

#include "platform/dnssd/avahi_service_ref.h"

#include <QLoggingCategory>

#include <dns_sd.h>

#include <arpa/inet.h>

#include <cstdlib>

Q_LOGGING_CATEGORY(lcDnsSd, "velmo.dnssd", QtWarningMsg)

namespace velmo {

namespace {

class AvahiPublication final : public DnsServicePublication {
public:
    explicit AvahiPublication(DNSServiceRef service) : m_service(service) { }

private:
    AvahiServiceRef m_service;
};

void registered(
    DNSServiceRef, DNSServiceFlags, DNSServiceErrorType error, const char *name, const char *type, const char *, void *)
{
    qCDebug(lcDnsSd, "Published %s %s: %d", name, type, int(error));
}

} // namespace

AvahiServicePublisher::AvahiServicePublisher()
{
    // The compatibility library warns on standard error at every first use.
    ::setenv("AVAHI_COMPAT_NOWARN", "1", 0);
}

std::unique_ptr<DnsServicePublication> AvahiServicePublisher::publish(
    const QString &name, const QString &type, quint16 port)
{
    // The type arrives with its final dot and is registered without it: "_velmox-remote._tcp."
    // becomes "_velmox-remote._tcp".
    QString bareType = type;
    if (bareType.endsWith(QLatin1Char('.')))
        bareType.chop(1);
    DNSServiceRef service = nullptr;
    // The toUtf8 temporaries live until this full expression ends, so their pointers hold
    // throughout the call. The port is passed in network byte order.
    const DNSServiceErrorType error
        = DNSServiceRegister(&service, 0, kDNSServiceInterfaceIndexAny, name.toUtf8().constData(),
            bareType.toUtf8().constData(), "local", nullptr, htons(port), 0, nullptr, &registered, nullptr);
    if (error != kDNSServiceErr_NoError) {
        qCDebug(lcDnsSd, "Could not publish %s: %d", qUtf8Printable(name), int(error));
        return nullptr;
    }
    return std::make_unique<AvahiPublication>(service);
}

} // namespace velmo
