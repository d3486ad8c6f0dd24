#pragma once

#include "platform/file_panel_presenter.h"

#include <QString>

namespace velmo {

// An open panel for one image file of any type the decoder reads.
OpenPanel imageFilePanel(const QString &title);

} // namespace velmo
