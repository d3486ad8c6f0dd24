/*
 * Lets a test play the DNS-SD backend by hand, with no daemon or network. Each search or
 * resolution becomes a record shared between a list here and the operation handed to the caller.
 * The test fires the callbacks stored in those records, and the caller's destruction of an
 * operation marks its record as stopped. Records stay listed after that, so a test can still
 * inspect ended requests.
 */
#pragma once

#include "platform/dnssd/dns_service_browser.h"

#include <QList>

#include <gtest/gtest.h>

#include <algorithm>

#include <memory>

namespace velmo::test {

// A DNS-SD backend driven by the test: it reports what the test tells it to,
// and keeps the searches and resolutions asked of it with whether they still
// run.
class FakeDnsServiceBrowser final : public DnsServiceBrowser {
public:
    struct Browse {
        QString type;
        QString domain;
        BrowseEvents events;
        bool running = true;
    };
    struct Resolve {
        DnsServiceInstance instance;
        std::function<void(std::optional<DnsServiceTarget>)> resolved;
        bool running = true;
    };

    std::unique_ptr<DnsServiceOperation> browse(
        const QString &type, const QString &domain, BrowseEvents events) override
    {
        auto browse = std::make_shared<Browse>(Browse {type, domain, std::move(events)});
        browses.append(browse);
        return std::make_unique<Operation<Browse>>(browse);
    }

    std::unique_ptr<DnsServiceOperation> resolve(
        const DnsServiceInstance &instance, std::function<void(std::optional<DnsServiceTarget>)> resolved) override
    {
        auto resolve = std::make_shared<Resolve>(Resolve {instance, std::move(resolved)});
        resolves.append(resolve);
        return std::make_unique<Operation<Resolve>>(resolve);
    }

    // What the running search reports.
    void find(const QString &name) { browses.last()->events.found(instance(name)); }
    // Goes to the newest search without looking at `running`; `browse` must have been called
    // before, as `last()` needs a non-empty list.
    void remove(const QString &name) { browses.last()->events.removed(instance(name)); }
    void failSearch() { browses.last()->events.failed(); }
    // Answers the latest running resolution of `name`.
    void answer(const QString &name, std::optional<DnsServiceTarget> target)
    {
        // Searches from the newest back: if a name was resolved twice and both still run, the
        // later request gets the answer.
        for (qsizetype i = resolves.size() - 1; i >= 0; --i) {
            if (resolves[i]->running && resolves[i]->instance.name == name) {
                // Calling a copy keeps the callback alive whatever the call does to `resolves`.
                // `running` is not cleared here; that happens when the caller drops its operation.
                const auto resolved = resolves[i]->resolved;
                resolved(target);
                return;
            }
        }
        ADD_FAILURE() << "no resolution of " << name.toStdString() << " runs";
    }
    int runningResolves() const
    {
        return int(std::count_if(resolves.cbegin(), resolves.cend(), [](const auto &r) { return r->running; }));
    }

    static DnsServiceInstance instance(const QString &name)
    {
        // Type and domain are fixed, so a name passed to `find` and later to `remove` describes
        // the same service.
        return {name, QStringLiteral("_velmox._tcp."), QStringLiteral("local.")};
    }

    QList<std::shared_ptr<Browse>> browses;
    QList<std::shared_ptr<Resolve>> resolves;

private:
    template<typename Request> struct Operation final : DnsServiceOperation {
        explicit Operation(std::shared_ptr<Request> request) : request(std::move(request)) { }
        // The record outlives the operation through the list's own shared pointer, which is how
        // `runningResolves` can tell ended requests from running ones.
        ~Operation() override { request->running = false; }
        std::shared_ptr<Request> request;
    };
};

} // namespace velmo::test
