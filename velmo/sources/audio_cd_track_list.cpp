/*
 * Presents a disc's file names as a flat, read-only list model whose labels are built on request
 * from the row and the stored name.
 */
#include "velmo/sources/audio_cd_track_list.h"

#include <QFileInfo>

namespace velmo {

void AudioCDTrackList::setTracks(const QStringList &fileNames)
{
    // An unchanged list causes no reset, so attached views keep their state.
    if (fileNames == m_fileNames)
        return;
    beginResetModel();
    m_fileNames = fileNames;
    endResetModel();
}

int AudioCDTrackList::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_fileNames.size());
}

QVariant AudioCDTrackList::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int position = index.row() + 1;
    switch (role) {
    case PositionRole:
        return position;
    case LabelRole:
    case Qt::DisplayRole:
        return label(position, m_fileNames[index.row()]);
    default:
        return {};
    }
}

QHash<int, QByteArray> AudioCDTrackList::roleNames() const
{
    return {{PositionRole, "position"}, {LabelRole, "label"}};
}

QString AudioCDTrackList::label(qsizetype position, const QString &fileName)
{
    // Only the last extension goes: position 1 with "2 Audio Track.aiff" gives "1. 2 Audio Track".
    return QStringLiteral("%1. %2").arg(position).arg(QFileInfo(fileName).completeBaseName());
}

} // namespace velmo
