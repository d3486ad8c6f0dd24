#pragma once

#include "platform/result.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace velmo {

// What stands in for the platform's share picker: the shared items (the
// card's image and its line of text) and the two places they can go, the
// clipboard and an image file.
class SharingPicker : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A share makes its picker.")
    Q_PROPERTY(QString text READ text CONSTANT)

public:
    SharingPicker(QImage image, QString text, QObject *parent = nullptr);

    const QImage &image() const { return m_image; }
    const QString &text() const { return m_text; }

    // One clipboard item: the image as PNG (and as an image) and the text.
    void copy() const;
    // Writes the image as PNG to `path`, whole or not at all: a failure says
    // why and leaves any file there as it was.
    Result<void> saveImage(const QString &path) const;

private:
    QImage m_image;
    QString m_text;
};

// The one picker on screen, for the whole application: a new share replaces
// (and releases) the one before.
class SharingPickerSlot : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application makes the sharing picker's slot.")
    Q_PROPERTY(SharingPicker *activeSharingPicker READ activeSharingPicker NOTIFY activeSharingPickerChanged)

public:
    explicit SharingPickerSlot(QObject *parent = nullptr);
    ~SharingPickerSlot() override;

    SharingPicker *activeSharingPicker() const { return m_active.get(); }
    SharingPicker *present(QImage image, QString text);

Q_SIGNALS:
    void activeSharingPickerChanged();

private:
    std::unique_ptr<SharingPicker> m_active;
};

} // namespace velmo
