#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace velmo {

// A slider's value held to the pixels of its track: `value` follows
// `source` (kept within `from` … `to`) only in steps of one of `pixels`, so
// a value that moves by less than a pixel draws no new frame. With no
// pixels or an empty range it is `source` as it stands.
class PixelSnappedValue : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(double from READ from WRITE setFrom NOTIFY rangeChanged)
    Q_PROPERTY(double to READ to WRITE setTo NOTIFY rangeChanged)
    // The track's length in device pixels.
    Q_PROPERTY(double pixels READ pixels WRITE setPixels NOTIFY rangeChanged)
    Q_PROPERTY(double value READ value NOTIFY valueChanged)

public:
    explicit PixelSnappedValue(QObject *parent = nullptr);

    static double snapped(double source, double from, double to, double pixels);

    double source() const { return m_source; }
    void setSource(double source);
    double from() const { return m_from; }
    void setFrom(double from);
    double to() const { return m_to; }
    void setTo(double to);
    double pixels() const { return m_pixels; }
    void setPixels(double pixels);
    double value() const { return m_value; }

Q_SIGNALS:
    void sourceChanged();
    void rangeChanged();
    void valueChanged();

private:
    void refresh();

    double m_source = 0;
    double m_from = 0;
    double m_to = 1;
    double m_pixels = 0;
    double m_value = 0;
};

} // namespace velmo
