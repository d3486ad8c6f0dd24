#pragma once

#include "velmo/artists/apple_music_artist_request.h"

#include <QObject>
#include <QUuid>

#include <optional>

namespace velmo {

// Where a navigation request asks the main window to go.
struct MacNavigationDestination {
    enum class Kind { appleMusicArtist, shelf, search, addMusic, receiveMusic, nowPlaying, settings };

    Kind kind = Kind::shelf;
    // Only for `appleMusicArtist`.
    std::optional<AppleMusicArtistRequest> artist;

    static MacNavigationDestination appleMusicArtist(AppleMusicArtistRequest request)
    {
        return {Kind::appleMusicArtist, std::move(request)};
    }
    static MacNavigationDestination of(Kind kind) { return {kind, std::nullopt}; }

    friend bool operator==(const MacNavigationDestination &, const MacNavigationDestination &) = default;
};

// The one place through which intents and other views ask the main window to
// go somewhere: at most one request waits until the main window carries it
// out and acknowledges it. Main thread only; owned by the service container.
class MacNavigationRequests : public QObject {
    Q_OBJECT

public:
    struct Request {
        QUuid id;
        MacNavigationDestination destination;

        friend bool operator==(const Request &, const Request &) = default;
    };

    using QObject::QObject;

    const std::optional<Request> &pending() const { return m_pending; }
    // Stores the value; announces it only when it differs from the stored one.
    void setPending(std::optional<Request> request);
    // A new request with a fresh id: always announced.
    void post(MacNavigationDestination destination);
    void post(MacNavigationDestination::Kind kind) { post(MacNavigationDestination::of(kind)); }
    // Clears the pending request when it is the one with `id`.
    void acknowledge(const QUuid &id);

Q_SIGNALS:
    void pendingChanged();

private:
    std::optional<Request> m_pending;
};

} // namespace velmo
