#pragma once

#include <QPointer>
#include <QQuickImageProvider>
#include <QUrl>

class QQmlEngine;

namespace velmo {

class ArtistPortraitStore;

// "image://portraits/<key>": the picture the portrait store holds under the
// key, its middle square at the requested size cut to a circle; none, or bytes that do not decode, give an
// empty image, which the views show as their placeholder. Read on the main
// thread (synchronous images), where the store lives.
class ArtistPortraitImageProvider : public QQuickImageProvider {
public:
    explicit ArtistPortraitImageProvider(ArtistPortraitStore &store);

    static QUrl source(const QString &key);
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

    // Adds the provider to `engine`; the store outlives the engine.
    static void install(QQmlEngine &engine, ArtistPortraitStore &store);

private:
    QPointer<ArtistPortraitStore> m_store;
};

} // namespace velmo
