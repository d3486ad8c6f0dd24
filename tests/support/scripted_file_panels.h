#pragma once

#include "platform/file_panel_presenter.h"

#include <QList>
#include <QStringList>

#include <optional>

namespace velmo::test {

// The open panel answering the test's paths, in turn (none: cancelled), and
// every panel it was asked to show.
class ScriptedFilePanels : public FilePanelPresenter {
public:
    QCoro::Task<std::optional<QStringList>> runOpenPanel(OpenPanel panel) override
    {
        panels.append(panel);
        std::optional<QStringList> answer;
        if (!answers.isEmpty())
            answer = answers.takeFirst();
        co_return answer;
    }

    QList<std::optional<QStringList>> answers;
    QList<OpenPanel> panels;
};

} // namespace velmo::test
