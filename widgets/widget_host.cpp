/*
 * Keeps one window for each placed widget and turns menu choices, gallery clicks and bus signals
 * into changes of that set. start loads the stored placements and hands them to place, which
 * builds a widget with its view and connects the widget's signals back to the host. Adding,
 * removing, moving or resizing a widget ends in savePlacements, which writes the whole list anew
 * from the live windows. The menu opens the gallery, whose QML holds the host and can call
 * placeFromGallery. All views share the one engine, which must outlive the host.
 */
#include "widgets/widget_host.h"

#include "platform/user_defaults.h"
#include "widgets/placed_widget.h"
#include "widgets/widget_providers.h"

#include <QApplication>
#include <QCursor>
#include <QDBusConnection>
#include <QDesktopServices>
#include <QMenu>
#include <QQmlEngine>
#include <QQuickView>
#include <QUrl>

namespace velmo {

namespace {

const QUrl kFrameQml(QStringLiteral("qrc:/qt/qml/Velmo/Widgets/WidgetFrame.qml"));
const QUrl kGalleryQml(QStringLiteral("qrc:/qt/qml/Velmo/Widgets/WidgetGallery.qml"));

} // namespace

// One widget with its window. Members are destroyed in reverse order, so the view and the QML that
// points at the widget go first; keep the view declared last.
struct WidgetHost::Placed {
    std::unique_ptr<PlacedWidget> widget;
    std::unique_ptr<QQuickView> view;
};

WidgetHost::WidgetHost(QQmlEngine &engine, UserDefaults &defaults, QObject *parent)
    : QObject(parent), m_engine(engine), m_placements(defaults)
{ }

// Defined here because destroying m_placed needs the complete Placed. The gallery has no parent
// and is deleted by hand; the pointer is null, and the delete does nothing, if it was never opened
// or is already gone.
WidgetHost::~WidgetHost()
{
    delete m_gallery.data();
}

void WidgetHost::start()
{
    // The empty service name is what leaves the sender open. The signal must carry one string,
    // which reaches the slot as the kind's id.
    QDBusConnection::sessionBus().connect(QString(), QString::fromLatin1(kReloadPath),
        QString::fromLatin1(kReloadInterface), QString::fromLatin1(kReloadSignal), this,
        SLOT(reloadTimelines(QString)));
    // place does not save, so the list is written once after the loop. Stored entries that load
    // skipped are dropped from the settings by that save.
    for (const WidgetPlacement &placement : m_placements.load())
        place(placement);
    // A first start's widgets are kept as any others.
    savePlacements();
}

void WidgetHost::reloadTimelines(const QString &kind)
{
    // Matches the id exactly and reloads a kind in whatever families it is placed; an id that no
    // placed widget has does nothing.
    for (const std::unique_ptr<Placed> &placed : m_placed) {
        if (placed->widget->kindId() == kind)
            placed->widget->reloadTimeline();
    }
}

// Builds the widget and its window and adds them to m_placed. It neither checks the placement nor
// saves: the kind must offer the family, and the caller calls savePlacements.
void WidgetHost::place(const WidgetPlacement &placement)
{
    auto placed = std::make_unique<Placed>();
    placed->widget = std::make_unique<PlacedWidget>(placement.kind, placement.family);
    PlacedWidget *widget = placed->widget.get();
    auto view = std::make_unique<QQuickView>(&m_engine, nullptr);
    view->setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint);
    view->setTitle(widget->displayName());
    view->setColor(Qt::transparent);
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    // Must come before setSource, which creates the root object with these properties. The QML
    // gets a plain pointer, so the widget has to outlive the view.
    view->setInitialProperties({{QStringLiteral("widget"), QVariant::fromValue(widget)}});
    view->setSource(kFrameQml);
    view->resize(widgetFamilySize(placement.family));
    view->setPosition(placement.position);
    QQuickView *window = view.get();
    connect(
        widget, &PlacedWidget::linkActivated, this, [](const QString &link) { QDesktopServices::openUrl(QUrl(link)); });
    // The menu runs its own loop: not inside the press that asked for it.
    connect(
        widget, &PlacedWidget::menuRequested, this, [this, widget] { showMenu(widget); }, Qt::QueuedConnection);
    connect(widget, &PlacedWidget::moveFinished, this, &WidgetHost::savePlacements);
    // The raw window pointer stays usable because the widget and its view share one Placed. The
    // root object follows the new window size through SizeRootObjectToView.
    connect(widget, &PlacedWidget::familyChanged, this, [this, widget, window] {
        window->resize(widgetFamilySize(widget->family()));
        savePlacements();
    });
    placed->view = std::move(view);
    // In the list before it is shown, so a save set off from then on includes this widget.
    m_placed.push_back(std::move(placed));
    window->show();
    // The placeholder shows until the first timeline.
    QMetaObject::invokeMethod(widget, &PlacedWidget::reloadTimeline, Qt::QueuedConnection);
}

void WidgetHost::remove(PlacedWidget *widget)
{
    // Destroys the window and the widget together, so nothing may use the pointer afterwards. The
    // save then writes the list without it.
    std::erase_if(m_placed, [widget](const std::unique_ptr<Placed> &placed) { return placed->widget.get() == widget; });
    savePlacements();
}

void WidgetHost::showMenu(PlacedWidget *widget)
{
    QMenu menu;
    for (WidgetFamily family : widgetConfiguration(widget->kind()).families) {
        QAction *action = menu.addAction(widgetFamilyTitle(family));
        action->setCheckable(true);
        action->setChecked(family == widget->family());
        // Only the family is set here; resizing the window and saving belong to the familyChanged
        // handler connected in place.
        connect(action, &QAction::triggered, widget, [widget, family] { widget->setFamily(family); });
    }
    menu.addSeparator();
    connect(menu.addAction(QStringLiteral("Add Widget…")), &QAction::triggered, this, &WidgetHost::openGallery);
    // Removing destroys the widget: after the menu has closed.
    connect(menu.addAction(QStringLiteral("Remove Widget")), &QAction::triggered, this, [this, widget] {
        // Posts the removal to the event loop, so the widget is not destroyed inside the action's
        // own signal.
        QMetaObject::invokeMethod(
            this, [this, widget] { remove(widget); }, Qt::QueuedConnection);
    });
    menu.addSeparator();
    connect(menu.addAction(QStringLiteral("Quit Widgets")), &QAction::triggered, qApp, &QCoreApplication::quit,
        Qt::QueuedConnection);
    // Blocks in a nested event loop until the menu closes, which keeps the local menu and its
    // actions alive while a choice is handled.
    menu.exec(QCursor::pos());
}

QVariantList WidgetHost::galleryItems() const
{
    QVariantList items;
    // One time for the whole list, so the snapshots all describe the same moment.
    const Date now = Date::now();
    for (const WidgetConfiguration &configuration : widgetConfigurations()) {
        for (WidgetFamily family : configuration.families) {
            // A snapshot request gives exactly one entry, which is why constFirst below needs no
            // check for an empty list. With the present table the loops give 2 + 2 + 3 = 7 items.
            const WidgetTimeline snapshot
                = requestWidgetTimeline(configuration.kind, family, WidgetRequest::snapshot, now);
            const QSize size = widgetFamilySize(family);
            items.append(QVariantMap {
                {QStringLiteral("kind"), configuration.id},
                {QStringLiteral("family"), widgetFamilyId(family)},
                {QStringLiteral("name"), configuration.displayName},
                {QStringLiteral("description"), configuration.description},
                {QStringLiteral("display"), snapshot.entries.constFirst().display},
                {QStringLiteral("width"), size.width()},
                {QStringLiteral("height"), size.height()},
            });
        }
    }
    return items;
}

void WidgetHost::placeFromGallery(const QString &kind, const QString &family)
{
    const std::optional<WidgetKind> placedKind = widgetKindFromId(kind);
    const std::optional<WidgetFamily> placedFamily = widgetFamilyFromId(family);
    // Both ids come as text from QML, so unknown ones and unsupported pairs are turned away before
    // anything changes. "NowPlaying" with "large" returns here and leaves the gallery open.
    if (!placedKind || !placedFamily || !widgetConfiguration(*placedKind).supports(*placedFamily))
        return;
    // Where the gallery was, so the new widget appears under the click.
    const QPoint position = m_gallery ? m_gallery->position() : QPoint(48, 48);
    // The position was read above, before the close. deleteLater is used because this call can
    // come from the gallery's own QML, which must not be destroyed while it is still running.
    if (m_gallery) {
        m_gallery->close();
        m_gallery->deleteLater();
    }
    place({*placedKind, *placedFamily, position});
    savePlacements();
}

void WidgetHost::openGallery()
{
    // A gallery that was closed still exists but is not visible, so it falls through to be deleted
    // and built again. The QPointer turns null when its view is deleted, so it never dangles.
    if (m_gallery && m_gallery->isVisible()) {
        m_gallery->raise();
        m_gallery->requestActivate();
        return;
    }
    // A new gallery shows the snapshots as they are now.
    delete m_gallery.data();
    {
        m_gallery = new QQuickView(&m_engine, nullptr);
        m_gallery->setTitle(QStringLiteral("Add Widget"));
        m_gallery->setResizeMode(QQuickView::SizeRootObjectToView);
        m_gallery->setInitialProperties({{QStringLiteral("host"), QVariant::fromValue(this)}});
        m_gallery->setSource(kGalleryQml);
        m_gallery->resize(820, 720);
    }
    m_gallery->show();
    m_gallery->raise();
    m_gallery->requestActivate();
}

void WidgetHost::savePlacements()
{
    QList<WidgetPlacement> placements;
    // Positions are read from the windows themselves, so a dragged widget is stored where it now
    // stands. List order is placing order, and the next start restores it.
    for (const std::unique_ptr<Placed> &placed : m_placed)
        placements.append({placed->widget->kind(), placed->widget->family(), placed->view->position()});
    m_placements.save(placements);
}

} // namespace velmo
