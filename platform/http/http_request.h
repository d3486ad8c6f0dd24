#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

#include <optional>

namespace velmo {

// One request as the server hands it to a route: the method, the path and the
// query items as sent, the headers, the body's declared length and the peer.
struct HttpRequest {
    QByteArray method;
    // Escapes decoded.
    QString path;
    // In the order sent, escapes decoded; a "+" stays a "+".
    QList<QPair<QString, QString>> queryItems;
    // Names in lower case; the values of a repeated header joined by ", ".
    QMap<QByteArray, QByteArray> headers;
    // The Content-Length; none for a chunked body or none at all.
    std::optional<qint64> declaredLength;
    // IPv4 peers on the dual-stack socket read as IPv4 addresses.
    QHostAddress peer;

    // The header named `name` in any letter case.
    std::optional<QByteArray> header(QByteArrayView name) const;
    // The first query item of that exact name.
    std::optional<QString> queryItem(QStringView name) const;

    // Path and query items of a raw request target ("/a%20b?x=1&y=a+b").
    static void parseTarget(QByteArrayView target, QString *path, QList<QPair<QString, QString>> *queryItems);
    // Adds one header line's value under its name.
    void addHeader(QByteArrayView name, QByteArrayView value);
};

} // namespace velmo
