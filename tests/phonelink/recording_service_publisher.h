/*
 * Stands in for a service publisher in tests: publishing appends to a list that withdrawal leaves
 * untouched and raises a counter, which destroying the returned handle lowers again.
 */
#pragma once

#include "platform/dnssd/dns_service_publisher.h"

#include <QList>
#include <QString>

#include <memory>

namespace velmo::test {

// Records what is announced, and for how long.
class RecordingServicePublisher final : public DnsServicePublisher {
public:
    struct Announcement {
        QString name;
        QString type;
        quint16 port = 0;
    };

    std::unique_ptr<DnsServicePublication> publish(const QString &name, const QString &type, quint16 port) override
    {
        announcements.append({name, type, port});
        ++live;
        return std::make_unique<Publication>(live);
    }

    QList<Announcement> announcements;
    int live = 0; // announcements not withdrawn

private:
    struct Publication final : DnsServicePublication {
        explicit Publication(int &live) : live(live) { }
        ~Publication() override { --live; }
        // Refers to the publisher's own counter, so the publisher must outlive the handles it
        // returned.
        int &live;
    };
};

} // namespace velmo::test
