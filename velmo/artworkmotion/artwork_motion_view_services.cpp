/*
 * Attaches one shared services object to a QML engine and finds it again from there. `provide`
 * stores the pointer as a dynamic property, and `of` reads it back.
 */
#include "velmo/artworkmotion/artwork_motion_view_services.h"

#include <QElapsedTimer>
#include <QQmlEngine>

namespace velmo {

namespace {

constexpr char kEngineProperty[] = "_velmo_artworkMotionViewServices";

double monotonicSeconds()
{
    // Started once, on the first call, so all services on the default clock share one time base.
    static const QElapsedTimer timer = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return double(timer.nsecsElapsed()) / 1e9;
}

} // namespace

ArtworkMotionViewServices::ArtworkMotionViewServices(
    ArtworkMotionStore &store, ArtworkMotionPreparation &preparation, const ArtworkMotionBytes &bytes, QObject *parent)
    : QObject(parent), m_store(store), m_preparation(preparation), m_bytes(bytes), m_clock(monotonicSeconds)
{ }

void ArtworkMotionViewServices::provide(QQmlEngine &engine, ArtworkMotionViewServices &services)
{
    engine.setProperty(kEngineProperty, QVariant::fromValue(static_cast<QObject *>(&services)));
    // Gone before the engine: its later views stay still.
    QObject::connect(&services, &QObject::destroyed, &engine, [&engine, gone = &services] {
        // A services object provided later is left in place. `gone` is only compared, never
        // dereferenced.
        if (engine.property(kEngineProperty).value<QObject *>() == gone)
            engine.setProperty(kEngineProperty, QVariant());
    });
}

ArtworkMotionViewServices *ArtworkMotionViewServices::of(QQmlEngine *engine)
{
    if (!engine)
        return nullptr;
    // An unset property yields a null pointer, which the cast passes on.
    return qobject_cast<ArtworkMotionViewServices *>(engine->property(kEngineProperty).value<QObject *>());
}

} // namespace velmo
