#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

namespace velmo {

// One answer: HTTP/1.1, the status with its standard reason phrase, the
// headers given and the body.
struct HttpResponse {
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // A status with no headers of its own and an empty body.
    static HttpResponse empty(int status) { return {status, {}, {}}; }
};

} // namespace velmo
