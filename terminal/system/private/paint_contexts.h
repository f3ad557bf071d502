#pragma once
// The drawing contexts the system opened on windows, and what each painted,
// so that releasing one repaints what lies above it.

#include "platform/service_args.h"
#include "system/private/geometry.h"

#include <map>

namespace terminal::sys {

using platform::WindowHandle;

struct OpenContext {
    WindowHandle window = 0;
    Box painted;
};

struct PaintContexts {
    std::map<platform::ContextHandle, OpenContext> contexts;
};

} // namespace terminal::sys
