/*
 * Packs a web address into an image source as unpadded base64url, so its slashes and query cannot
 * split the path.
 */
#include "platform/remote_image_source.h"

#include "platform/network_session.h"

namespace velmo {

QString remoteImageSource(const QUrl &address)
{
    if (!isWebAddress(address))
        return {};
    return QStringLiteral("image://remote/")
        + QString::fromLatin1(
            address.toEncoded().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

} // namespace velmo
