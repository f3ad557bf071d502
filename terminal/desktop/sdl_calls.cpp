/*
 * Binds the desktop library at run time and hands out one table of its calls. The first
 * sdl_calls() runs load(), which opens the library and has find() fill the table entry by entry;
 * the outcome, good or bad, is kept for the whole process. A non-empty `why` is the one mark of
 * failure, and the table is handed out only while it is empty.
 */
#include "desktop/private/sdl_calls.h"

#include <dlfcn.h>
#include <mutex>

namespace terminal::desktop {

namespace {

// The run-time name of the library the headers belong to (major version 2).
constexpr const char* kLibrary = "libSDL2-2.0.so.0";

// Call is deduced from the table's field, so the cast takes the type of the SDL declaration; the
// name string must match that field, as the compiler cannot check it.
template <typename Call>
bool find(void* library, const char* name, Call& call, std::string& why) {
    call = reinterpret_cast<Call>(dlsym(library, name));
    if (call == nullptr && why.empty()) {
        why = std::string("the desktop library ") + kLibrary + " lacks " + name;
    }
    return call != nullptr;
}

// When `why` is set, the pointers in `calls` may be null or stale and must not be used.
struct Loaded {
    SdlCalls calls;
    std::string why; // empty when every call was found
};

Loaded load() {
    Loaded loaded;
    // RTLD_NOW resolves the library's own symbols here, so a missing one fails the load rather
    // than a later call; RTLD_LOCAL keeps its names out of the lookups of other libraries.
    void* library = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        // Read once and copied into `why` below: dlerror() clears its state, and a second call
        // would give null.
        const char* reason = dlerror();
        loaded.why = std::string("the desktop window needs ") + kLibrary +
                     " (Debian's libsdl2-2.0-0): " + (reason != nullptr ? reason : "not found");
        return loaded;
    }
    SdlCalls& c = loaded.calls;
    std::string& why = loaded.why;
    // The first call missing is the one named; those after it need no look.
    const bool all = find(library, "SDL_InitSubSystem", c.init_subsystem, why) &&
                     find(library, "SDL_QuitSubSystem", c.quit_subsystem, why) &&
                     find(library, "SDL_Quit", c.quit, why) &&
                     find(library, "SDL_GetError", c.get_error, why) &&
                     find(library, "SDL_GetCurrentVideoDriver", c.get_current_video_driver, why) &&
                     find(library, "SDL_getenv", c.getenv, why) &&
                     find(library, "SDL_SetHint", c.set_hint, why) &&
                     find(library, "SDL_GetTicks64", c.get_ticks64, why) &&
                     find(library, "SDL_WaitEventTimeout", c.wait_event_timeout, why) &&
                     find(library, "SDL_FlushEvent", c.flush_event, why) &&
                     find(library, "SDL_GetMouseState", c.get_mouse_state, why) &&
                     find(library, "SDL_RenderWindowToLogical", c.render_window_to_logical, why) &&
                     find(library, "SDL_StartTextInput", c.start_text_input, why) &&
                     find(library, "SDL_StopTextInput", c.stop_text_input, why) &&
                     find(library, "SDL_CreateWindow", c.create_window, why) &&
                     find(library, "SDL_DestroyWindow", c.destroy_window, why) &&
                     find(library, "SDL_CreateRenderer", c.create_renderer, why) &&
                     find(library, "SDL_DestroyRenderer", c.destroy_renderer, why) &&
                     find(library, "SDL_RenderSetLogicalSize", c.render_set_logical_size, why) &&
                     find(library, "SDL_SetRenderDrawColor", c.set_render_draw_color, why) &&
                     find(library, "SDL_RenderClear", c.render_clear, why) &&
                     find(library, "SDL_RenderCopy", c.render_copy, why) &&
                     find(library, "SDL_RenderPresent", c.render_present, why) &&
                     find(library, "SDL_CreateTexture", c.create_texture, why) &&
                     find(library, "SDL_DestroyTexture", c.destroy_texture, why) &&
                     find(library, "SDL_UpdateTexture", c.update_texture, why);
    // Entries found before the missing one may dangle after this; `why` is set by then, so
    // sdl_calls() withholds the table.
    if (!all) {
        dlclose(library);
    }
    return loaded;
}

} // namespace

const SdlCalls* sdl_calls(std::string* error) {
    // Initialised once even when threads race here. A failed load is kept too: later calls get the
    // same reason without another try.
    static const Loaded loaded = load();
    if (!loaded.why.empty()) {
        if (error != nullptr) {
            *error = loaded.why;
        }
        return nullptr;
    }
    // Points into the static, so it stays valid for callers that keep it.
    return &loaded.calls;
}

} // namespace terminal::desktop
