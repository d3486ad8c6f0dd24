/*
 * Small helpers for the AI screens: wording for a phase, a length as text, a resource path and a
 * check of picture bytes. They keep no state and can be called in any order.
 */
#include "velmo/aihub/ai_hub_common.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>

namespace velmo {

QString aiPhaseLine(AIService::Phase phase, const QString &idleLine)
{
    switch (phase) {
    case AIService::Phase::preparing:
        return QStringLiteral("Reading your library...");
    case AIService::Phase::curating:
        return QStringLiteral("Finding the right tracks...");
    case AIService::Phase::verifying:
        return QStringLiteral("Checking every selection...");
    case AIService::Phase::sequencing:
        return QStringLiteral("Shaping the running order...");
    case AIService::Phase::idle:
        break;
    }
    return idleLine;
}

QString aiHubLengthText(qint64 seconds)
{
    const qint64 whole = std::max<qint64>(0, seconds);
    // Minutes are not split into hours, and seconds are padded to two digits: 125 gives 2:05 and
    // 3725 gives 62:05. A negative length has become 0:00 above.
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

QString aiHubAssetPath(const QString &artworkName)
{
    return QStringLiteral(":/qt/qml/Velmo/AIHub/assets/%1.png").arg(artworkName);
}

bool readsAsImage(const QByteArray &bytes)
{
    // QBuffer wants a non-const array; copying a QByteArray shares its data, so this costs little.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Asks for the format and the size without decoding the whole picture, so damage further into
    // the data can go unnoticed.
    return reader.canRead() && reader.size().isValid();
}

} // namespace velmo
