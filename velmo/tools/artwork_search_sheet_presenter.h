#pragma once

#include "velmo/library/mac_album.h"
#include "velmo/tools/artwork_search_sheet_model.h"

#include <QObject>
#include <QPointer>

#include <QQmlComponent>

#include <functional>
#include <memory>
#include <optional>

class QQuickWindow;

namespace velmo {

struct ContextMenuActions;

// Opens the artwork search sheet of an album over the main window, one at a
// time, and closes it with its model: by "Cancel", Escape or a stored cover.
class ArtworkSearchSheetPresenter : public QObject {
    Q_OBJECT
public:
    struct Services {
        ArtworkSearchSheetModel::Services sheet;
        // The window the sheet covers; none: nothing opens.
        std::function<QQuickWindow *()> window;
    };

    explicit ArtworkSearchSheetPresenter(Services services, QObject *parent = nullptr);
    ~ArtworkSearchSheetPresenter() override;

    // "Find Album Artwork…" of the album menu, which the album page runs too.
    void fill(ContextMenuActions &actions);
    // Shows the sheet of `album` in place of any open one and starts its search.
    void present(const MacAlbum &album);
    // The open sheet's model; none while no sheet is open.
    ArtworkSearchSheetModel *model() const { return m_model; }

Q_SIGNALS:
    void sheetChanged();

private:
    void show(const MacAlbum &album);
    void dismiss();

    Services m_services;
    QPointer<ArtworkSearchSheetModel> m_model;
    QPointer<QObject> m_sheet;
    std::unique_ptr<QQmlComponent> m_component;
    // The album whose sheet waits for its file to load.
    std::optional<MacAlbum> m_waiting;
};

} // namespace velmo
