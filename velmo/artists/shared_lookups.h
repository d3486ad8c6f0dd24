#pragma once

#include "platform/next_emission.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace velmo {

// Announces the end of one shared lookup.
class LookupFinished : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void finished();
};

// At most one lookup per key at a time: a caller that finds one running
// joins it and gets its result; the lookup runs to its end even when every
// caller stops waiting. Main thread only.
template<typename T> class SharedLookups {
public:
    using Start = std::function<QCoro::Task<T>()>;

    bool isRunning(const QString &key) const { return m_table->contains(key); }

    // Joins the lookup running for `key`, else starts `start` as that lookup.
    QCoro::Task<T> run(QString key, Start start)
    {
        std::shared_ptr<Flight> flight = m_table->value(key);
        if (!flight) {
            flight = std::make_shared<Flight>();
            m_table->insert(key, flight);
            // Runs on by itself.
            QCoro::Task<> driving = drive(m_table, key, flight, std::move(start));
            Q_UNUSED(driving);
        }
        while (!flight->done) {
            NextEmission wait(&flight->finished, &LookupFinished::finished);
            co_await wait;
        }
        // A copy: every caller reads the one result (co_return would move
        // from an lvalue it is handed).
        T result = flight->result;
        co_return result;
    }

private:
    struct Flight {
        LookupFinished finished;
        bool done = false;
        T result {};
    };
    using Table = QHash<QString, std::shared_ptr<Flight>>;

    static QCoro::Task<> drive(std::shared_ptr<Table> table, QString key, std::shared_ptr<Flight> flight, Start start)
    {
        QCoro::Task<T> lookup = start();
        T result = co_await lookup;
        flight->result = std::move(result);
        flight->done = true;
        if (table->value(key) == flight)
            table->remove(key);
        Q_EMIT flight->finished.finished();
    }

    std::shared_ptr<Table> m_table = std::make_shared<Table>();
};

} // namespace velmo
