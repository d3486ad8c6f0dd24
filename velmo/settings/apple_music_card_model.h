#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace velmo {

class MacAppleMusicPlayer;

// The "Apple Music Playback" card over the Apple Music player: whether its
// streams count in the Apple Music history, and the stream variant playing.
// The window holds its "Track in Velmo lytics" setting.
class AppleMusicCardModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The settings window makes its cards.")
    Q_PROPERTY(bool contributesToHistory READ contributesToHistory WRITE setContributesToHistory NOTIFY historyChanged)
    // The history switch keeps its value but is off limits without an
    // account: there is no history to count in.
    Q_PROPERTY(bool historyEnabled READ historyEnabled CONSTANT)
    Q_PROPERTY(QString audioVariantLabel READ audioVariantLabel NOTIFY variantChanged)
    // Drawn in the accent colour; without a variant in the secondary one.
    Q_PROPERTY(bool hasActiveAudioVariant READ hasActiveAudioVariant NOTIFY variantChanged)

public:
    explicit AppleMusicCardModel(MacAppleMusicPlayer &player, QObject *parent = nullptr);

    bool contributesToHistory() const;
    void setContributesToHistory(bool contributes);
    bool historyEnabled() const;
    QString audioVariantLabel() const;
    bool hasActiveAudioVariant() const;

Q_SIGNALS:
    void historyChanged();
    void variantChanged();

private:
    MacAppleMusicPlayer &m_player;
};

} // namespace velmo
