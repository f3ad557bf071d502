#pragma once
// The desktop library's calls that the desktop window makes, looked up when
// a window is first asked for: a run without a window never loads the
// library and the dozens it pulls in (the display servers', the sound
// server's), which would otherwise be mapped and bound at every start.

#include <SDL.h>
#include <string>

namespace terminal::desktop {

struct SdlCalls {
    decltype(&SDL_InitSubSystem) init_subsystem = nullptr;
    decltype(&SDL_QuitSubSystem) quit_subsystem = nullptr;
    decltype(&SDL_Quit) quit = nullptr;
    decltype(&SDL_GetError) get_error = nullptr;
    decltype(&SDL_GetCurrentVideoDriver) get_current_video_driver = nullptr;
    decltype(&SDL_getenv) getenv = nullptr;
    decltype(&SDL_SetHint) set_hint = nullptr;
    decltype(&SDL_GetTicks64) get_ticks64 = nullptr;
    decltype(&SDL_WaitEventTimeout) wait_event_timeout = nullptr;
    decltype(&SDL_FlushEvent) flush_event = nullptr;
    decltype(&SDL_GetMouseState) get_mouse_state = nullptr;
    decltype(&SDL_RenderWindowToLogical) render_window_to_logical = nullptr;
    decltype(&SDL_StartTextInput) start_text_input = nullptr;
    decltype(&SDL_StopTextInput) stop_text_input = nullptr;
    decltype(&SDL_CreateWindow) create_window = nullptr;
    decltype(&SDL_DestroyWindow) destroy_window = nullptr;
    decltype(&SDL_CreateRenderer) create_renderer = nullptr;
    decltype(&SDL_DestroyRenderer) destroy_renderer = nullptr;
    decltype(&SDL_RenderSetLogicalSize) render_set_logical_size = nullptr;
    decltype(&SDL_SetRenderDrawColor) set_render_draw_color = nullptr;
    decltype(&SDL_RenderClear) render_clear = nullptr;
    decltype(&SDL_RenderCopy) render_copy = nullptr;
    decltype(&SDL_RenderPresent) render_present = nullptr;
    decltype(&SDL_CreateTexture) create_texture = nullptr;
    decltype(&SDL_DestroyTexture) destroy_texture = nullptr;
    decltype(&SDL_UpdateTexture) update_texture = nullptr;
};

// Loads the library once; null, with `error` telling why, when it or one of
// the calls is missing. The library stays loaded for the rest of the run.
const SdlCalls* sdl_calls(std::string* error);

} // namespace terminal::desktop
