/*
 * Keeps references to the library and online features, and signals the rerun flag only when its
 * value really changes, so bindings aren't woken needlessly.
 */
#include "velmo_mac_direct/online/mac_auto_enrich_service.h"

namespace velmo {

MacAutoEnrichService::MacAutoEnrichService(MacLibrary &library, OnlineFeatures &online, QObject *parent)
    : QObject(parent), m_library(library), m_online(online)
{ }

void MacAutoEnrichService::setRerunRequested(bool requested)
{
    if (m_rerunRequested == requested)
        return;
    m_rerunRequested = requested;
    Q_EMIT rerunRequestedChanged();
}

} // namespace velmo
