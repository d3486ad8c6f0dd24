/*
 * Passes an image from any thread to its response through a shared slot, whose mutex keeps
 * delivery and destruction from overlapping.
 */
#include "velmo/browse/deferred_image_response.h"

namespace velmo {

DeferredImageResponse::DeferredImageResponse() : m_slot(std::make_shared<Slot>())
{
    m_slot->response = this;
}

DeferredImageResponse::~DeferredImageResponse()
{
    QMutexLocker lock(&m_slot->mutex);
    m_slot->response = nullptr;
}

void DeferredImageResponse::deliver(const std::shared_ptr<Slot> &slot, const QImage &image)
{
    // Held while posting, so the destructor cannot get past its own lock meanwhile; an event still
    // queued when the response dies is discarded by Qt along with its receiver.
    QMutexLocker lock(&slot->mutex);
    if (DeferredImageResponse *alive = slot->response) {
        // Queued: the engine connects to the response after it is returned.
        QMetaObject::invokeMethod(
            alive,
            [alive, image] {
                alive->m_image = image;
                Q_EMIT alive->finished();
            },
            Qt::QueuedConnection);
    }
}

QQuickTextureFactory *DeferredImageResponse::textureFactory() const
{
    return m_image.isNull() ? nullptr : QQuickTextureFactory::textureFactoryForImage(m_image);
}

} // namespace velmo
