#pragma once

#include <QByteArray>
#include <QImage>
#include <QPointer>
#include <QQuickAsyncImageProvider>
#include <QSize>
#include <QString>
#include <QUrl>

class QQmlEngine;

namespace velmo {

class NetworkSession;

// "image://remote/<encoded address>": a picture from the web for a view, so
// that no QML Image is ever given a web address itself. One request through
// the network session (http and https only, the artwork size limit, no
// second attempt), sent whatever the online switch says, since only a view
// the user opened asks; the bytes are decoded off the main thread at the
// size asked. A failure gives no image: the view shows its placeholder.
class RemoteImageProvider : public QQuickAsyncImageProvider {
public:
    // The session must outlive the engine, or at least every request.
    explicit RemoteImageProvider(NetworkSession &session);

    // The image source of an address; empty for one the session never sends to.
    static QString source(const QUrl &address);
    // The address of a source's id (what follows "image://remote/").
    static QUrl address(const QString &id);
    // The image scaled down to cover `size` (a side of 0 or less: free),
    // never up; a null image for bytes that do not decode.
    static QImage decoded(const QByteArray &bytes, QSize size);

    QQuickImageResponse *requestImageResponse(const QString &id, const QSize &requestedSize) override;

    // Adds the provider to `engine` in place of any earlier one.
    static void install(QQmlEngine &engine, NetworkSession &session);

private:
    QPointer<NetworkSession> m_session;
};

} // namespace velmo
