#pragma once

#include "platform/result.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace velmo {

// One file of the widgets' container: a bare name and its bytes.
struct MacWidgetWrite {
    QString name;
    QByteArray data;

    friend bool operator==(const MacWidgetWrite &, const MacWidgetWrite &) = default;
};

// Writes the widgets' files into the app-group container. The container is
// looked up for every file, so one that appears or goes mid-batch is
// followed; a file that cannot be written is skipped, the others still are.
class MacWidgetPersistence {
public:
    using ContainerLookup = std::function<std::optional<QString>()>;
    using FileWriter = std::function<Result<void>(const QString &path, const QByteArray &data)>;

    // By default the container is made when missing and every file is
    // replaced atomically.
    explicit MacWidgetPersistence(ContainerLookup container = {}, FileWriter writer = {});

    // Every artwork file, then every JSON file, so that no record names an
    // image its own batch has not written yet. Returns the names written.
    QSet<QString> write(const QList<MacWidgetWrite> &artwork, const QList<MacWidgetWrite> &json) const;

private:
    ContainerLookup m_container;
    FileWriter m_writer;
};

} // namespace velmo
