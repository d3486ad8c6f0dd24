#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace velmo {

class OnlineFeatures;

// The "Online Features" card: the one switch for every online feature. Each
// flip goes to the switch, which stores it and runs the container's callback.
class OnlineFeaturesCardModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The settings window makes its cards.")
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)

public:
    explicit OnlineFeaturesCardModel(OnlineFeatures &online, QObject *parent = nullptr);

    bool enabled() const;
    void setEnabled(bool enabled);

Q_SIGNALS:
    void enabledChanged();

private:
    OnlineFeatures &m_online;
};

} // namespace velmo
