/*
 * Derives a fixed identifier from a text; stored identities depend on every constant and step.
 */
#include "velmo/library/identity_digest.h"

#include <array>

namespace velmo {

QUuid identityDigest(const QString &text)
{
    quint64 h = 0xcbf29ce484222325ULL;
    for (const char byte : text.toUtf8()) {
        // The cast keeps bytes from 0x80 up from being sign-extended into the upper bits.
        h ^= quint8(byte);
        h *= 0x100000001b3ULL;
    }
    // The first multiplication of the SplitMix64 finaliser, and nothing more.
    const quint64 x = h ^ 0x9e3779b97f4a7c15ULL;
    const quint64 m = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;

    std::array<char, 16> bytes {};
    // A word 0x0102030405060708 is laid down as 08 07 up to 01.
    for (int i = 0; i < 8; ++i) {
        bytes[i] = char(quint8(h >> (8 * i)));
        bytes[8 + i] = char(quint8(m >> (8 * i)));
    }
    return QUuid::fromRfc4122(QByteArrayView(bytes.data(), bytes.size()));
}

} // namespace velmo
