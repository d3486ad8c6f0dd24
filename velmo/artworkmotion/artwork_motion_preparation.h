#pragma once

#include "velmo/artworkmotion/artwork_motion_planner.h"
#include "velmo/artworkmotion/artwork_motion_store.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUuid>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace velmo {

// Turns artworks into saved animations, one preparation after another in
// the order asked for, whatever artwork they belong to, so that at most one
// planning request is out at a time. Keeps per artwork key what the menus
// show: whether a preparation is under way, the last failure's sentence and
// the description last asked for. Lives on the main thread; none of it is
// kept across launches.
class ArtworkMotionPreparation : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantMap errors READ errorsMap NOTIFY errorsChanged)
    Q_PROPERTY(QStringList running READ runningList NOTIFY runningChanged)
    Q_PROPERTY(QVariantMap directions READ directionsMap NOTIFY directionsChanged)

public:
    // Plans one artwork with a trimmed description (empty: none).
    using Plan = std::function<QCoro::Task<ArtworkMotionPlanOutcome>(
        QByteArray artwork, QString direction, CancellationToken cancel)>;

    static inline const QString kPreferenceNotSaved
        = QStringLiteral("Your artwork preference could not be saved. Please try again.");

    // `store` must outlive the preparation.
    ArtworkMotionPreparation(ArtworkMotionStore &store, Plan plan, QObject *parent = nullptr);

    const QHash<QString, QString> &errors() const { return m_errors; }
    const QSet<QString> &running() const { return m_running; }
    const QHash<QString, QString> &directions() const { return m_directions; }

    // A viewer would like the artwork animated: starts its automatic
    // preparation once per process, when it has no animation or an enabled
    // one not checked by today's revision. Repeating it is harmless.
    void request(const QString &key, const QByteArray &data, const QUuid &owner);
    // The viewer no longer shows the artwork: the last one gone cancels a
    // running preparation, and the artwork may start again automatically.
    void release(const QString &key, const QUuid &owner);
    // Starts a preparation unless one runs for the key; without a
    // description it reuses the remembered one, else the saved one.
    void prepare(const QString &key, const QByteArray &data, const std::optional<QString> &direction, bool automatic);
    // Stops the key's preparation; it writes nothing from then on.
    void cancel(const QString &key);
    // Switches the saved animation on or off, its preparation cancelled.
    void setEnabled(bool enabled, const QString &key);

Q_SIGNALS:
    void errorsChanged();
    void runningChanged();
    void directionsChanged();
    // A preparation has ended; the next one may start.
    void taskEnded();

private:
    struct Task {
        CancellationSource cancel;
        bool ended = false;
    };
    struct Work {
        std::shared_ptr<Task> task;
        std::shared_ptr<Task> predecessor;
        bool automatic = false;
        std::optional<SavedArtworkMotion> snapshot;
        QByteArray data;
        QString key;
        QString direction;
    };

    static QCoro::Task<> run(QPointer<ArtworkMotionPreparation> self, Work work);
    // The sentence of a failed preparation; nothing when it succeeded.
    static QCoro::Task<std::optional<QString>> perform(QPointer<ArtworkMotionPreparation> self, Work work);

    void setError(const QString &key, const std::optional<QString> &message);
    void setRunning(const QString &key, bool running);
    void setDirection(const QString &key, const QString &direction);
    void finish(const QString &key);

    QVariantMap errorsMap() const;
    QStringList runningList() const;
    QVariantMap directionsMap() const;

    ArtworkMotionStore &m_store;
    Plan m_plan;
    QHash<QString, QString> m_errors;
    QSet<QString> m_running;
    QHash<QString, std::shared_ptr<Task>> m_tasks;
    QHash<QString, QSet<QUuid>> m_owners;
    QSet<QString> m_attempted;
    std::shared_ptr<Task> m_predecessor;
    QHash<QString, QString> m_directions;
};

} // namespace velmo
