#pragma once

#include "velmo/artworkmotion/animated_artwork_controller.h"

#include <QPointer>
#include <QQuickItem>
#include <QSGTextureProvider>
#include <QTimer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <atomic>

namespace velmo {

// Draws the still artwork of a layer through the motion shader of the
// controller's recipe: `artworkObjectMotion` for `objects`, else
// `artworkMotion`. Meant as the layer's effect, which hands it the layer as
// `source`. Redraws at most 30 times a second while the controller's time
// runs, once when anything else changes.
class ArtworkMotionCanvas : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // The item whose texture is drawn: a texture provider (a layer).
    Q_PROPERTY(QVariant source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(
        velmo::AnimatedArtworkController *controller READ controller WRITE setController NOTIFY controllerChanged)
    // Frames built since it was made, for measurements.
    Q_PROPERTY(int updateCount READ updateCount)

public:
    static constexpr int kFrameIntervalMilliseconds = 34;

    explicit ArtworkMotionCanvas(QQuickItem *parent = nullptr);

    QVariant source() const { return QVariant::fromValue<QObject *>(m_source.data()); }
    void setSource(const QVariant &source);
    AnimatedArtworkController *controller() const { return m_controller; }
    void setController(AnimatedArtworkController *controller);
    int updateCount() const { return m_updateCount.load(); }

Q_SIGNALS:
    void sourceChanged();
    void controllerChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;

private:
    void follow();

    QPointer<QQuickItem> m_source;
    QPointer<AnimatedArtworkController> m_controller;
    // Render thread.
    QPointer<QSGTextureProvider> m_provider;
    QMetaObject::Connection m_textureChanged;
    QTimer m_frames;
    // Counted on the render thread.
    std::atomic<int> m_updateCount {0};
};

} // namespace velmo
