#pragma once

#include "widgets/widget_placements.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>

#include <memory>
#include <vector>

class QQmlEngine;
class QQuickView;

namespace velmo {

class PlacedWidget;
class UserDefaults;

// The desktop's widgets: one frameless window per placed widget, below the
// others and off the task bar, the context menu, the gallery that places
// new ones, and the reloads the application signals on the session bus.
class WidgetHost : public QObject {
    Q_OBJECT
public:
    // The bus signal a reload arrives as (from any sender).
    static constexpr char kReloadPath[] = "/app/velmo/mac";
    static constexpr char kReloadInterface[] = "app.velmo.mac.Widgets";
    static constexpr char kReloadSignal[] = "ReloadTimelines";

    WidgetHost(QQmlEngine &engine, UserDefaults &defaults, QObject *parent = nullptr);
    ~WidgetHost() override;

    // Places the stored widgets and listens for reloads.
    void start();

    // The gallery: every kind and family with its snapshot.
    Q_INVOKABLE QVariantList galleryItems() const;
    Q_INVOKABLE void placeFromGallery(const QString &kind, const QString &family);

public Q_SLOTS:
    // Every placed widget of `kind` ("NowPlaying") builds its timeline anew.
    void reloadTimelines(const QString &kind);

private:
    struct Placed;

    void place(const WidgetPlacement &placement);
    void remove(PlacedWidget *widget);
    void showMenu(PlacedWidget *widget);
    void openGallery();
    void savePlacements();

    QQmlEngine &m_engine;
    WidgetPlacements m_placements;
    std::vector<std::unique_ptr<Placed>> m_placed;
    QPointer<QQuickView> m_gallery;
};

} // namespace velmo
