#pragma once

#include <QInputDialog>
#include <QString>

#include <optional>

namespace velmo {

// Asks for the prompt of "Create AI Mix" when a launch brought none: the
// question, the field "Prompt", OK and Cancel.
class MixPromptDialog : public QInputDialog {
    Q_OBJECT
public:
    explicit MixPromptDialog(QWidget *parent = nullptr);

    // Shows the dialog until it is answered: the text, or none when
    // cancelled.
    static std::optional<QString> ask();
    // Shows why the request asked for could not open.
    static void tell(const QString &failure);
};

} // namespace velmo
