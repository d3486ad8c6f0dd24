#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

namespace velmo {

// A Qt file dialog filter, "Name (*.a *.A)": both letter cases, since the
// desktop portal's filters match case-sensitively.
inline QString panelNameFilter(const QString &name, const QStringList &extensions)
{
    QStringList patterns;
    for (const QString &extension : extensions)
        patterns << QStringLiteral("*.") + extension << QStringLiteral("*.") + extension.toUpper();
    return QStringLiteral("%1 (%2)").arg(name, patterns.join(QLatin1Char(' ')));
}

// An open panel as the main window asks for it. A panel that takes files and
// folders is shown as a chooser with a button for each (Qt's dialogs pick one
// kind at a time), each opening its dialog with `prompt` as the accept text.
struct OpenPanel {
    QString title;
    QString prompt;
    QString message;
    bool canChooseFiles = true;
    bool canChooseDirectories = false;
    bool allowsMultipleSelection = true;
    QString chooseFilesTitle;
    QString chooseFolderTitle;
    // Qt file dialog filters: "Name (*.a *.A)". Both letter cases are listed,
    // since the desktop portal's filters match case-sensitively.
    QStringList nameFilters;
    // The folder it opens in; empty: the Music folder.
    QString startFolder;

    friend bool operator==(const OpenPanel &, const OpenPanel &) = default;
};

struct SavePanel {
    QString title;
    QString prompt;
    QString proposedFileName;
    QStringList nameFilters;

    friend bool operator==(const SavePanel &, const SavePanel &) = default;
};

// Runs the main window's modal file panels and answers what the user chose:
// absolute paths in the panel's order, or nothing when cancelled. Until the
// window's panels exist every panel is cancelled at once.
class FilePanelPresenter {
public:
    virtual ~FilePanelPresenter() = default;

    virtual QCoro::Task<std::optional<QStringList>> runOpenPanel(OpenPanel panel)
    {
        Q_UNUSED(panel);
        co_return std::nullopt;
    }
    virtual QCoro::Task<std::optional<QString>> runSavePanel(SavePanel panel)
    {
        Q_UNUSED(panel);
        co_return std::nullopt;
    }
};

} // namespace velmo
