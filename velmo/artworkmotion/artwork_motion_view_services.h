#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QQmlEngine;

namespace velmo {

class ArtworkMotionPreparation;
class ArtworkMotionStore;

// The encoded bytes of an artwork by its key (the SHA-256 of those bytes in
// lowercase hex), as the views' image cache keeps them.
class ArtworkMotionBytes {
public:
    virtual ~ArtworkMotionBytes() = default;
    // Called off the main thread; may read a file. Nothing for an unknown key.
    virtual std::optional<QByteArray> bytes(const QString &key) const = 0;
};

// What the animated artworks of one QML engine share: the store they read,
// the preparation they ask, the artworks' bytes and the clock of their
// animation time. The owner provides it to the engine before loading; an
// engine without it shows still artwork only.
class ArtworkMotionViewServices : public QObject {
    Q_OBJECT

public:
    // Monotonic seconds.
    using Clock = std::function<double()>;

    // All three must outlive the services.
    ArtworkMotionViewServices(ArtworkMotionStore &store, ArtworkMotionPreparation &preparation,
        const ArtworkMotionBytes &bytes, QObject *parent = nullptr);

    ArtworkMotionStore &store() const { return m_store; }
    ArtworkMotionPreparation &preparation() const { return m_preparation; }
    const ArtworkMotionBytes &bytes() const { return m_bytes; }

    const Clock &clock() const { return m_clock; }
    void setClock(Clock clock) { m_clock = std::move(clock); }
    // Pictures of the views: every animation drawn at this time and never
    // advanced.
    std::optional<double> fixedTime() const { return m_fixedTime; }
    void setFixedTime(std::optional<double> time) { m_fixedTime = time; }

    static void provide(QQmlEngine &engine, ArtworkMotionViewServices &services);
    // Nothing when the engine was given none.
    static ArtworkMotionViewServices *of(QQmlEngine *engine);

private:
    ArtworkMotionStore &m_store;
    ArtworkMotionPreparation &m_preparation;
    const ArtworkMotionBytes &m_bytes;
    Clock m_clock;
    std::optional<double> m_fixedTime;
};

} // namespace velmo
