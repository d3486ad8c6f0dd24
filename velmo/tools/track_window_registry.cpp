/*
 * Keeps at most one tool window per kind and track. show() looks the pair up through find() and
 * brings that window back, or calls the factory, stores the result and presents it. Entries are
 * guarded pointers, so a controller deleted elsewhere reads as null and counts as not open.
 */
#include "velmo/tools/track_window_registry.h"

#include "velmo/tools/tool_window_controller.h"

namespace velmo {

TrackWindowRegistry &TrackWindowRegistry::shared()
{
    static TrackWindowRegistry registry;
    return registry;
}

ToolWindowController *TrackWindowRegistry::find(Kind kind, const QString &libraryID) const
{
    return m_open.value({int(kind), libraryID});
}

ToolWindowController *TrackWindowRegistry::show(
    Kind kind, const QString &libraryID, Reuse reuse, const std::function<ToolWindowController *()> &make)
{
    if (ToolWindowController *open = find(kind, libraryID)) {
        if (reuse == Reuse::showAgain)
            open->present();
        else
            open->raise();
        return open;
    }
    ToolWindowController *made = make();
    if (made && !made->window()) {
        // Nothing to register: a window that never opened never closes.
        delete made;
        return nullptr;
    }
    if (!made)
        return nullptr;
    const Key key {int(kind), libraryID};
    m_open.insert(key, made);
    // Removes the entry only while it still holds this controller, so a late close cannot drop a
    // successor stored under the same key.
    made->onClose = [this, key, made] {
        if (m_open.value(key) == made)
            m_open.remove(key);
    };
    made->present();
    return made;
}

int TrackWindowRegistry::count(Kind kind) const
{
    int open = 0;
    for (auto it = m_open.cbegin(); it != m_open.cend(); ++it)
        open += it.key().first == int(kind) && it.value() ? 1 : 0;
    return open;
}

} // namespace velmo
