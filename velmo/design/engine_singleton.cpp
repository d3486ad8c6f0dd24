/*
 * Hands objects to QML through dynamic properties of the engine, which hold plain pointers, so
 * each object must outlive its use there.
 */
#include "velmo/design/engine_singleton.h"

#include <QLoggingCategory>
#include <QQmlEngine>

namespace velmo {

namespace {
Q_LOGGING_CATEGORY(lcEngineSingleton, "velmo.qml")
}

void provideToEngine(QQmlEngine &engine, const char *key, QObject &object)
{
    engine.setProperty(key, QVariant::fromValue(&object));
}

QObject *providedByEngine(QQmlEngine &engine, const char *key, const char *type)
{
    QObject *object = engine.property(key).value<QObject *>();
    if (!object) {
        qCCritical(lcEngineSingleton, "No %s was provided to this engine: call its provide before loading", type);
        return nullptr;
    }
    // Without this the engine could take ownership of the object and delete it.
    QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
    return object;
}

} // namespace velmo
