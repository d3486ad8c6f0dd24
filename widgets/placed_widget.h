#pragma once

#include "widgets/widget_kind.h"
#include "widgets/widget_timeline.h"

#include <QObject>
#include <QPoint>
#include <QTimer>
#include <QVariantMap>

namespace velmo {

// One widget on the desktop: its kind and family, the timeline it shows and
// the entry of the moment. It shows the placeholder until its first
// timeline; each entry from its date; an `atEnd` timeline is built again
// at nextReloadDate, a `never` one only on reloadTimeline().
class PlacedWidget : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString kind READ kindId CONSTANT)
    Q_PROPERTY(QString family READ familyId NOTIFY familyChanged)
    Q_PROPERTY(QString displayName READ displayName CONSTANT)
    Q_PROPERTY(QVariantMap display READ display NOTIFY entryChanged)
    Q_PROPERTY(int revision READ revision NOTIFY entryChanged)
public:
    PlacedWidget(WidgetKind kind, WidgetFamily family, QObject *parent = nullptr);

    WidgetKind kind() const { return m_kind; }
    WidgetFamily family() const { return m_family; }
    QString kindId() const;
    QString familyId() const { return widgetFamilyId(m_family); }
    QString displayName() const;
    QVariantMap display() const { return m_entry.display; }
    QString link() const { return m_entry.link; }
    // Counts the entries shown, so covers redraw even under the same name.
    int revision() const { return m_revision; }
    const WidgetTimeline &timeline() const { return m_timeline; }

    // Asks the provider for a new timeline now.
    void reloadTimeline();
    // Draws the same data in another family (a new timeline).
    void setFamily(WidgetFamily family);

    // From the view: a click on `link`, the context menu, the end of a drag.
    Q_INVOKABLE void activate(const QString &link);
    Q_INVOKABLE void requestMenu();
    Q_INVOKABLE void finishMove();
    // Where the pointer is on the screen, for dragging.
    Q_INVOKABLE QPoint cursorPosition() const;

Q_SIGNALS:
    void familyChanged();
    void entryChanged();
    void linkActivated(const QString &link);
    void menuRequested();
    void moveFinished();

private:
    void show(const WidgetTimelineEntry &entry);
    // Shows the entry of the moment, rebuilds when due, and waits for the next
    // change.
    void tick();

    WidgetKind m_kind;
    WidgetFamily m_family;
    WidgetTimeline m_timeline;
    WidgetTimelineEntry m_entry;
    int m_shownIndex = -1;
    int m_revision = 0;
    QTimer m_timer;
};

} // namespace velmo
