#pragma once

#include "velmo/library/audio_format.h"
#include "velmo/library/mac_track.h"
#include "velmo/library/track_details.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace velmo {

// One line of a details section: a label and its value.
struct DetailRow {
    QString label;
    QString value;

    friend bool operator==(const DetailRow &, const DetailRow &) = default;
};

namespace TrackDetailRows {

// "%d:%02d" of whole minutes and the seconds left.
QString lengthText(qint64 seconds);
// "44.1 kHz" when the rate is not whole, else "48 kHz".
QString sampleRateText(double kilohertz);
// Artist, album and length always; track, disc and year when set.
QList<DetailRow> track(const MacTrack &track);
// Only what the credits hold; may be empty.
QList<DetailRow> credits(const TrackDetails &details);
// BPM only with a tempo, rounded half away from zero.
QList<DetailRow> audio(const AudioFormat &format, std::optional<double> tempo);

} // namespace TrackDetailRows

// The rows of one section; replaced whole when the section changes.
class DetailRowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The details companion makes its rows.")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
public:
    enum Role { LabelRole = Qt::UserRole + 1, ValueRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<DetailRow> &rows() const { return m_rows; }
    // Nothing happens when the rows are the same.
    void setRows(QList<DetailRow> rows);

Q_SIGNALS:
    void countChanged();

private:
    QList<DetailRow> m_rows;
};

} // namespace velmo
