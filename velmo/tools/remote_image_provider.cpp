/*
 * Answers a QML image request by turning its id back into a web address, sending one request on
 * the session's own thread and decoding the body in the background. requestImageResponse hands the
 * engine a response object at once and leaves the rest to fetch. From then on the two share the
 * response's slot, and a null image delivered there stands for failure.
 */
#include "velmo/tools/remote_image_provider.h"

#include "platform/async.h"
#include "platform/cancellation.h"
#include "platform/network_session.h"
#include "platform/remote_image_source.h"
#include "velmo/browse/deferred_image_response.h"
#include "velmo/library/artwork_acceptance.h"

#include <QBuffer>
#include <QImageReader>
#include <QQmlEngine>

#include <algorithm>
#include <cmath>
#include <memory>

namespace velmo {

namespace {

constexpr char kProvider[] = "remote";

class RemoteImageResponse : public DeferredImageResponse {
public:
    // The engine takes a non-empty text as a failure, so a null image puts the QML Image into its
    // error state instead of leaving it ready but blank.
    QString errorString() const override
    {
        return image().isNull() ? QStringLiteral("The image could not be loaded.") : QString();
    }
};

// On the main thread, the session's.
QCoro::Task<> fetch(NetworkSession &session, QUrl url, QSize size, std::shared_ptr<DeferredImageResponse::Slot> slot)
{
    // The address, size and slot were passed by value because this coroutine runs on after its
    // caller has returned. The session is a plain reference and has to stay alive while the
    // request is under way.
    NetworkRequest request;
    request.url = url;
    request.bodyLimit = ArtworkAcceptance::kMaxBytes;
    request.call = NetworkCall {RequestOrigin::userStarted, slot->cancel.token()};
    QCoro::Task<NetworkResponse> sending = session.send(request);
    const NetworkResponse response = co_await sending;
    // The type test also stops a page served with a success status: a "text/html" body ends here
    // and is not decoded.
    if (!response.isSuccess() || response.body.isEmpty() || !response.mimeType().startsWith("image/")) {
        DeferredImageResponse::deliver(slot, QImage());
        co_return;
    }
    const QByteArray bytes = response.body;
    QCoro::Task<QImage> decoding = runInBackground([bytes, size] { return RemoteImageProvider::decoded(bytes, size); });
    const QImage image = co_await decoding;
    DeferredImageResponse::deliver(slot, image);
}

} // namespace

RemoteImageProvider::RemoteImageProvider(NetworkSession &session) : m_session(&session)
{ }

QString RemoteImageProvider::source(const QUrl &address)
{
    return remoteImageSource(address);
}

QUrl RemoteImageProvider::address(const QString &id)
{
    // Decoding is strict: a character outside the alphabet makes the result false instead of being
    // skipped, so a damaged id gives an empty address rather than a wrong one.
    const QByteArray::FromBase64Result text = QByteArray::fromBase64Encoding(
        id.toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!text)
        return {};
    return QUrl::fromEncoded(*text, QUrl::StrictMode);
}

QImage RemoteImageProvider::decoded(const QByteArray &bytes, QSize size)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    // Normally read from the header without decoding the pixels. A format that cannot tell its
    // size gives an empty one, and the picture is then read unscaled.
    const QSize natural = reader.size();
    if (!natural.isEmpty() && (size.width() > 0 || size.height() > 0)) {
        const double across = double(size.width()) / natural.width();
        const double down = double(size.height()) / natural.height();
        // The larger factor wins, so that both sides are covered. For 4000 x 3000 shown at 200 x
        // 200, across is 0.05 and down about 0.067, giving 267 x 200; the smaller factor would
        // give 200 x 150 and leave a gap. With a size of 200 x 0 only the width counts, giving 200
        // x 150.
        const double factor = size.width() > 0 && size.height() > 0 ? std::max(across, down)
            : size.width() > 0                                      ? across
                                                                    : down;
        // Decoded at the size shown: a large picture never lands whole.
        if (factor < 1)
            reader.setScaledSize(QSize(std::max(1, int(std::lround(natural.width() * factor))),
                std::max(1, int(std::lround(natural.height() * factor)))));
    }
    return reader.read();
}

QQuickImageResponse *RemoteImageProvider::requestImageResponse(const QString &id, const QSize &requestedSize)
{
    auto *response = new RemoteImageResponse;
    const QUrl url = address(id);
    QPointer<NetworkSession> session = m_session;
    // A refused address still gets a response object, already answered with a null image, because
    // the engine waits for the response it is given.
    if (!session || !isWebAddress(url)) {
        DeferredImageResponse::deliver(response->slot(), QImage());
        return response;
    }
    // Asked on the engine's loader thread; the session lives on the main one.
    QMetaObject::invokeMethod(
        session.data(),
        [session, url, size = requestedSize, slot = response->slot()] {
            if (!session) {
                DeferredImageResponse::deliver(slot, QImage());
                return;
            }
            // Runs on by itself, answering through the slot.
            QCoro::Task<> task = fetch(*session, url, size, slot);
            Q_UNUSED(task);
        },
        Qt::QueuedConnection);
    return response;
}

void RemoteImageProvider::install(QQmlEngine &engine, NetworkSession &session)
{
    engine.removeImageProvider(QLatin1String(kProvider));
    // The engine takes ownership of the provider and deletes it.
    engine.addImageProvider(QLatin1String(kProvider), new RemoteImageProvider(session));
}

} // namespace velmo
