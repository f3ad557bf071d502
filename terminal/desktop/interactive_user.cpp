#include "desktop/interactive_user.h"

#include "desktop/private/sdl_calls.h"
#include "text/cp932.h"

#include <SDL.h>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

namespace terminal {

namespace {

// How long one wait may block on the desktop before the terminal's time
// moves on; short enough for the clock, long enough not to spin.
constexpr Uint32 kTickMs = 100;

// Only used once make_interactive_user has loaded the library.
const desktop::SdlCalls& sdl() {
    return *desktop::sdl_calls(nullptr);
}

// The terminal's key codes for the desktop's keys that are not text.
std::optional<std::uint16_t> terminal_key(SDL_Keycode key) {
    switch (key) {
    case SDLK_ESCAPE:
        return 0x1B;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return 0x0D;
    case SDLK_SPACE:
        return 0x20;
    case SDLK_TAB:
        return 0x09;
    case SDLK_BACKSPACE:
        return 0x08;
    case SDLK_LEFT:
        return 0x25;
    case SDLK_UP:
        return 0x26;
    case SDLK_RIGHT:
        return 0x27;
    case SDLK_DOWN:
        return 0x28;
    case SDLK_PAGEUP:
        return 0x21;
    case SDLK_PAGEDOWN:
        return 0x22;
    case SDLK_END:
        return 0x23;
    case SDLK_HOME:
        return 0x24;
    default:
        return std::nullopt;
    }
}

class InteractiveUser final : public UserAgent {
public:
    InteractiveUser(Display& display, SDL_Window* window, SDL_Renderer* renderer,
                    SDL_Texture* texture, std::filesystem::path screens)
        : m_display(display), m_window(window), m_renderer(renderer), m_texture(texture),
          m_screens(std::move(screens)),
          m_pixels(static_cast<std::size_t>(kScreenWidth * kScreenHeight), 0),
          m_last_tick(sdl().get_ticks64()) {}

    ~InteractiveUser() override {
        sdl().stop_text_input();
        sdl().destroy_texture(m_texture);
        sdl().destroy_renderer(m_renderer);
        sdl().destroy_window(m_window);
        sdl().quit();
    }
    InteractiveUser(const InteractiveUser&) = delete;
    InteractiveUser& operator=(const InteractiveUser&) = delete;

    Step act(Desk& desk) override {
        present();
        keep_screen(desk);
        for (;;) {
            SDL_Event event;
            if (sdl().wait_event_timeout(&event, static_cast<int>(kTickMs)) == 0) {
                pass_time(desk);
                return Step::Acted;
            }
            switch (handle(event, desk)) {
            case Outcome::Stop:
                return Step::Stop;
            case Outcome::Acted:
                pass_time(desk);
                return Step::Acted;
            case Outcome::Nothing:
                break;
            }
            // A stream of events that do nothing (the mouse moving) must
            // not hold the terminal's time still.
            if (sdl().get_ticks64() - m_last_tick >= kTickMs) {
                pass_time(desk);
                return Step::Acted;
            }
        }
    }

private:
    enum class Outcome { Nothing, Acted, Stop };

    Outcome handle(const SDL_Event& event, Desk& desk) {
        switch (event.type) {
        case SDL_QUIT:
            return close(desk);
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                return close(desk);
            }
            if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                m_shown = false;
                present();
            }
            return Outcome::Nothing;
        case SDL_MOUSEBUTTONDOWN:
            // The renderer's logical size makes these terminal pixels.
            if (event.button.button != SDL_BUTTON_LEFT) {
                return Outcome::Nothing;
            }
            return desk.pen_down(event.button.x, event.button.y) ? Outcome::Acted
                                                                 : Outcome::Nothing;
        case SDL_MOUSEMOTION:
            if ((event.motion.state & SDL_BUTTON_LMASK) == 0) {
                return Outcome::Nothing;
            }
            return desk.pen_drag(event.motion.x, event.motion.y) ? Outcome::Acted
                                                                 : Outcome::Nothing;
        case SDL_MOUSEBUTTONUP:
            if (event.button.button == SDL_BUTTON_LEFT) {
                desk.pen_up();
            }
            return Outcome::Nothing;
        case SDL_MOUSEWHEEL:
            return wheel(event.wheel, desk);
        case SDL_TEXTINPUT: {
            if (!desk.edit_focused()) {
                return Outcome::Nothing;
            }
            // Typed text is UTF-8; the fields take code page 932.
            const std::string typed = utf8_to_cp932_dropping(event.text.text);
            return !typed.empty() && desk.enter_text(typed) ? Outcome::Acted : Outcome::Nothing;
        }
        case SDL_KEYDOWN: {
            const std::optional<std::uint16_t> key = terminal_key(event.key.keysym.sym);
            if (!key) {
                return Outcome::Nothing;
            }
            // In a field a blank is text (it comes as text input) and the
            // back key erases.
            if (desk.edit_focused()) {
                if (*key == 0x20) {
                    return Outcome::Nothing;
                }
                if (*key == 0x08) {
                    return desk.erase_text() ? Outcome::Acted : Outcome::Nothing;
                }
            }
            desk.key(*key);
            return Outcome::Acted;
        }
        default:
            return Outcome::Nothing;
        }
    }

    // The wheel scrolls the help screen as its arrow keys do, and a list
    // under the pointer a row a notch.
    Outcome wheel(const SDL_MouseWheelEvent& turned, Desk& desk) {
        if (turned.y == 0) {
            return Outcome::Nothing;
        }
        if (desk.waiting_on() == WaitKind::Help) {
            desk.key(turned.y > 0 ? 0x26 : 0x28);
            return Outcome::Acted;
        }
        int wx = 0;
        int wy = 0;
        sdl().get_mouse_state(&wx, &wy);
        float x = 0;
        float y = 0;
        sdl().render_window_to_logical(m_renderer, wx, wy, &x, &y);
        const int notches = turned.direction == SDL_MOUSEWHEEL_FLIPPED ? turned.y : -turned.y;
        return desk.wheel(static_cast<int>(x), static_cast<int>(y), notches) ? Outcome::Acted
                                                                             : Outcome::Nothing;
    }

    // The first close is the system closing the tool's window, as when the
    // user leaves it (the tool ends wherever it waits); a second while the
    // tool still waits gives the run up.
    Outcome close(Desk& desk) {
        sdl().flush_event(SDL_QUIT);
        if (m_closing) {
            return Outcome::Stop;
        }
        m_closing = true;
        desk.close_main_window();
        return Outcome::Acted;
    }

    void pass_time(Desk& desk) {
        const Uint64 now = sdl().get_ticks64();
        const Uint64 elapsed = now - m_last_tick;
        m_last_tick = now;
        desk.wait(static_cast<std::uint32_t>(std::min<Uint64>(elapsed, 0xFFFFFFFFU)));
    }

    // A new picture of the screen when it changed since the last one.
    void keep_screen(const Desk& desk) {
        if (m_screens.empty()) {
            return;
        }
        std::vector<std::uint8_t> now(static_cast<std::size_t>(kScreenWidth * kScreenHeight));
        std::size_t i = 0;
        for (int y = 0; y < kScreenHeight; ++y) {
            for (int x = 0; x < kScreenWidth; ++x) {
                now[i++] = m_display.pixel(x, y);
            }
        }
        if (now == m_kept) {
            return;
        }
        m_kept = std::move(now);
        char name[32];
        std::snprintf(name, sizeof name, "screen-%03d.png", ++m_screen_count);
        std::error_code ec;
        std::filesystem::create_directories(m_screens, ec);
        const std::filesystem::path file = m_screens / name;
        std::filesystem::path part = file;
        part += ".part";
        if (desk.save_screen(part)) {
            std::filesystem::rename(part, file, ec);
        }
    }

    void present() {
        bool changed = !m_shown;
        std::size_t i = 0;
        for (int y = 0; y < kScreenHeight; ++y) {
            for (int x = 0; x < kScreenWidth; ++x, ++i) {
                const auto level = static_cast<std::uint32_t>(m_display.pixel(x, y) & 0x0F) * 17U;
                const std::uint32_t argb = 0xFF000000U | (level << 16) | (level << 8) | level;
                changed = changed || m_pixels[i] != argb;
                m_pixels[i] = argb;
            }
        }
        if (!changed) {
            return;
        }
        sdl().update_texture(m_texture, nullptr, m_pixels.data(),
                             kScreenWidth * static_cast<int>(sizeof(std::uint32_t)));
        sdl().set_render_draw_color(m_renderer, 0, 0, 0, 255);
        sdl().render_clear(m_renderer);
        sdl().render_copy(m_renderer, m_texture, nullptr, nullptr);
        sdl().render_present(m_renderer);
        m_shown = true;
    }

    Display& m_display;
    SDL_Window* m_window = nullptr;
    SDL_Renderer* m_renderer = nullptr;
    SDL_Texture* m_texture = nullptr;
    std::filesystem::path m_screens;
    std::vector<std::uint32_t> m_pixels;
    std::vector<std::uint8_t> m_kept;
    int m_screen_count = 0;
    Uint64 m_last_tick = 0;
    bool m_shown = false;
    bool m_closing = false;
};

void tell(std::string* error, const std::string& why) {
    if (error != nullptr) {
        *error = why;
    }
}

} // namespace

std::unique_ptr<UserAgent> make_interactive_user(Display& display, int scale, std::string* error,
                                                 const std::filesystem::path& screens) {
    if (scale < 1 || scale > 8) {
        tell(error, "the window's scale must be 1 to 8, not " + std::to_string(scale));
        return nullptr;
    }
    // Asked for no desktop, SDL's drivers would each complain on their own
    // before failing; only this tells why (and the library is not loaded).
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    if ((x11 == nullptr || *x11 == '\0') && (wayland == nullptr || *wayland == '\0') &&
        (chosen == nullptr || *chosen == '\0')) {
        tell(error, "no desktop to open a window on (neither DISPLAY nor WAYLAND_DISPLAY "
                    "is set)");
        return nullptr;
    }
    if (desktop::sdl_calls(error) == nullptr) {
        return nullptr;
    }
    if ((wayland == nullptr || *wayland == '\0') && (chosen == nullptr || *chosen == '\0')) {
        sdl().set_hint(SDL_HINT_VIDEODRIVER, "x11");
    }
    if (sdl().init_subsystem(SDL_INIT_VIDEO) != 0) {
        const std::string where = x11 != nullptr && *x11 != '\0'
                                      ? std::string(" at DISPLAY=") + x11
                                      : std::string(" (is DISPLAY or WAYLAND_DISPLAY set?)");
        tell(error, "no desktop to open a window on" + where + ": " + sdl().get_error());
        // All of SDL, so that what it opened for the attempt goes too.
        sdl().quit();
        return nullptr;
    }
    // Without a desktop SDL falls back to drivers that show nothing; a
    // window nobody sees would wait for ever. They serve only when asked for.
    const std::string driver = sdl().get_current_video_driver() != nullptr
                                   ? sdl().get_current_video_driver()
                                   : std::string();
    const char* asked = sdl().getenv("SDL_VIDEODRIVER");
    if ((driver == "offscreen" || driver == "dummy") && (asked == nullptr || driver != asked)) {
        sdl().quit();
        tell(error, "no desktop to open a window on (neither DISPLAY nor WAYLAND_DISPLAY "
                    "is set)");
        return nullptr;
    }
    auto fail = [&](const char* what) {
        tell(error, std::string(what) + ": " + sdl().get_error());
        sdl().quit();
        return nullptr;
    };
    SDL_Window* window =
        sdl().create_window("zorvelt", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                            kScreenWidth * scale, kScreenHeight * scale, SDL_WINDOW_RESIZABLE);
    if (window == nullptr) {
        return fail("cannot open the desktop window");
    }
    SDL_Renderer* renderer = sdl().create_renderer(window, -1, 0);
    if (renderer == nullptr) {
        renderer = sdl().create_renderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (renderer == nullptr) {
        sdl().destroy_window(window);
        return fail("cannot draw in the desktop window");
    }
    // Whole terminal pixels, letterboxed when the window is resized; the
    // renderer also turns the mouse's window points into terminal pixels.
    sdl().set_hint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    sdl().render_set_logical_size(renderer, kScreenWidth, kScreenHeight);
    SDL_Texture* texture =
        sdl().create_texture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                             kScreenWidth, kScreenHeight);
    if (texture == nullptr) {
        sdl().destroy_renderer(renderer);
        sdl().destroy_window(window);
        return fail("cannot draw in the desktop window");
    }
    sdl().start_text_input();
    return std::make_unique<InteractiveUser>(display, window, renderer, texture, screens);
}

} // namespace terminal
