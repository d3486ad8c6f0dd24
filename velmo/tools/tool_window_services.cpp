/*
 * Holds the one process-wide pointer to the tool windows' services, without owning what it points
 * to.
 */
#include "velmo/tools/tool_window_services.h"

namespace velmo {

namespace {

ToolWindowServices *installed = nullptr;

} // namespace

ToolWindowServices *ToolWindowServices::shared()
{
    return installed;
}

void ToolWindowServices::install(ToolWindowServices *services)
{
    installed = services;
}

} // namespace velmo
