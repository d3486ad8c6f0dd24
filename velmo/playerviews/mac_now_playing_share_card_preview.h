#pragma once

#include "velmo/playerviews/mac_now_playing_share_composer.h"

#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace velmo {

// The composer's card at the item's size: the same drawing as the shared
// image, redrawn when the card changes, rounded at its corners.
class MacNowPlayingShareCardPreview : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(MacNowPlayingShareComposer *composer READ composer WRITE setComposer NOTIFY composerChanged)
    // The appearance the accent is drawn in: the sheet's.
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY darkChanged)
    Q_PROPERTY(double cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY cornerRadiusChanged)

public:
    explicit MacNowPlayingShareCardPreview(QQuickItem *parent = nullptr);

    MacNowPlayingShareComposer *composer() const { return m_composer; }
    void setComposer(MacNowPlayingShareComposer *composer);
    bool dark() const { return m_dark; }
    void setDark(bool dark);
    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius);

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void composerChanged();
    void darkChanged();
    void cornerRadiusChanged();

private:
    QPointer<MacNowPlayingShareComposer> m_composer;
    QMetaObject::Connection m_cardChanged;
    bool m_dark = false;
    double m_cornerRadius = 0;
};

} // namespace velmo
