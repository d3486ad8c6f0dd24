/*
 * Turns the encoded bytes held by the portrait store into round pictures for QML. A view uses the
 * address that source() builds, and the engine passes the part after the provider's name to
 * requestImage(), which decodes, scales and clips on every call. install() must have run on the
 * engine before such an address resolves.
 */
#include "velmo/artists/artist_portrait_image_provider.h"

#include "velmo/artists/artist_portrait_store.h"

#include <QPainter>
#include <QPainterPath>
#include <QQmlEngine>

#include <algorithm>

namespace velmo {

namespace {
const QString kProviderName = QStringLiteral("portraits");
}

ArtistPortraitImageProvider::ArtistPortraitImageProvider(ArtistPortraitStore &store)
    : QQuickImageProvider(QQuickImageProvider::Image), m_store(&store)
{ }

QUrl ArtistPortraitImageProvider::source(const QString &key)
{
    return QUrl(QStringLiteral("image://") + kProviderName + QLatin1Char('/') + key);
}

QImage ArtistPortraitImageProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    QImage picture;
    if (m_store)
        picture = QImage::fromData(m_store->images().value(id));
    if (picture.isNull()) {
        if (size)
            *size = {};
        return {};
    }
    // The middle square, at the requested side, cut to a circle.
    int side = std::min(picture.width(), picture.height());
    if (requestedSize.isValid() && !requestedSize.isEmpty())
        side = std::max(requestedSize.width(), requestedSize.height());
    // Expanding makes the shorter side equal `side`: a 400 by 200 picture asked for at 100 becomes
    // 200 by 100, and is then drawn from x = -50 to centre it.
    const QImage square = picture.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    QImage round(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels, which would show outside the circle.
    round.fill(Qt::transparent);
    QPainter painter(&round);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath circle;
    circle.addEllipse(QRectF(0, 0, side, side));
    painter.setClipPath(circle);
    painter.drawImage(QPointF((side - square.width()) / 2.0, (side - square.height()) / 2.0), square);
    painter.end();
    if (size)
        *size = round.size();
    return round;
}

void ArtistPortraitImageProvider::install(QQmlEngine &engine, ArtistPortraitStore &store)
{
    // The engine takes ownership of the provider.
    engine.addImageProvider(kProviderName, new ArtistPortraitImageProvider(store));
}

} // namespace velmo
