#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace velmo {

class ArtworkMotionPreparation;
class ArtworkMotionStore;

// The sheet in which the user describes how one artwork should move:
// the description, its count against the limit, and the submission that
// replaces a running preparation of the artwork by one with the description.
class ArtworkMotionPromptEditor : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The now-playing window opens the editor.")
    Q_PROPERTY(QString direction READ direction WRITE setDirection NOTIFY directionChanged)
    // "N/400 characters".
    Q_PROPERTY(QString countText READ countText NOTIFY directionChanged)
    Q_PROPERTY(bool overLimit READ overLimit NOTIFY directionChanged)
    Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY directionChanged)

public:
    static constexpr int kMinimumWidth = 440;
    static constexpr int kMinimumHeight = 430;

    // `store` and `preparation` must outlive the editor.
    ArtworkMotionPromptEditor(
        ArtworkMotionStore &store, ArtworkMotionPreparation &preparation, QByteArray data, QObject *parent = nullptr);

    QString direction() const { return m_direction; }
    void setDirection(const QString &direction);
    QString countText() const;
    bool overLimit() const;
    bool canSubmit() const;

    // Each time the sheet shows: the description last asked for in this
    // process, else the one saved with the animation, else none.
    Q_INVOKABLE void load();
    // "Animate": cancels the artwork's preparation and starts one with the
    // description; asks to close when it did.
    Q_INVOKABLE void submit();

Q_SIGNALS:
    void directionChanged();
    void dismissRequested();

private:
    ArtworkMotionStore &m_store;
    ArtworkMotionPreparation &m_preparation;
    QByteArray m_data;
    QString m_key;
    QString m_direction;
};

} // namespace velmo
