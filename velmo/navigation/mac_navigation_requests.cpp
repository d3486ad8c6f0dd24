/*
 * Keeps the one waiting navigation request and signals each change of it; a newer request replaces
 * an older one.
 */
#include "velmo/navigation/mac_navigation_requests.h"

namespace velmo {

void MacNavigationRequests::setPending(std::optional<Request> request)
{
    if (request == m_pending)
        return;
    m_pending = std::move(request);
    Q_EMIT pendingChanged();
}

void MacNavigationRequests::post(MacNavigationDestination destination)
{
    setPending(Request {QUuid::createUuid(), std::move(destination)});
}

void MacNavigationRequests::acknowledge(const QUuid &id)
{
    // A late acknowledgement of a replaced request must not clear the newer one.
    if (m_pending && m_pending->id == id)
        setPending(std::nullopt);
}

} // namespace velmo
