/*
 * Gives QML the state and commands for one station's cover. The inputs are the covers object, key,
 * title and context, in whatever order QML sets them; until the covers are set there is no sheet,
 * hasCover is false and removal does nothing. The picture itself stays in the store, and this
 * model only reports whether one exists under the current key.
 */
#pragma once

#include "velmo/artworkmotion/generated_cover_sheet.h"
#include "velmo/artworkmotion/generated_covers.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace velmo {

// The cover controls of one radio station: the generated-cover button, which
// stores its picture under the station's key, and while a cover is stored, a
// button that removes it. Made by the controls in QML over the engine's
// `GeneratedCovers`.
class StationCoverControlsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(GeneratedCovers *covers READ covers WRITE setCovers NOTIFY coversChanged)
    Q_PROPERTY(QString key READ key WRITE setKey NOTIFY keyChanged)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY coverChanged)
    Q_PROPERTY(QString context READ context WRITE setContext NOTIFY coverChanged)
    // None until the covers are set.
    Q_PROPERTY(GeneratedCoverSheet *sheet READ sheet NOTIFY coversChanged)
    Q_PROPERTY(bool hasCover READ hasCover NOTIFY hasCoverChanged)
    Q_PROPERTY(QString removeLabel READ removeLabel NOTIFY coverChanged)
    // Shows the "Artwork Not Removed" alert.
    Q_PROPERTY(bool removalFailed READ removalFailed NOTIFY removalFailedChanged)
    Q_PROPERTY(QString removalAlertTitle READ removalAlertTitle CONSTANT)
    Q_PROPERTY(QString removalAlertMessage READ removalAlertMessage CONSTANT)

public:
    static inline const QString kRemovalAlertTitle = QStringLiteral("Artwork Not Removed");
    static inline const QString kRemovalAlertMessage
        = QStringLiteral("Your current artwork is unchanged. Please try again.");

    explicit StationCoverControlsModel(QObject *parent = nullptr);
    ~StationCoverControlsModel() override;

    GeneratedCovers *covers() const { return m_covers; }
    // Replaces the sheet, which ends a flow still running in the old one. Null leaves the model
    // without a sheet.
    void setCovers(GeneratedCovers *covers);
    QString key() const { return m_key; }
    void setKey(const QString &key);
    QString title() const { return m_title; }
    void setTitle(const QString &title);
    QString context() const { return m_context; }
    void setContext(const QString &context);
    // Owned by this model and destroyed when other covers are set, so fetch it again after
    // coversChanged instead of keeping the pointer.
    GeneratedCoverSheet *sheet() const { return m_sheet.get(); }
    bool hasCover() const;
    QString removeLabel() const { return QStringLiteral("Remove artwork for ") + m_title; }
    bool removalFailed() const { return m_removalFailed; }
    QString removalAlertTitle() const { return kRemovalAlertTitle; }
    QString removalAlertMessage() const { return kRemovalAlertMessage; }

    Q_INVOKABLE void remove();
    // The only way to lower the flag again: a later removal that succeeds does not clear it.
    Q_INVOKABLE void dismissRemovalAlert();

Q_SIGNALS:
    void coversChanged();
    void keyChanged();
    // Reports a new title or context, and with the title a new removeLabel; a stored or removed
    // picture is reported by hasCoverChanged.
    void coverChanged();
    // May fire with the answer unchanged, for example when another station's cover is saved.
    void hasCoverChanged();
    void removalFailedChanged();

private:
    void setRemovalFailed(bool failed);

    // Not owned; becomes null by itself when the covers are destroyed.
    QPointer<GeneratedCovers> m_covers;
    std::unique_ptr<GeneratedCoverSheet> m_sheet;
    // Kept so that setCovers can drop the link to the old store before connecting to the new one.
    QMetaObject::Connection m_storeConnection;
    QString m_key;
    QString m_title;
    QString m_context;
    bool m_removalFailed = false;
};

} // namespace velmo
