#include "velmo/integration/mac_widget_persistence.h"

#include "platform/atomic_file.h"
#include "shared/widget_snapshots.h"

#include <QDir>

namespace velmo {

MacWidgetPersistence::MacWidgetPersistence(ContainerLookup container, FileWriter writer)
    : m_container(container ? std::move(container) : ContainerLookup(makeAppGroupContainer)),
      m_writer(writer ? std::move(writer) : FileWriter(AtomicFile::write))
{ }

QSet<QString> MacWidgetPersistence::write(const QList<MacWidgetWrite> &artwork, const QList<MacWidgetWrite> &json) const
{
    QSet<QString> written;
    for (const QList<MacWidgetWrite> *list : {&artwork, &json}) {
        for (const MacWidgetWrite &file : *list) {
            const std::optional<QString> container = m_container();
            if (!container)
                continue;
            // Errors are dropped: the next change writes again.
            if (m_writer(QDir(*container).filePath(file.name), file.data))
                written.insert(file.name);
        }
    }
    return written;
}

} // namespace velmo
