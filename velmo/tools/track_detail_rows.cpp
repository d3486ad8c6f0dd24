/*
 * Turns a track, its credits and its audio format into label and value rows, and serves such rows
 * to QML as a list model. The row functions keep no state and return a new list in a fixed order,
 * leaving out optional values that are not set. DetailRowsModel takes a list whole through setRows
 * and resets the view only when the rows differ.
 */
#include "velmo/tools/track_detail_rows.h"

#include "velmo/library/album_derivation.h"

#include <cmath>

namespace velmo {

namespace TrackDetailRows {

QString lengthText(qint64 seconds)
{
    // 245 seconds give 4 and 5, so "4:05". Hours are not split off: 3725 seconds give "62:05".
    return QString::asprintf("%lld:%02lld", seconds / 60, seconds % 60);
}

QString sampleRateText(double kilohertz)
{
    // A rate that is not whole keeps one decimal even when that digit is zero: 11.025 gives "11.0
    // kHz".
    const double whole = std::round(kilohertz);
    if (whole != kilohertz)
        return QString::asprintf("%.1f kHz", kilohertz);
    return QString::number(qint64(whole)) + QStringLiteral(" kHz");
}

QList<DetailRow> track(const MacTrack &track)
{
    const VelmoTransferContract::TrackDescriptor &d = track.descriptor;
    const QString &artist = AlbumDerivation::effectiveArtist(track);
    const QString &album = AlbumDerivation::effectiveAlbum(track);
    QList<DetailRow> rows {{QStringLiteral("Artist"), artist}, {QStringLiteral("Album"), album},
        {QStringLiteral("Length"), lengthText(d.durationSeconds)}};
    if (d.trackNumber > 0)
        rows.append({QStringLiteral("Track"), QString::number(d.trackNumber)});
    // A disc number of 1 gets no row either; the row starts with disc 2.
    if (d.discNumber > 1)
        rows.append({QStringLiteral("Disc"), QString::number(d.discNumber)});
    if (d.year > 0)
        rows.append({QStringLiteral("Year"), QString::number(d.year)});
    return rows;
}

QList<DetailRow> credits(const TrackDetails &details)
{
    QList<DetailRow> rows;
    if (details.genre && !details.genre->isEmpty())
        rows.append({QStringLiteral("Genre"), *details.genre});
    if (!details.songwriters.isEmpty())
        rows.append({QStringLiteral("Songwriter"), details.songwriters.join(QStringLiteral(", "))});
    if (!details.producers.isEmpty())
        rows.append({QStringLiteral("Producer"), details.producers.join(QStringLiteral(", "))});
    if (details.releaseDate && !details.releaseDate->isEmpty())
        rows.append({QStringLiteral("Released"), *details.releaseDate});
    return rows;
}

QList<DetailRow> audio(const AudioFormat &format, std::optional<double> tempo)
{
    // Format, sample rate and quality are in the list whatever the file, bit depth and bitrate
    // only when known, so a row's position is not fixed.
    QList<DetailRow> rows {{QStringLiteral("Format"), format.codec}};
    if (format.bitDepth)
        rows.append({QStringLiteral("Bit depth"), QString::number(*format.bitDepth) + QStringLiteral("-bit")});
    rows.append({QStringLiteral("Sample rate"), sampleRateText(format.sampleRateKHz)});
    if (format.bitrateKbps)
        rows.append({QStringLiteral("Bitrate"), QString::number(*format.bitrateKbps) + QStringLiteral(" kbps")});
    rows.append({QStringLiteral("Quality"), format.lossless ? QStringLiteral("Lossless") : QStringLiteral("Lossy")});
    // Infinity and NaN are kept out because converting them to an integer is undefined. A tempo of
    // 127.5 shows as 128.
    if (tempo && std::isfinite(*tempo))
        rows.append({QStringLiteral("BPM"), QString::number(qint64(std::round(*tempo)))});
    return rows;
}

} // namespace TrackDetailRows

int DetailRowsModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent is one of the rows, and a row has no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant DetailRowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const DetailRow &row = m_rows[index.row()];
    if (role == LabelRole)
        return row.label;
    if (role == ValueRole)
        return row.value;
    return {};
}

QHash<int, QByteArray> DetailRowsModel::roleNames() const
{
    // QML delegates bind to these names, so renaming one breaks them without a compile error.
    return {{LabelRole, "label"}, {ValueRole, "value"}};
}

void DetailRowsModel::setRows(QList<DetailRow> rows)
{
    // Refreshes often bring the same rows, and a reset would make the view rebuild its delegates
    // for nothing.
    if (rows == m_rows)
        return;
    // Compared before the move, after which the old size is gone. The signal waits until the reset
    // has ended, so a listener reads the new count.
    const bool countChanges = rows.size() != m_rows.size();
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
    if (countChanges)
        Q_EMIT countChanged();
}

} // namespace velmo
