/*
 * Builds a one-line text question on top of QInputDialog and runs it modally, and shows failures
 * in a separate warning box. Both static functions work without a parent window, and asking
 * creates a fresh dialog each time, so no earlier answer carries over.
 */
#include "velmo/app/mix_prompt_dialog.h"

#include "velmo/ai/create_ai_mix_intent.h"

#include <QLineEdit>
#include <QMessageBox>

namespace velmo {

MixPromptDialog::MixPromptDialog(QWidget *parent) : QInputDialog(parent)
{
    setObjectName(QStringLiteral("mixPromptDialog"));
    setWindowTitle(CreateAIMixIntent::kTitle);
    setInputMode(QInputDialog::TextInput);
    setLabelText(CreateAIMixIntent::kPromptQuestion);
    setOkButtonText(QStringLiteral("OK"));
    setCancelButtonText(QStringLiteral("Cancel"));
    // The field exists once the mode is set.
    if (auto *field = findChild<QLineEdit *>()) {
        field->setObjectName(QStringLiteral("mixPromptDialog.prompt"));
        field->setPlaceholderText(CreateAIMixIntent::kPromptTitle);
        field->setAccessibleName(CreateAIMixIntent::kPromptTitle);
    }
    resize(420, sizeHint().height());
}

std::optional<QString> MixPromptDialog::ask()
{
    MixPromptDialog dialog;
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // An accepted but empty field gives an empty string, which callers can tell apart from the
    // missing value of a cancel.
    return dialog.textValue();
}

void MixPromptDialog::tell(const QString &failure)
{
    QMessageBox::warning(nullptr, CreateAIMixIntent::kTitle, failure);
}

} // namespace velmo
