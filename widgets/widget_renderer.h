#pragma once

#include "widgets/widget_kind.h"
#include "widgets/widget_timeline.h"

#include <QImage>

class QQmlEngine;

namespace velmo {

// One widget drawn as its window shows it, at its family's size; a null
// image when the view could not be made or drew no frame.
QImage renderWidget(QQmlEngine &engine, WidgetKind kind, WidgetFamily family, const WidgetTimelineEntry &entry);

} // namespace velmo
