#pragma once
// The drawing contexts the system opened on windows, and what each painted,
// so that releasing one repaints what lies above it.

#include "platform/service_args.h"
#include "system/private/geometry.h"

#include <vector>

namespace terminal::sys {

using platform::WindowHandle;

struct OpenContext {
    platform::ContextHandle handle = 0;
    WindowHandle window = 0;
    Box painted;
};

// Only the open ones, few at a time: the console takes and releases a
// context for every character, so they sit in a flat array that keeps its
// room, the newest last.
struct PaintContexts {
    std::vector<OpenContext> contexts;

    void opened(const OpenContext& context) {
        if (OpenContext* known = open_context(context.handle)) {
            *known = context;
            return;
        }
        contexts.push_back(context);
    }
    OpenContext* open_context(platform::ContextHandle handle) {
        for (auto open = contexts.rbegin(); open != contexts.rend(); ++open) {
            if (open->handle == handle) {
                return &*open;
            }
        }
        return nullptr;
    }
    void closed(const OpenContext* context) {
        contexts.erase(contexts.begin() + (context - contexts.data()));
    }
};

} // namespace terminal::sys
