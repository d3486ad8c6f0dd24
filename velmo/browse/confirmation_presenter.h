#pragma once

#include <QString>

#include <functional>

namespace velmo {

// One question put to the user in a warning dialog: its first button is the
// default, the second cancels. Without a second button it is a notice.
struct ConfirmationRequest {
    QString message;
    QString informativeText;
    QString confirmTitle;
    // Empty: a notice with the first button only.
    QString cancelTitle;

    friend bool operator==(const ConfirmationRequest &, const ConfirmationRequest &) = default;
};

// Shows a request application-modal and answers once it is closed: true for
// the first button only, false for the second or any other way of closing.
class ConfirmationPresenter {
public:
    using Answer = std::function<void(bool confirmed)>;

    virtual ~ConfirmationPresenter() = default;
    virtual void present(const ConfirmationRequest &request, Answer answer) = 0;
};

} // namespace velmo
