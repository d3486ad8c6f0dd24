#pragma once

#include "widgets/widget_kind.h"

#include <QList>
#include <QPoint>
#include <QString>

namespace velmo {

class UserDefaults;

struct WidgetPlacement {
    WidgetKind kind;
    WidgetFamily family;
    QPoint position;

    friend bool operator==(const WidgetPlacement &, const WidgetPlacement &) = default;
};

// The placed widgets, kept in the host's own settings. A first start (no
// list stored yet) places Now Playing, Recently Added and From Your Shelf;
// an emptied list stays empty.
class WidgetPlacements {
public:
    // <XDG config home>/app.velmo.widgets/defaults.json
    static QString standardFilePath();
    static QList<WidgetPlacement> firstStart();

    explicit WidgetPlacements(UserDefaults &defaults) : m_defaults(defaults) { }

    // Entries of an unknown kind, or of a family their kind does not offer,
    // are skipped.
    QList<WidgetPlacement> load() const;
    void save(const QList<WidgetPlacement> &placements);

private:
    UserDefaults &m_defaults;
};

} // namespace velmo
