#pragma once

#include "platform/cancellation.h"

#include <QImage>
#include <QMutex>
#include <QQuickImageResponse>

#include <memory>

namespace velmo {

// An image response answered later, from any thread: the image is handed to
// the response's own thread, and dropped when the response has gone by then.
class DeferredImageResponse : public QQuickImageResponse {
public:
    // Where the answer goes: cleared when the response goes, so that a late
    // answer never reaches a deleted response.
    struct Slot {
        QMutex mutex;
        DeferredImageResponse *response = nullptr;
        // Cancelled when the view no longer wants the image.
        CancellationSource cancel;
    };

    DeferredImageResponse();
    ~DeferredImageResponse() override;

    std::shared_ptr<Slot> slot() const { return m_slot; }
    // From any thread; a null image answers that there is none.
    static void deliver(const std::shared_ptr<Slot> &slot, const QImage &image);

    QQuickTextureFactory *textureFactory() const override;
    void cancel() override { m_slot->cancel.cancel(); }

protected:
    const QImage &image() const { return m_image; }

private:
    std::shared_ptr<Slot> m_slot;
    QImage m_image;
};

} // namespace velmo
