#pragma once

class QObject;
class QQmlEngine;

namespace velmo {

// The per-engine QML singletons: the owner gives its object to the engine
// under `key` before loading; the type's `create` takes it back, kept by
// C++, or logs that `type` was not provided and gives null.
void provideToEngine(QQmlEngine &engine, const char *key, QObject &object);
QObject *providedByEngine(QQmlEngine &engine, const char *key, const char *type);

} // namespace velmo
