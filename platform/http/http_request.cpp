/*
 * Turns the raw parts of a request into values that can be looked up: the target into a path and
 * query items, header lines into a map. Names are lowered both when a header is stored and when it
 * is looked up, which is what makes the lookup ignore case.
 */
#include "platform/http/http_request.h"

namespace velmo {

namespace {

QString decoded(QByteArrayView text)
{
    // Escapes become bytes before the UTF-8 is read, since one character may span several:
    // "%C3%A9" is a single letter.
    return QString::fromUtf8(QByteArray::fromPercentEncoding(text.toByteArray()));
}

} // namespace

std::optional<QByteArray> HttpRequest::header(QByteArrayView name) const
{
    const auto found = headers.constFind(name.toByteArray().toLower());
    if (found == headers.cend())
        return std::nullopt;
    return *found;
}

std::optional<QString> HttpRequest::queryItem(QStringView name) const
{
    for (const auto &[itemName, value] : queryItems) {
        if (itemName == name)
            return value;
    }
    return std::nullopt;
}

void HttpRequest::parseTarget(QByteArrayView target, QString *path, QList<QPair<QString, QString>> *queryItems)
{
    const qsizetype mark = target.indexOf('?');
    *path = decoded(mark < 0 ? target : target.first(mark));
    queryItems->clear();
    if (mark < 0)
        return;
    QByteArrayView query = target.sliced(mark + 1);
    if (const qsizetype fragment = query.indexOf('#'); fragment >= 0)
        query = query.first(fragment);
    // The text is split before it is decoded, so an escaped "%26" or "%3D" stays part of its
    // value.
    for (const QByteArrayView piece : QByteArray(query.toByteArray()).split('&')) {
        if (piece.isEmpty())
            continue;
        const qsizetype equals = piece.indexOf('=');
        if (equals < 0)
            queryItems->append({decoded(piece), QString()});
        else
            queryItems->append({decoded(piece.first(equals)), decoded(piece.sliced(equals + 1))});
    }
}

void HttpRequest::addHeader(QByteArrayView name, QByteArrayView value)
{
    const QByteArray key = name.toByteArray().toLower();
    const auto found = headers.find(key);
    if (found == headers.end())
        headers.insert(key, value.toByteArray());
    else
        *found += ", " + value.toByteArray();
}

} // namespace velmo
