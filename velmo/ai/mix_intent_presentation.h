#pragma once

#include "velmo/ai/mix_intent_request_center.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace velmo {

// The mix request sheet: follows the center's request that the main window
// presents (`present`) and keeps nothing else of its own. It starts the run
// when first shown and at each new attempt, cancels it when the window goes
// to the background or the sheet goes, and closes the request on "Done".
// Lives on the main thread, no longer than the center.
class MixIntentPresentation : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The main window makes the mix request sheet's model.")
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString prompt READ prompt NOTIFY changed)
    Q_PROPERTY(bool showsProgress READ showsProgress NOTIFY changed)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)
    Q_PROPERTY(bool showsRetry READ showsRetry NOTIFY changed)
    Q_PROPERTY(bool isReady READ isReady NOTIFY changed)
    Q_PROPERTY(QString mixTitle READ mixTitle NOTIFY changed)
    Q_PROPERTY(QString mixVibe READ mixVibe NOTIFY changed)
    Q_PROPERTY(QString trackCountText READ trackCountText NOTIFY changed)
    Q_PROPERTY(QString progressText READ progressText CONSTANT)
    Q_PROPERTY(QString cancelTitle READ cancelTitle CONSTANT)
    Q_PROPERTY(QString retryTitle READ retryTitle CONSTANT)
    Q_PROPERTY(QString doneTitle READ doneTitle CONSTANT)

public:
    MixIntentPresentation(
        MixIntentRequestCenter &center, MixIntentRequestCenter::Operation makeMix, QObject *parent = nullptr);

    // The request the sheet is shown for; a new one is a new sheet, not yet
    // shown.
    const std::optional<QUuid> &requestID() const { return m_requestID; }
    void present(std::optional<QUuid> requestID);

    // "Mix creation cancelled" once cancelled, else "Create AI Mix".
    QString title() const;
    // The open request's, as plain text; empty with none.
    QString prompt() const;
    // Waiting or running: the progress and "Cancel".
    bool showsProgress() const;
    // Failed or cancelled (no mix): the failure text, if any, and "Try Again".
    bool showsRetry() const;
    QString errorMessage() const;
    // The mix is there. The main window shows it in the AI mixes screen;
    // a sheet without that screen shows its title, vibe and length.
    bool isReady() const;
    QString mixTitle() const;
    QString mixVibe() const;
    // "N tracks".
    QString trackCountText() const;
    QString progressText() const { return QStringLiteral("Choosing from music you own…"); }
    QString cancelTitle() const { return QStringLiteral("Cancel"); }
    QString retryTitle() const { return QStringLiteral("Try Again"); }
    QString doneTitle() const { return QStringLiteral("Done"); }

    // The sheet came on screen: starts the request's run (once).
    Q_INVOKABLE void appear();
    // The sheet went: stops its request's run when it is still going.
    Q_INVOKABLE void disappear();
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void retry();
    // "Done", and the mixes screen's back action.
    Q_INVOKABLE void done();
    // The window went to the background (hidden or minimised).
    void sceneEnteredBackground();

Q_SIGNALS:
    void changed();

private:
    void startRun();

    QPointer<MixIntentRequestCenter> m_center;
    std::optional<QUuid> m_requestID;
    MixIntentRequestCenter::Operation m_makeMix;
    bool m_shown = false;
};

} // namespace velmo
