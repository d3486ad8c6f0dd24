/*
 * Reads an upload's path and query items into a TransferUploadRequest, reducing the name to a bare
 * file name and checking the claimed hash and total.
 */
#include "velmo/phonelink/transfer_upload_request.h"

#include "platform/http/http_request.h"
#include "velmo/library/content_hash.h"

#include <QFileInfo>

namespace velmo {

QString TransferUploadRequest::sanitizedFileName(const std::optional<QString> &name)
{
    const QStringList pieces = name.value_or(QStringLiteral("upload")).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Searches from the end: "a/b/.." gives "b", and "../.." gives "upload".
    for (auto piece = pieces.crbegin(); piece != pieces.crend(); ++piece) {
        if (*piece != QLatin1String(".") && *piece != QLatin1String(".."))
            return *piece;
    }
    return QStringLiteral("upload");
}

TransferUploadRequest TransferUploadRequest::read(const HttpRequest &request)
{
    TransferUploadRequest upload;
    upload.isV2 = request.path == kV2Path;
    upload.fileName = sanitizedFileName(request.queryItem(u"name"));
    upload.extension = QFileInfo(upload.fileName).suffix().toLower();
    // The file name set above stands in for an absent track id.
    if (!upload.isV2 && request.queryItem(u"schema") == QLatin1String("1"))
        upload.legacyTrackID = request.queryItem(u"trackID").value_or(upload.fileName);
    upload.batch = request.queryItem(u"batch");
    if (const std::optional<QString> total = request.queryItem(u"total"))
        upload.total = readDecimalInteger(*total);
    if (const std::optional<QString> hash = request.queryItem(u"sha256")) {
        // A malformed hash is marked as such but not copied, so expectedHash stays empty.
        upload.hashClaim = isValidContentHash(*hash) ? HashClaim::present : HashClaim::malformed;
        if (upload.hashClaim == HashClaim::present)
            upload.expectedHash = *hash;
    }
    return upload;
}

std::optional<qint64> readDecimalInteger(QStringView text)
{
    // Checking the digits by hand keeps out the surrounding spaces that toLongLong() would accept,
    // and a second sign as in "+-5".
    const QStringView digits = text.startsWith(u'+') || text.startsWith(u'-') ? text.mid(1) : text;
    if (digits.isEmpty())
        return std::nullopt;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    bool ok = false;
    // The minus stays in the text because the lowest value, -9223372036854775808, would overflow
    // without it. Numbers out of range give nothing.
    const qint64 value = text.startsWith(u'+') ? digits.toLongLong(&ok) : text.toLongLong(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

} // namespace velmo
