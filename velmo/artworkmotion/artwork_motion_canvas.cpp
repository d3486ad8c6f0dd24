/*
 * Paints a source item's texture through a motion shader and keeps it moving. The setters, the
 * controller's signals and a timer only ask for an update; the work happens in updatePaintNode,
 * which fetches texture and recipe afresh on each pass and stores them in the node's material.
 * From there the shader copies the uniform block and binds the texture. A pass without a texture,
 * a recipe or a size leaves no node, so nothing is drawn.
 */
#include "velmo/artworkmotion/artwork_motion_canvas.h"

#include "velmo/artworkmotion/animated_artwork_controller.h"
#include "velmo/artworkmotion/artwork_motion_shader_arguments.h"

#include <QSGDynamicTexture>
#include <QSGGeometryNode>
#include <QSGMaterial>
#include <QSGMaterialShader>
#include <QSGTexture>
#include <QSGTextureProvider>

#include <cstring>

namespace velmo {

namespace {

// The matrix and the opacity, then the block: as the shaders declare it.
constexpr int kBlockOffset = 80;
// The matrix takes bytes 0 to 63 and the opacity 64 to 67; nothing here writes bytes 68 to 79, and
// the block follows from byte 80.
constexpr int kUniformBytes = kBlockOffset + int(sizeof(ArtworkMotionUniformBlock));

class MotionMaterial : public QSGMaterial {
public:
    explicit MotionMaterial(bool objects) : m_objects(objects) { setFlag(Blending); }

    QSGMaterialType *type() const override
    {
        // The renderer shares one shader among materials with the same type address, so the two
        // fragment shaders need two types.
        static QSGMaterialType types[2];
        return &types[m_objects ? 1 : 0];
    }
    QSGMaterialShader *createShader(QSGRendererInterface::RenderMode) const override;
    int compare(const QSGMaterial *other) const override
    {
        // Every frame differs in time; never batched.
        return this == other ? 0 : (this < other ? -1 : 1);
    }

    bool objects() const { return m_objects; }

    // Not owned: updatePaintNode sets it on each pass and deletes the node when there is no
    // texture.
    QSGTexture *texture = nullptr;
    ArtworkMotionUniformBlock block;

private:
    bool m_objects;
};

class MotionShader : public QSGMaterialShader {
public:
    explicit MotionShader(bool objects)
    {
        const QString folder = QStringLiteral(":/qt/qml/Velmo/ArtworkMotion/shaders/");
        setShaderFileName(VertexStage, folder + QStringLiteral("artwork_motion.vert.qsb"));
        setShaderFileName(FragmentStage,
            folder
                + (objects ? QStringLiteral("artworkObjectMotion.frag.qsb")
                           : QStringLiteral("artworkMotion.frag.qsb")));
    }

    bool updateUniformData(RenderState &state, QSGMaterial *newMaterial, QSGMaterial *) override
    {
        QByteArray *buffer = state.uniformData();
        // A buffer too small for the whole block is left untouched, so the copies below cannot run
        // past its end.
        if (buffer->size() < kUniformBytes)
            return false;
        // Written whole each time: the block changes every frame anyway.
        std::memcpy(buffer->data(), state.combinedMatrix().constData(), 64);
        const float opacity = state.opacity();
        std::memcpy(buffer->data() + 64, &opacity, sizeof opacity);
        const auto *material = static_cast<MotionMaterial *>(newMaterial);
        std::memcpy(buffer->data() + kBlockOffset, &material->block, sizeof material->block);
        return true;
    }

    void updateSampledImage(
        RenderState &state, int binding, QSGTexture **texture, QSGMaterial *newMaterial, QSGMaterial *) override
    {
        auto *material = static_cast<MotionMaterial *>(newMaterial);
        if (binding != 1 || !material->texture)
            return;
        // Uploads still pending must join this batch before the texture is sampled.
        material->texture->commitTextureOperations(state.rhi(), state.resourceUpdateBatch());
        *texture = material->texture;
    }
};

// A layer's texture is drawn anew only when its user asks, before each frame.
class MotionNode : public QSGGeometryNode {
public:
    // Without this flag the renderer would not call preprocess().
    MotionNode() { setFlag(UsePreprocess); }

    void preprocess() override
    {
        // The cast gives null for a texture that is not dynamic, which needs no such call.
        if (auto *layer = qobject_cast<QSGDynamicTexture *>(static_cast<MotionMaterial *>(material())->texture))
            layer->updateTexture();
    }
};

QSGMaterialShader *MotionMaterial::createShader(QSGRendererInterface::RenderMode) const
{
    return new MotionShader(m_objects);
}

} // namespace

ArtworkMotionCanvas::ArtworkMotionCanvas(QQuickItem *parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents);
    m_frames.setTimerType(Qt::PreciseTimer);
    // 1000 / 34 gives about 29.4 timeouts a second. The timer stays idle until follow() starts it.
    m_frames.setInterval(kFrameIntervalMilliseconds);
    connect(&m_frames, &QTimer::timeout, this, &QQuickItem::update);
}

void ArtworkMotionCanvas::setSource(const QVariant &source)
{
    // Anything but a QQuickItem becomes null here and so clears the source.
    auto *item = qobject_cast<QQuickItem *>(source.value<QObject *>());
    if (item == m_source)
        return;
    m_source = item;
    Q_EMIT sourceChanged();
    update();
}

void ArtworkMotionCanvas::setController(AnimatedArtworkController *controller)
{
    if (controller == m_controller)
        return;
    if (m_controller)
        disconnect(m_controller, nullptr, this, nullptr);
    m_controller = controller;
    if (controller) {
        connect(controller, &AnimatedArtworkController::stateChanged, this, &ArtworkMotionCanvas::follow);
        connect(controller, &AnimatedArtworkController::frameChanged, this, &QQuickItem::update);
    }
    Q_EMIT controllerChanged();
    follow();
}

void ArtworkMotionCanvas::follow()
{
    const bool advances = m_controller && m_controller->advances();
    // A state change that leaves the advancing as it was must not restart the running interval.
    if (advances == m_frames.isActive())
        return;
    if (advances)
        m_frames.start();
    else
        m_frames.stop();
    // Paused: the frame at the time reached, then nothing.
    update();
}

// Qt blocks the GUI thread during this call, which is why the item's members can be read from the
// render thread.
QSGNode *ArtworkMotionCanvas::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    // The layer answers only once it is in this window's scene graph.
    const bool ready = m_source && m_source->isTextureProvider() && m_source->window() == window() && window()
        && window()->isSceneGraphInitialized();
    // Queued, so that the request for another pass reaches the item's own thread after this one
    // has ended.
    if (m_source && !ready)
        QMetaObject::invokeMethod(this, &QQuickItem::update, Qt::QueuedConnection);
    QSGTextureProvider *provider = ready ? m_source->textureProvider() : nullptr;
    QSGTexture *texture = provider ? provider->texture() : nullptr;
    // The layer redraws the still: draw again over it.
    if (provider != m_provider) {
        disconnect(m_textureChanged);
        m_provider = provider;
        if (provider)
            m_textureChanged = connect(
                provider, &QSGTextureProvider::textureChanged, this, &QQuickItem::update, Qt::QueuedConnection);
    }
    const std::optional<ArtworkMotionRecipe> recipe
        = m_controller ? m_controller->activeRecipe() : std::optional<ArtworkMotionRecipe>();
    // The old node belongs to this function: returning null without deleting it would leak it.
    if (!texture || !recipe || width() <= 0 || height() <= 0) {
        delete old;
        return nullptr;
    }
    const bool objects = recipe->effect == ArtworkMotionEffect::objects;
    auto *node = static_cast<MotionNode *>(old);
    // The shader is fixed when the material is made, so a switch to or from objects needs a new
    // node; the other effects share one.
    if (node && static_cast<MotionMaterial *>(node->material())->objects() != objects) {
        delete node;
        node = nullptr;
    }
    if (!node) {
        node = new MotionNode;
        node->setGeometry(new QSGGeometry(QSGGeometry::defaultAttributes_TexturedPoint2D(), 4));
        node->setFlag(QSGNode::OwnsGeometry);
        node->setMaterial(new MotionMaterial(objects));
        node->setFlag(QSGNode::OwnsMaterial);
    }
    // The texture may be part of a larger one, so its own sub-rectangle gives the coordinates.
    QSGGeometry::updateTexturedRectGeometry(node->geometry(), boundingRect(), texture->normalizedTextureSubRect());
    auto *material = static_cast<MotionMaterial *>(node->material());
    material->texture = texture;
    material->block = artworkMotionUniforms(*recipe, size(), m_controller->time());
    // The renderer does not notice changes made in place unless they are marked.
    node->markDirty(QSGNode::DirtyGeometry | QSGNode::DirtyMaterial);
    ++m_updateCount;
    return node;
}

} // namespace velmo
