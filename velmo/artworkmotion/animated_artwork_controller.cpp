/*
 * Works out whether an artwork moves, at what time, and when its preparation is requested or
 * released. Most input setters and store changes end in reevaluate(), which compares the outcome
 * with the last one, then moves the clock or syncs the preparation. A new artwork key goes through
 * startKeyTask() instead: it resets everything and reads the bytes in the background. Until those
 * are accepted m_key stays empty, which keeps both motion and requests off. Requests and releases
 * carry m_owner, so they stand for this one placement.
 */
#include "velmo/artworkmotion/animated_artwork_controller.h"

#include "platform/async.h"
#include "velmo/artworkmotion/artwork_motion_preparation.h"
#include "velmo/artworkmotion/artwork_motion_store.h"
#include "velmo/artworkmotion/artwork_motion_view_services.h"

#include <QFile>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QSGRendererInterface>

#include <algorithm>

namespace velmo {

namespace {

bool isArtworkKey(const QString &key)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-f]{64}$"));
    return pattern.match(key).hasMatch();
}

// Reads the bytes of `key` off the main thread; the controller takes them
// only while `task` is still its latest key task.
QCoro::Task<> readKey(QPointer<AnimatedArtworkController> self, const ArtworkMotionBytes *source, QString key,
    std::function<void(QPointer<AnimatedArtworkController>, QString, std::optional<QByteArray>)> done)
{
    QCoro::Task<std::optional<QByteArray>> reading = runInBackground([source, key] { return source->bytes(key); });
    std::optional<QByteArray> bytes = co_await reading;
    // The callback uses the controller without testing it, so this check has to come first.
    if (self)
        done(self, key, std::move(bytes));
}

} // namespace

AnimatedArtworkController::AnimatedArtworkController(QObject *parent) : QObject(parent)
{ }

AnimatedArtworkController::AnimatedArtworkController(ArtworkMotionViewServices *services, QObject *parent)
    : QObject(parent)
{
    attach(services);
    // No QML engine calls componentComplete() on this path, so setArtworkKey() is allowed to start
    // reading from now on.
    m_complete = true;
}

AnimatedArtworkController::~AnimatedArtworkController()
{
    if (m_services && !m_key.isEmpty())
        m_services->preparation().release(m_key, m_owner);
}

void AnimatedArtworkController::componentComplete()
{
    attach(ArtworkMotionViewServices::of(qmlEngine(this)));
    m_complete = true;
    startKeyTask();
}

void AnimatedArtworkController::attach(ArtworkMotionViewServices *services)
{
    m_services = services;
    if (!services)
        return;
    // Both signals are needed: a paused artwork whose recipe was edited keeps its playing state
    // but has to be drawn anew.
    connect(&services->store(), &ArtworkMotionStore::entriesChanged, this, [this] {
        reevaluate();
        Q_EMIT frameChanged();
    });
}

bool AnimatedArtworkController::shadersRunOn(int api)
{
    if (!QSGRendererInterface::isApiRhiBased(QSGRendererInterface::GraphicsApi(api)))
        return false;
    for (const char *name : {"artwork_motion.vert.qsb", "artworkObjectMotion.frag.qsb", "artworkMotion.frag.qsb"}) {
        if (!QFile::exists(QStringLiteral(":/qt/qml/Velmo/ArtworkMotion/shaders/") + QLatin1String(name)))
            return false;
    }
    return true;
}

void AnimatedArtworkController::setArtworkKey(const QString &key)
{
    if (key == m_artworkKey)
        return;
    m_artworkKey = key;
    Q_EMIT inputsChanged();
    if (m_complete)
        startKeyTask();
}

// The return leaves the setter that uses the macro, so setting an unchanged value emits nothing.
#define VELMO_SET_INPUT(member, value)                                                                                 \
    if (member == value)                                                                                               \
        return;                                                                                                        \
    member = value;                                                                                                    \
    Q_EMIT inputsChanged();                                                                                            \
    reevaluate();

void AnimatedArtworkController::setMotionAllowed(bool allowed)
{
    VELMO_SET_INPUT(m_motionAllowed, allowed)
}
void AnimatedArtworkController::setIsPlaying(bool playing)
{
    VELMO_SET_INPUT(m_isPlaying, playing)
}
void AnimatedArtworkController::setSceneActive(bool active)
{
    VELMO_SET_INPUT(m_sceneActive, active)
}
void AnimatedArtworkController::setReduceMotion(bool reduce)
{
    VELMO_SET_INPUT(m_reduceMotion, reduce)
}
void AnimatedArtworkController::setShadersAvailable(bool available)
{
    VELMO_SET_INPUT(m_shadersAvailable, available)
}

#undef VELMO_SET_INPUT

void AnimatedArtworkController::setGraphicsApi(int api)
{
    setShadersAvailable(shadersRunOn(api));
}

void AnimatedArtworkController::setIsVisible(bool visible)
{
    if (visible == m_isVisible)
        return;
    m_isVisible = visible;
    Q_EMIT inputsChanged();
    // Gone from view: this viewer wants nothing until shown again.
    if (!visible && m_services && !m_key.isEmpty())
        m_services->preparation().release(m_key, m_owner);
    reevaluate();
}

std::optional<ArtworkMotionRecipe> AnimatedArtworkController::activeRecipe() const
{
    // Neither playing nor visibility counts here, so a paused artwork still shows its motion, held
    // at one time. m_key, unlike m_artworkKey, is empty until the bytes were read.
    if (!m_services || !m_motionAllowed || m_reduceMotion || !m_shadersAvailable || m_key.isEmpty())
        return std::nullopt;
    const auto entry = m_services->store().entries().constFind(m_key);
    if (entry == m_services->store().entries().constEnd() || !entry->enabled)
        return std::nullopt;
    return entry->recipe;
}

bool AnimatedArtworkController::canPrepare() const
{
    // Playing and a saved recipe are not asked for: a paused artwork in view is prepared too.
    return m_motionAllowed && !m_reduceMotion && m_shadersAvailable && m_isVisible && m_sceneActive;
}

bool AnimatedArtworkController::isAnimating() const
{
    return m_isPlaying && m_isVisible && m_sceneActive && activeRecipe().has_value();
}

QString AnimatedArtworkController::canvasDescription() const
{
    return isAnimating() ? QStringLiteral("Playing") : QStringLiteral("Paused");
}

double AnimatedArtworkController::now() const
{
    return m_services ? m_services->clock()() : 0;
}

double AnimatedArtworkController::time() const
{
    if (m_services && m_services->fixedTime())
        return *m_services->fixedTime();
    // With 3 s elapsed, a start at 10 and the clock at 12.5, the time is 5.5. A clock that steps
    // back adds nothing.
    return m_elapsed + (m_started ? std::max(0.0, now() - *m_started) : 0.0);
}

bool AnimatedArtworkController::advances() const
{
    // A fixed time makes the frames alike, so time does not run even though isAnimating() is true.
    return isAnimating() && !(m_services && m_services->fixedTime());
}

void AnimatedArtworkController::startKeyTask()
{
    // The new number makes the callback of a read still under way discard its bytes.
    const quint64 task = ++m_keyTask;
    // Has to precede the clear below, which loses the key the request was made under.
    if (m_services && !m_key.isEmpty())
        m_services->preparation().release(m_key, m_owner);
    m_key.clear();
    m_data.clear();
    m_elapsed = 0;
    m_started.reset();
    // Key and clock are already reset, so a running animation is seen to stop without adding its
    // time to the new artwork.
    reevaluate();
    Q_EMIT frameChanged();
    if (!m_services || !isArtworkKey(m_artworkKey))
        return;
    QCoro::Task<> reading = readKey(this, &m_services->bytes(), m_artworkKey,
        [task](QPointer<AnimatedArtworkController> self, QString key, std::optional<QByteArray> bytes) {
            // A newer key task, or bytes no artwork key stands for.
            if (self->m_keyTask != task || !bytes || bytes->isEmpty() || bytes->size() > kLargestArtwork)
                return;
            // Set only once the bytes are accepted; after a failed read or for an oversized
            // artwork it stays empty and the picture stays still.
            self->m_key = key;
            self->m_data = std::move(*bytes);
            // Called directly because reevaluate() syncs only when canPrepare() changes, and that
            // does not depend on the key: it may have been true since before the bytes came.
            self->syncPreparation();
            self->m_wasAnimating = self->isAnimating();
            self->updateClock(self->m_wasAnimating);
            Q_EMIT self->stateChanged();
            Q_EMIT self->frameChanged();
        });
    Q_UNUSED(reading);
}

void AnimatedArtworkController::syncPreparation()
{
    if (!m_services || m_key.isEmpty() || m_data.isEmpty())
        return;
    if (canPrepare())
        m_services->preparation().request(m_key, m_data, m_owner);
    else
        m_services->preparation().release(m_key, m_owner);
}

void AnimatedArtworkController::updateClock(bool animating)
{
    // Adds the running stretch to the total, then opens a new one or none. With 2 s elapsed and a
    // start at 10, stopping at 14 leaves 6; starting again at 20 continues from 6, so the pause is
    // not counted.
    const double moment = now();
    if (m_started)
        m_elapsed += std::max(0.0, moment - *m_started);
    m_started = animating ? std::optional<double>(moment) : std::nullopt;
}

void AnimatedArtworkController::reevaluate()
{
    const bool animating = isAnimating();
    const bool prepare = canPrepare();
    if (animating != m_wasAnimating) {
        m_wasAnimating = animating;
        updateClock(animating);
    }
    if (prepare != m_couldPrepare) {
        m_couldPrepare = prepare;
        syncPreparation();
    }
    // Emitted even when neither flag changed: showsMotion can change while the artwork is paused,
    // for example when its recipe is enabled.
    Q_EMIT stateChanged();
}

} // namespace velmo
