// The interactive user on SDL's dummy desktop: the window shows the
// terminal's screen scaled, the mouse presses what lies under it, typed
// text goes into the focused field, closing the window closes the tool's
// window, and real time passes as the terminal's time.

#include "desktop/interactive_user.h"
#include "platform/sjis.h"
#include "system_test/harness.h"

#include <SDL.h>
#include <cstdlib>
#include <cstring>

namespace {

namespace svc = platform::svc;
namespace msg = platform::msg;
using platform::LParam;
using platform::WindowHandle;

constexpr int kScale = 2;

LParam text(const char* t) {
    return reinterpret_cast<LParam>(t);
}

char g_name[9];

std::int16_t file_name_procedure(WindowHandle d, std::uint16_t m, std::uint16_t wp, LParam lp) {
    if (m == msg::kDialogInit) {
        svc::send_to_item(d, 0xE77, msg::kEditSetBuffer, sizeof g_name, text(g_name));
        svc::send_to_item(d, 0xE77, msg::kEditSetLimit, 8, 0);
        return 1;
    }
    if ((m == msg::kCommand && wp == 1 && (lp >> 16) == 0) || m == msg::kClose) {
        svc::end_dialog(d, m == msg::kClose ? 0 : 1);
        return 1;
    }
    return 0;
}

// The test's one desktop window.
Uint32 window_id() {
    for (Uint32 id = 1; id < 64; ++id) {
        if (SDL_GetWindowFromID(id) != nullptr) {
            return id;
        }
    }
    return 0;
}

// Events as the desktop gives them, in window points.
void push_click(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.windowID = window_id();
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = SDL_PRESSED;
    e.button.x = x * kScale;
    e.button.y = y * kScale;
    SDL_PushEvent(&e);
}

void push_text(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
    SDL_PushEvent(&e);
}

void push_key(SDL_Keycode key) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = key;
    SDL_PushEvent(&e);
}

void push_close() {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = window_id();
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&e);
    e = SDL_Event{};
    e.type = SDL_QUIT; // the desktop follows a closed last window with this
    SDL_PushEvent(&e);
}

// Hands each wait to the interactive user and, after it, compares what
// its window shows with the terminal's screen as it was at the wait.
struct Watched final : terminal::UserAgent {
    terminal::UserAgent* inner = nullptr;
    const terminal::Display* display = nullptr;
    int waits = 0;
    int mismatched_pixels = 0;
    terminal::Step act(terminal::Desk& desk) override {
        std::vector<std::uint8_t> screen;
        for (int y = 0; y < terminal::kScreenHeight; ++y) {
            for (int x = 0; x < terminal::kScreenWidth; ++x) {
                screen.push_back(display->pixel(x, y));
            }
        }
        const terminal::Step step = inner->act(desk);
        ++waits;
        SDL_Window* window = SDL_GetWindowFromID(window_id());
        SDL_Renderer* renderer = window != nullptr ? SDL_GetRenderer(window) : nullptr;
        if (renderer == nullptr) {
            ++mismatched_pixels;
            return step;
        }
        std::vector<std::uint32_t> shown(static_cast<std::size_t>(terminal::kScreenWidth) *
                                         terminal::kScreenHeight * kScale * kScale);
        SDL_Rect all{0, 0, terminal::kScreenWidth * kScale, terminal::kScreenHeight * kScale};
        SDL_RenderSetLogicalSize(renderer, 0, 0);
        SDL_RenderReadPixels(renderer, &all, SDL_PIXELFORMAT_ARGB8888, shown.data(),
                             all.w * static_cast<int>(sizeof(std::uint32_t)));
        SDL_RenderSetLogicalSize(renderer, terminal::kScreenWidth, terminal::kScreenHeight);
        for (int y = 0; y < all.h; ++y) {
            for (int x = 0; x < all.w; ++x) {
                const std::uint32_t level =
                    screen[static_cast<std::size_t>((y / kScale) * terminal::kScreenWidth +
                                                    x / kScale)] *
                    17U;
                const std::uint32_t pixel = shown[static_cast<std::size_t>(y * all.w + x)];
                if ((pixel & 0xFFU) != level) {
                    ++mismatched_pixels;
                }
            }
        }
        return step;
    }
};

class Interactive : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        std::string error;
        agent = terminal::make_interactive_user(t.display, kScale, &error);
        ASSERT_NE(agent, nullptr) << error;
        watched.inner = agent.get();
        watched.display = &t.display;
        t.system->set_user(&watched);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        std::memset(g_name, 0, sizeof g_name);
    }
    void TearDown() override { t.system->set_user(nullptr); }
    test::Terminal t;
    std::unique_ptr<terminal::UserAgent> agent;
    Watched watched;
};

// The file name dialog's client area starts at (90, 45): its file name
// field at (190, 108), OK at (190, 153).
TEST_F(Interactive, ThePenAndTheKeyboardFillAFieldAndPressOk) {
    const WindowHandle w = t.open_main();
    push_click(90 + 10, 45 + 5);   // a label: nothing happens
    push_click(90 + 120, 45 + 70); // the file name field
    push_text("ab\xE5\x85\xA8");   // ab全
    push_key(SDLK_BACKSPACE);      // takes 全 back, both bytes
    push_text("c");
    push_key(SDLK_SPACE); // a blank in a field comes as text, not as a key
    push_click(90 + 150, 45 + 120);
    EXPECT_EQ(svc::modal_dialog(1, platform::sjis(u8"ﾌｧｲﾙ名指定"), w, file_name_procedure, 0), 1);
    EXPECT_STREQ(g_name, "abc");
    EXPECT_FALSE(t.system->abandoned());
    EXPECT_GT(watched.waits, 0);
    EXPECT_EQ(watched.mismatched_pixels, 0);
}

TEST_F(Interactive, KeysGoToTheMessageBoxAsTheTerminalsKeys) {
    const WindowHandle w = t.open_main();
    push_key(SDLK_ESCAPE);
    EXPECT_EQ(svc::message_box(w, "A", platform::box::kStyleYesNo), platform::box::kNo);
    push_key(SDLK_RETURN);
    EXPECT_EQ(svc::message_box(w, "A", platform::box::kStyleYesNo), platform::box::kYes);
}

TEST(InteractiveOpen, RefusesWithoutADesktopOrWithABadScale) {
    terminal::Display display;
    struct Case {
        const char* what;
        const char* driver; // SDL_VIDEODRIVER, null: unset
        int scale;
        const char* said;
    };
    const Case cases[] = {
        {"no desktop", nullptr, 2, "DISPLAY"},
        {"scale 0", "dummy", 0, "scale"},
        {"scale 9", "dummy", 9, "scale"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        if (c.driver != nullptr) {
            ::setenv("SDL_VIDEODRIVER", c.driver, 1);
        } else {
            ::unsetenv("SDL_VIDEODRIVER");
        }
        std::string error;
        EXPECT_EQ(terminal::make_interactive_user(display, c.scale, &error), nullptr);
        EXPECT_NE(error.find(c.said), std::string::npos) << error;
    }
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    EXPECT_NE(terminal::make_interactive_user(display, 1), nullptr);
}

// The tool here stays after a close until its timer ends it.
TEST(InteractiveClose, ClosingTheWindowClosesTheToolsWindowAndASecondCloseGivesUp) {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    for (const int closes : {1, 2}) {
        SCOPED_TRACE(testing::Message() << closes << " closes");
        test::Terminal scene;
        std::string error;
        auto user = terminal::make_interactive_user(scene.display, kScale, &error);
        ASSERT_NE(user, nullptr) << error;
        scene.system->set_user(user.get());
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        int heard = 0;
        test::g_main_handler = [&](WindowHandle w, std::uint16_t m, std::uint16_t wp,
                                   LParam lp) -> std::uint32_t {
            if (m == msg::kClose) {
                ++heard;
                // Long enough in real time that a loaded machine still reads
                // the second close before the window goes.
                svc::start_timer(w, 1, 1000);
                return 0;
            }
            if (m == msg::kTimer) {
                svc::destroy_window(w);
            }
            if (m == msg::kDestroy) {
                svc::post_quit();
            }
            return svc::default_procedure(w, m, wp, lp);
        };
        scene.open_main();
        for (int i = 0; i < closes; ++i) {
            push_close();
        }
        scene.run_loop();
        scene.system->set_user(nullptr);
        test::g_main_handler = nullptr;
        // The quit the desktop sends after a close is not a second close.
        EXPECT_EQ(scene.system->abandoned(), closes == 2);
        EXPECT_GE(heard, 1);
    }
}

TEST_F(Interactive, RealTimePassesAsTheTerminalsTime) {
    int ticks = 0;
    test::g_main_handler = [&](WindowHandle w, std::uint16_t m, std::uint16_t wp,
                               LParam lp) -> std::uint32_t {
        if (m == msg::kTimer && ++ticks == 2) {
            svc::destroy_window(w);
        }
        if (m == msg::kDestroy) {
            svc::post_quit();
        }
        return svc::default_procedure(w, m, wp, lp);
    };
    const WindowHandle w = t.open_main();
    svc::start_timer(w, 1, 50);
    const std::uint32_t start = SDL_GetTicks();
    t.run_loop();
    EXPECT_EQ(ticks, 2);
    EXPECT_GE(t.system->now_ms(), 100U);
    // The terminal's time never runs ahead of the desktop's.
    EXPECT_LE(t.system->now_ms(), SDL_GetTicks() - start + 50U);
}

} // namespace
