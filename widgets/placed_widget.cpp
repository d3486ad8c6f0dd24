/*
 * Keeps one desktop widget on the right entry of its timeline. The constructor shows a
 * placeholder; reloadTimeline fetches the real timeline and hands over to tick, which shows the
 * entry due now and sets the timer that calls tick again. The methods for the view only pass its
 * wishes on as signals.
 */
#include "widgets/placed_widget.h"

#include "widgets/widget_providers.h"

#include <QCursor>

#include <algorithm>

namespace velmo {

namespace {

// Long waits are taken in steps: a timer holds at most about 24 days.
constexpr double kLongestWait = 24 * 60 * 60;

} // namespace

PlacedWidget::PlacedWidget(WidgetKind kind, WidgetFamily family, QObject *parent)
    : QObject(parent), m_kind(kind), m_family(family)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &PlacedWidget::tick);
    const WidgetTimeline placeholder = requestWidgetTimeline(kind, family, WidgetRequest::placeholder, Date::now());
    // This leaves the shown index at -1, so the first real entry replaces the placeholder even at
    // index 0.
    show(placeholder.entries.constFirst());
}

QString PlacedWidget::kindId() const
{
    return widgetConfiguration(m_kind).id;
}

QString PlacedWidget::displayName() const
{
    return widgetConfiguration(m_kind).displayName;
}

void PlacedWidget::reloadTimeline()
{
    m_timeline = requestWidgetTimeline(m_kind, m_family, WidgetRequest::timeline, Date::now());
    // Forgets the shown index, as the new timeline may hold other data at the same position.
    m_shownIndex = -1;
    tick();
}

void PlacedWidget::setFamily(WidgetFamily family)
{
    if (family == m_family)
        return;
    m_family = family;
    Q_EMIT familyChanged();
    reloadTimeline();
}

void PlacedWidget::activate(const QString &link)
{
    if (!link.isEmpty())
        Q_EMIT linkActivated(link);
}

void PlacedWidget::requestMenu()
{
    Q_EMIT menuRequested();
}

void PlacedWidget::finishMove()
{
    Q_EMIT moveFinished();
}

QPoint PlacedWidget::cursorPosition() const
{
    return QCursor::pos();
}

void PlacedWidget::show(const WidgetTimelineEntry &entry)
{
    m_entry = entry;
    // Raised before the signal, so that whoever reads on entryChanged gets the new entry and its
    // new number together.
    ++m_revision;
    Q_EMIT entryChanged();
}

void PlacedWidget::tick()
{
    const Date now = Date::now();
    const std::optional<Date> reload = nextReloadDate(m_timeline);
    // A due rebuild goes first. reloadTimeline calls tick itself, so going on here would arm the
    // timer from stale values.
    if (reload && now >= *reload) {
        reloadTimeline();
        return;
    }
    const int index = widgetEntryIndexAt(m_timeline, now);
    if (index < 0)
        return;
    // A tick may come with nothing new, after a shortened wait for instance; then the entry is not
    // shown again and the revision stays.
    if (index != m_shownIndex) {
        m_shownIndex = index;
        show(m_timeline.entries.at(index));
    }
    // Wakes at the earlier of the rebuild and the next entry's date.
    std::optional<Date> wake = reload;
    if (index + 1 < m_timeline.entries.size()) {
        const Date next = m_timeline.entries.at(index + 1).date;
        wake = wake ? std::min(*wake, next) : next;
    }
    if (!wake) {
        // A timer set for the previous timeline may still be running.
        m_timer.stop();
        return;
    }
    const double seconds = std::clamp(wake->secondsSince(now), 0.0, kLongestWait);
    // The extra millisecond makes up for the cut-off fraction: 1.5007 s becomes 1501 ms, not 1500.
    // At the longest wait the value is 86,400,001, well within an int.
    m_timer.start(int(seconds * 1000) + 1);
}

} // namespace velmo
