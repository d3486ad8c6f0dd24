#pragma once

#include "velmo/browse/confirmation_presenter.h"

#include <QObject>
#include <QQueue>
#include <QtQml/qqmlregistration.h>

namespace velmo {

// The application's confirmations on screen: the request shown is published
// here, the dialog shows it application-modal and answers through `answer`.
// Requests that come while one shows wait their turn.
class ConfirmationDialogs : public QObject, public ConfirmationPresenter {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application makes its confirmation dialogs.")
    Q_PROPERTY(bool showing READ showing NOTIFY requestChanged)
    Q_PROPERTY(QString message READ message NOTIFY requestChanged)
    Q_PROPERTY(QString informativeText READ informativeText NOTIFY requestChanged)
    Q_PROPERTY(QString confirmTitle READ confirmTitle NOTIFY requestChanged)
    Q_PROPERTY(QString cancelTitle READ cancelTitle NOTIFY requestChanged)

public:
    explicit ConfirmationDialogs(QObject *parent = nullptr);
    // Open requests are answered false.
    ~ConfirmationDialogs() override;

    void present(const ConfirmationRequest &request, Answer answer) override;

    bool showing() const { return !m_pending.isEmpty(); }
    QString message() const { return current().message; }
    QString informativeText() const { return current().informativeText; }
    QString confirmTitle() const { return current().confirmTitle; }
    QString cancelTitle() const { return current().cancelTitle; }

    // The shown request's answer: true for its first button.
    Q_INVOKABLE void answer(bool confirmed);

Q_SIGNALS:
    void requestChanged();

private:
    struct Pending {
        ConfirmationRequest request;
        Answer answer;
    };
    ConfirmationRequest current() const
    {
        return m_pending.isEmpty() ? ConfirmationRequest {} : m_pending.head().request;
    }

    QQueue<Pending> m_pending;
};

} // namespace velmo
