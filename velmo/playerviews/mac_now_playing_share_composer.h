#pragma once

#include "velmo/browse/mac_now_playing_share_card_data.h"
#include "velmo/playerviews/mac_now_playing_share_card.h"
#include "velmo/playerviews/sharing_picker.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace velmo {

// The share sheet's model: a card to preview and share, whether it shows
// the playback time (for a track playing only), and the share itself, which
// renders the card at full size in the dark appearance and offers it through
// the application's one sharing picker. The sheet's host makes one per
// presentation and hands it the card data (a MacNowPlayingShareCardData in a
// QVariant; none: the sheet is empty).
class MacNowPlayingShareComposer : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(SharingPickerSlot *pickers READ pickers WRITE setPickers NOTIFY pickersChanged)
    Q_PROPERTY(QVariant data READ dataValue WRITE setDataValue NOTIFY dataChanged)
    Q_PROPERTY(bool hasData READ hasData NOTIFY dataChanged)
    Q_PROPERTY(bool includePlaybackTime READ includePlaybackTime WRITE setIncludePlaybackTime NOTIFY
            includePlaybackTimeChanged)
    Q_PROPERTY(bool showsPlaybackTimeSwitch READ showsPlaybackTimeSwitch NOTIFY dataChanged)
    Q_PROPERTY(QString title READ title NOTIFY dataChanged)
    Q_PROPERTY(QString shareButtonText READ shareButtonText NOTIFY dataChanged)
    Q_PROPERTY(QString previewAccessibleName READ previewAccessibleName NOTIFY dataChanged)
    // The save dialog's proposal: "<title>.png" in the Pictures folder.
    Q_PROPERTY(QUrl proposedImageFile READ proposedImageFile NOTIFY dataChanged)
    // Why the last save failed; empty after a share or a save that worked.
    Q_PROPERTY(QString saveError READ saveError NOTIFY saveErrorChanged)

public:
    explicit MacNowPlayingShareComposer(QObject *parent = nullptr);

    static QList<double> standardEqualizerHeights();
    // The title with path separators replaced, and ".png" ("Share
    // Card.png" for a blank title).
    static QString proposedImageFileName(const QString &title);

    SharingPickerSlot *pickers() const { return m_pickers; }
    void setPickers(SharingPickerSlot *pickers);
    const std::optional<MacNowPlayingShareCardData> &data() const { return m_data; }
    // The first data decides the switch: on for a track playing, off for an
    // album; later data (the same sheet, the player moving on) keep it.
    void setData(std::optional<MacNowPlayingShareCardData> data);
    QVariant dataValue() const;
    void setDataValue(const QVariant &value);
    bool hasData() const { return m_data.has_value(); }
    bool includePlaybackTime() const { return m_includePlaybackTime; }
    void setIncludePlaybackTime(bool include);
    bool showsPlaybackTimeSwitch() const;
    QString title() const;
    QString shareButtonText() const;
    QString previewAccessibleName() const;
    QUrl proposedImageFile() const;
    QString saveError() const { return m_saveError; }

    // The card as the preview and the share draw it; none without data.
    std::optional<MacNowPlayingShareCard> card() const;

    // Renders the card (1080 × 1920, dark) and puts a new picker in the
    // slot; false when there is nothing to share, no slot or no image.
    Q_INVOKABLE bool share();
    // The targets of the picker this composer showed last.
    Q_INVOKABLE void copy();
    Q_INVOKABLE bool saveImage(const QUrl &file);

Q_SIGNALS:
    void pickersChanged();
    void dataChanged();
    void includePlaybackTimeChanged();
    void saveErrorChanged();
    // The card's picture changed: its data or its time line.
    void cardChanged();

private:
    void setSaveError(const QString &error);

    QPointer<SharingPickerSlot> m_pickers;
    std::optional<MacNowPlayingShareCardData> m_data;
    bool m_includePlaybackTime = true;
    bool m_switchDecided = false;
    QPointer<SharingPicker> m_picker;
    QString m_saveError;
};

} // namespace velmo
