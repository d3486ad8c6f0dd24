#pragma once

#include <QObject>

namespace velmo {

class MacLibrary;
class OnlineFeatures;

// Completes missing album artwork and metadata in the background. Until the
// completion exists it keeps its rerun request and never runs.
class MacAutoEnrichService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool rerunRequested READ rerunRequested WRITE setRerunRequested NOTIFY rerunRequestedChanged)
public:
    MacAutoEnrichService(MacLibrary &library, OnlineFeatures &online, QObject *parent = nullptr);

    MacLibrary &library() const { return m_library; }
    OnlineFeatures &online() const { return m_online; }

    // A new run, over a fresh selection, is wanted.
    bool rerunRequested() const { return m_rerunRequested; }
    void setRerunRequested(bool requested);

    // Starts a run, or waits until online features allow one.
    virtual void start() { }
    // Asks for a run when one may run or is running, then starts.
    virtual void scheduleEnrichment() { start(); }

Q_SIGNALS:
    void rerunRequestedChanged();

private:
    MacLibrary &m_library;
    OnlineFeatures &m_online;
    bool m_rerunRequested = false;
};

} // namespace velmo
