#pragma once

#include "velmo/browse/artwork_keys.h"

#include <QObject>
#include <QRectF>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

namespace velmo {

class MacArtistCropAnalyzer;

// The wide artist backdrop's view-model: the photo's key and header size,
// and its subject once the analyser has found it. A result for a photo no
// longer shown is dropped.
class MacSmartArtistBackdrop : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by C++")
    Q_PROPERTY(QString artworkKey READ artworkKey NOTIFY photoChanged)
    Q_PROPERTY(QSizeF imageSize READ imageSize NOTIFY photoChanged)
    // Empty while there is none.
    Q_PROPERTY(QRectF subjectRect READ subjectRect NOTIFY subjectRectChanged)
public:
    MacSmartArtistBackdrop(MacArtworkImageCache &cache, MacArtistCropAnalyzer &analyzer, QObject *parent = nullptr);

    void setPhoto(const QByteArray &photo);

    QString artworkKey() const { return m_artworkKey; }
    QSizeF imageSize() const { return m_imageSize; }
    QRectF subjectRect() const { return m_subjectRect; }

Q_SIGNALS:
    void photoChanged();
    void subjectRectChanged();

private:
    QCoro::Task<> analyze(QByteArray photo, quint64 generation);
    void setSubjectRect(const QRectF &rect);

    ArtworkKeys m_keys;
    MacArtistCropAnalyzer &m_analyzer;
    QString m_artworkKey;
    QSizeF m_imageSize;
    QRectF m_subjectRect;
    quint64 m_generation = 0;
};

} // namespace velmo
