#include "velmo/library/content_hash.h"

#include "platform/sha256.h"

namespace velmo {

namespace {

bool isLowercaseHexDigit(char16_t unit)
{
    return (unit >= u'0' && unit <= u'9') || (unit >= u'a' && unit <= u'f');
}

} // namespace

bool containsNonLowercaseHexDigit(QStringView text)
{
    // Every unit of a scalar outside ASCII (surrogates included) is outside
    // the set, so a test by UTF-16 unit answers as a test by scalar does.
    for (const QChar c : text)
        if (!isLowercaseHexDigit(c.unicode()))
            return true;
    return false;
}

bool isValidContentHash(QStringView text)
{
    return text.size() == kContentHashLength && !containsNonLowercaseHexDigit(text);
}

QString sha256HexOfData(QByteArrayView bytes)
{
    Sha256 hasher;
    hasher.update(bytes.data(), bytes.size());
    return QString::fromLatin1(hasher.finish().toHex());
}

std::optional<QString> sha256HexOfFile(const QString &path, const CancellationToken &cancel)
{
    auto digest = Sha256::hexDigestOfFile(path, cancel);
    if (!digest)
        return std::nullopt;
    return std::move(digest).value();
}

std::optional<QString> sha256HexOfOpenFile(int fd, const CancellationToken &cancel)
{
    auto digest = Sha256::hexDigestOfOpenFile(fd, cancel);
    if (!digest)
        return std::nullopt;
    return std::move(digest).value();
}

} // namespace velmo
