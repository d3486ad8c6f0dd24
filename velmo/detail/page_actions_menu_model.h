#pragma once

#include "velmo/browse/context_menu_model.h"

#include <QtQml/qqmlregistration.h>

namespace velmo {

// A detail page's more-actions menu; its entries come from the page.
class PageActionsMenuModel : public ContextMenuModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A detail page makes its menu.")

public:
    using ContextMenuModel::ContextMenuModel;
    void show(QList<ContextMenuEntry> entries) { setEntries(tidied(std::move(entries))); }
};

} // namespace velmo
