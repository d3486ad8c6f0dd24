#pragma once

#include <QList>
#include <QString>

#include <functional>

namespace velmo {

// What the transfer model holds of its receiver discovery: two callbacks it
// sets, and start and stop. Implemented by `Discovery`; tests give fakes.
class DiscoveryServing {
public:
    // A phone receiver found on the local network. Identified by `id` alone:
    // two values with the same id are equal even when the rest differs.
    struct Device {
        // The service's domain, type and name, each lower-cased, joined by "|".
        QString id;
        // As advertised; what the user sees.
        QString name;
        // As the resolution reported it ("phone.local."): no address is taken.
        QString host;
        int port = 0;

        friend bool operator==(const Device &a, const Device &b) { return a.id == b.id; }
    };

    // The coarse search state; a failure carries its sentence.
    struct State {
        enum class Case { failed, idle, browsing, found, empty };

        State(Case kind = Case::idle, QString message = {}) : kind(kind), message(std::move(message)) { }
        static State failed(QString message) { return {Case::failed, std::move(message)}; }

        Case kind;
        QString message; // failed only

        friend bool operator==(const State &, const State &) = default;
    };

    virtual ~DiscoveryServing() = default;

    // Called on the main thread with the whole list after every change.
    std::function<void(const QList<Device> &)> onChange;
    // Called on the main thread when the state really changes.
    std::function<void(const State &)> onStateChange;

    // Begins a search, or begins it again.
    virtual void start() = 0;
    virtual void stop() = 0;
};

size_t qHash(const DiscoveryServing::Device &device, size_t seed = 0);

} // namespace velmo
