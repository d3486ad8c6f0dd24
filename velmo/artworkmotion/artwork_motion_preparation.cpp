/*
 * Prepares motions for artworks, one after another, and saves them in the store. A request or an
 * explicit prepare registers a task for its key; run holds it back until the task before it has
 * ended, then perform either confirms the saved recipe or has a new one planned. Cancelling takes
 * the task off its key at once, but the task still runs to its end in the chain, so its successor
 * starts only then. The object may be destroyed during any wait, so the coroutines hold it through
 * a QPointer and look again after each one.
 */
#include "velmo/artworkmotion/artwork_motion_preparation.h"

#include "platform/async.h"
#include "velmo/artworkmotion/artwork_motion_thumbnail.h"

#include <qcoro/qcorosignal.h>

namespace velmo {

ArtworkMotionPreparation::ArtworkMotionPreparation(ArtworkMotionStore &store, Plan plan, QObject *parent)
    : QObject(parent), m_store(store), m_plan(std::move(plan))
{ }

// The owner is noted even when nothing starts, so that release cancels only once the last owner
// has gone. An entry the user turned off is left alone whatever its revision.
void ArtworkMotionPreparation::request(const QString &key, const QByteArray &data, const QUuid &owner)
{
    m_owners[key].insert(owner);
    if (m_attempted.contains(key))
        return;
    const auto entry = m_store.entries().constFind(key);
    if (entry == m_store.entries().constEnd()
        || (entry->enabled && entry->qualityRevision != kArtworkMotionQualityRevision))
        prepare(key, data, std::nullopt, true);
}

void ArtworkMotionPreparation::release(const QString &key, const QUuid &owner)
{
    const auto owners = m_owners.find(key);
    if (owners == m_owners.end())
        return;
    owners->remove(owner);
    if (!owners->isEmpty())
        return;
    m_owners.erase(owners);
    // A key that finished or failed stays in m_attempted, so showing it again does not start
    // another automatic attempt.
    if (m_running.contains(key)) {
        cancel(key);
        // Shown again, it starts afresh.
        m_attempted.remove(key);
    }
}

// While the key has a task the call is ignored, its direction included; cancel first to replace
// it.
void ArtworkMotionPreparation::prepare(
    const QString &key, const QByteArray &data, const std::optional<QString> &direction, bool automatic)
{
    if (m_tasks.contains(key))
        return;
    m_attempted.insert(key);
    setError(key, std::nullopt);
    setRunning(key, true);
    std::optional<SavedArtworkMotion> snapshot;
    if (const auto entry = m_store.entries().constFind(key); entry != m_store.entries().constEnd())
        snapshot = *entry;
    // The passed direction wins, then the one remembered here, then the saved one. A blank
    // direction still counts as passed, so it clears an earlier one, while nullopt keeps it.
    QString chosen;
    if (direction)
        chosen = *direction;
    else if (const auto remembered = m_directions.constFind(key); remembered != m_directions.constEnd())
        chosen = *remembered;
    else if (snapshot && snapshot->direction)
        chosen = *snapshot->direction;
    const QString trimmed = chosen.trimmed();
    setDirection(key, trimmed);

    auto task = std::make_shared<Task>();
    // Takes the old m_predecessor before it is replaced below; the other way round the task would
    // wait for itself.
    Work work {task, m_predecessor, automatic, std::move(snapshot), data, key, trimmed};
    // Must come before run, which starts at once and may finish without suspending: finish would
    // then find no key to remove, and a later insert would block the key for good.
    m_tasks.insert(key, task);
    m_predecessor = task;
    QCoro::Task<> running = run(this, std::move(work));
    Q_UNUSED(running);
}

void ArtworkMotionPreparation::cancel(const QString &key)
{
    if (const std::shared_ptr<Task> task = m_tasks.take(key))
        task->cancel.cancel();
    setRunning(key, false);
}

// Cancelling comes first, so that a task under way cannot save its enabled motion over this
// choice. A successful save also clears an earlier error of the key.
void ArtworkMotionPreparation::setEnabled(bool enabled, const QString &key)
{
    cancel(key);
    const Result<void> saved = m_store.setEnabled(enabled, key);
    setError(key, saved ? std::nullopt : std::optional<QString>(kPreferenceNotSaved));
}

// The parameters are taken by value because the coroutine outlives the call in prepare.
QCoro::Task<> ArtworkMotionPreparation::run(QPointer<ArtworkMotionPreparation> self, Work work)
{
    // Whatever its predecessor's outcome, a task starts only after it.
    while (work.predecessor && !work.predecessor->ended) {
        co_await qCoro(self.data(), &ArtworkMotionPreparation::taskEnded);
        if (!self)
            co_return;
    }
    QCoro::Task<std::optional<QString>> performing = perform(self, work);
    const std::optional<QString> failure = co_await performing;
    // Set for cancelled tasks as well, and before the signal: waiting tasks test this flag when
    // they wake and would otherwise go on waiting.
    work.task->ended = true;
    if (!self)
        co_return;
    // After a cancel the key may already belong to a newer task, which finish would remove.
    if (!work.task->cancel.isCancelled()) {
        if (failure)
            self->setError(work.key, failure);
        self->finish(work.key);
    }
    Q_EMIT self->taskEnded();
}

// Gives the message to show, or nullopt for success and cancellation alike; run tells these apart
// by the token.
QCoro::Task<std::optional<QString>> ArtworkMotionPreparation::perform(
    QPointer<ArtworkMotionPreparation> self, Work work)
{
    const CancellationToken cancel = work.task->cancel.token();
    if (cancel.isCancelled())
        co_return std::nullopt;
    // An automatic task with a snapshot has a recipe of another quality revision. If it still
    // shows change on this artwork, only the revision is updated and no planning is needed.
    if (work.automatic && work.snapshot) {
        // Not cancelled with the task: it is short and touches nothing shared.
        QCoro::Task<bool> checking = runInBackground([data = work.data, recipe = work.snapshot->recipe] {
            const std::optional<ArtworkMotionThumbnail> thumbnail = ArtworkMotionThumbnail::fromImageData(data);
            return thumbnail && recipe.showsVisibleChange(*thumbnail);
        });
        const bool stillShows = co_await checking;
        // Saving after a cancel could undo a setEnabled(false) made during the check, since the
        // snapshot is still enabled.
        if (!self || cancel.isCancelled())
            co_return std::nullopt;
        if (stillShows) {
            SavedArtworkMotion checked = *work.snapshot;
            checked.qualityRevision = kArtworkMotionQualityRevision;
            const Result<void> saved = self->m_store.save(checked, work.key);
            if (!saved)
                co_return saved.error().message;
            co_return std::nullopt;
        }
    }
    // The copy lives in the coroutine's frame, so the callable survives the wait even if the
    // object does not.
    const Plan plan = self->m_plan;
    QCoro::Task<ArtworkMotionPlanOutcome> planning = plan(work.data, work.direction, cancel);
    const ArtworkMotionPlanOutcome outcome = co_await planning;
    if (!self || cancel.isCancelled())
        co_return std::nullopt;
    if (const auto *failure = std::get_if<ArtworkMotionPlanFailure>(&outcome))
        co_return failure->message();
    // A newly planned motion is saved as enabled, even where the entry it replaces was turned off.
    const SavedArtworkMotion motion {std::get<ArtworkMotionRecipe>(outcome), true,
        work.direction.isEmpty() ? std::nullopt : std::optional<QString>(work.direction),
        kArtworkMotionQualityRevision};
    const Result<void> saved = self->m_store.save(motion, work.key);
    if (!saved)
        co_return saved.error().message;
    co_return std::nullopt;
}

// Signals only a real change: clearing an absent error or setting the same text again is silent.
void ArtworkMotionPreparation::setError(const QString &key, const std::optional<QString> &message)
{
    const auto current = m_errors.constFind(key);
    if (!message) {
        if (current == m_errors.constEnd())
            return;
        m_errors.remove(key);
    } else {
        if (current != m_errors.constEnd() && *current == *message)
            return;
        m_errors.insert(key, *message);
    }
    Q_EMIT errorsChanged();
}

void ArtworkMotionPreparation::setRunning(const QString &key, bool running)
{
    if (m_running.contains(key) == running)
        return;
    if (running)
        m_running.insert(key);
    else
        m_running.remove(key);
    Q_EMIT runningChanged();
}

void ArtworkMotionPreparation::setDirection(const QString &key, const QString &direction)
{
    const auto current = m_directions.constFind(key);
    if (current != m_directions.constEnd() && *current == direction)
        return;
    m_directions.insert(key, direction);
    Q_EMIT directionsChanged();
}

void ArtworkMotionPreparation::finish(const QString &key)
{
    m_tasks.remove(key);
    setRunning(key, false);
}

QVariantMap ArtworkMotionPreparation::errorsMap() const
{
    QVariantMap map;
    for (auto it = m_errors.constBegin(); it != m_errors.constEnd(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

QStringList ArtworkMotionPreparation::runningList() const
{
    QStringList keys(m_running.constBegin(), m_running.constEnd());
    // Sorted so that the same keys give the same list, whatever order the container yields them
    // in.
    keys.sort();
    return keys;
}

QVariantMap ArtworkMotionPreparation::directionsMap() const
{
    QVariantMap map;
    for (auto it = m_directions.constBegin(); it != m_directions.constEnd(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

} // namespace velmo
