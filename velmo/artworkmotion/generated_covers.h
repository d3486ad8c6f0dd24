#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace velmo {

class CoverImageGenerator;
class PlayerClock;
class StationCoverStore;

// What the cover controls in QML work with: the one store of station covers,
// the image generator and the clock of the flow's waits. Owned by the
// service container; a per-engine QML singleton that the engine's owner
// hands over with `provide` before loading anything.
class GeneratedCovers : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // All must outlive this object.
    GeneratedCovers(
        StationCoverStore &store, CoverImageGenerator &generator, PlayerClock &clock, QObject *parent = nullptr)
        : QObject(parent), m_store(store), m_generator(generator), m_clock(clock)
    { }

    StationCoverStore &store() const { return m_store; }
    CoverImageGenerator &generator() const { return m_generator; }
    PlayerClock &clock() const { return m_clock; }

    static void provide(QQmlEngine &engine, GeneratedCovers &covers);
    static GeneratedCovers *create(QQmlEngine *engine, QJSEngine *);

private:
    StationCoverStore &m_store;
    CoverImageGenerator &m_generator;
    PlayerClock &m_clock;
};

} // namespace velmo
