#pragma once

#include "platform/async.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

namespace velmo {

// The backup exports, restores and diagnostics of every settings window, one
// flow at a time in the order they were asked for, their file work on one
// worker: two restores never write the library folder together, and an
// export never reads it while a restore writes. Outlives the windows.
class LibrarySafetyQueue : public QObject {
    Q_OBJECT

public:
    explicit LibrarySafetyQueue(QObject *parent = nullptr);

    SerialExecutor &executor() { return m_executor; }
    bool isBusy() const { return m_busy; }

    // Runs `flow` once every flow queued before it has ended; answers its
    // sentence for the user.
    QCoro::Task<QString> run(std::function<QCoro::Task<QString>()> flow);

Q_SIGNALS:
    void busyChanged();

private:
    void setBusy(bool busy);

    SerialExecutor m_executor;
    bool m_busy = false;
};

} // namespace velmo
