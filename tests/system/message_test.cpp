// The message queue and the window tree: what a tool's window procedure
// receives, in which order, sent or dispatched; paint messages made when
// the queue is empty; the system closing the window; timers on virtual time.

#include "harness.h"

#include <utility>

namespace {

using platform::msg::kClose;
using platform::msg::kCreate;
using platform::msg::kDestroy;
using platform::msg::kPaint;
using platform::msg::kTimer;
namespace svc = platform::svc;

constexpr std::uint16_t kStartUp = 0x52C;

std::vector<std::pair<std::uint16_t, bool>> received(const terminal::MessageRecorder& r,
                                                     platform::WindowHandle w) {
    std::vector<std::pair<std::uint16_t, bool>> out;
    for (const terminal::DeliveredMessage& d : r.log()) {
        if (d.window == w) {
            out.emplace_back(d.message, d.sent);
        }
    }
    return out;
}

bool close_the_window(terminal::Desk& desk) {
    desk.close_main_window();
    return true;
}

TEST(MessageQueue, AWindowLivesFromCreateToQuitAsAnApplicationRunsIt) {
    test::Terminal t;
    test::g_main_handler = [](platform::WindowHandle w, std::uint16_t m, std::uint16_t wp,
                              platform::LParam lp) -> std::uint32_t {
        if (m == kCreate) {
            svc::post_message(w, kStartUp, 0, 0);
        }
        if (m == kDestroy) {
            svc::post_quit();
        }
        return svc::default_procedure(w, m, wp, lp);
    };
    t.user.steps.push_back(close_the_window);
    const platform::WindowHandle w = t.open_main();
    ASSERT_NE(w, 0);
    EXPECT_EQ(t.system->main_window(), w);
    svc::invalidate(w, nullptr, 0);
    svc::update(w);
    EXPECT_EQ(t.run_loop(), 0); // quit's wParam
    // Create and paint are sent; the start-up and the system's close come
    // through the queue; the default procedure turns close into destroy.
    const std::vector<std::pair<std::uint16_t, bool>> expected{
        {kCreate, true}, {kPaint, true}, {kStartUp, false}, {kClose, false}, {kDestroy, true}};
    EXPECT_EQ(received(t.recorder, w), expected);
    EXPECT_FALSE(t.system->abandoned());
    EXPECT_EQ(svc::unregister_class("TestWin", t.instance()), 1);
}

TEST(MessageQueue, QuitIsHeardAgainOnceTheWindowIsGone) {
    test::Terminal t;
    t.user.steps.push_back(close_the_window);
    t.open_main();
    EXPECT_EQ(t.run_loop(), 0); // as a nested wait would take it
    platform::Message m;
    EXPECT_EQ(svc::get_message(&m), 0);
    EXPECT_EQ(t.user.asked, 1); // the user was not asked again
    EXPECT_FALSE(t.system->abandoned());
}

TEST(MessageQueue, PostedMessagesWaitForTheHandlerWhileSentOnesRunInside) {
    test::Terminal t;
    constexpr std::uint16_t kA = 0x600;
    constexpr std::uint16_t kB = 0x601;
    constexpr std::uint16_t kC = 0x602;
    std::uint32_t answer_of_c = 0;
    test::g_main_handler = [&](platform::WindowHandle w, std::uint16_t m, std::uint16_t wp,
                               platform::LParam lp) -> std::uint32_t {
        if (m == kA) {
            svc::post_message(w, kB, 0, 0);
            answer_of_c = svc::send_message(w, kC, 5, 0);
        }
        if (m == kC) {
            return 40U + wp;
        }
        if (m == kDestroy) {
            svc::post_quit();
        }
        return svc::default_procedure(w, m, wp, lp);
    };
    t.user.steps.push_back(close_the_window);
    const platform::WindowHandle w = t.open_main();
    svc::post_message(w, kA, 0, 0);
    t.run_loop();
    EXPECT_EQ(answer_of_c, 45U);
    const std::vector<std::uint16_t> seen = t.recorder.messages_of(w);
    const std::vector<std::uint16_t> tail(seen.end() - 6, seen.end());
    // The paint of the shown window waits until the queue is empty.
    EXPECT_EQ(tail, (std::vector<std::uint16_t>{kA, kC, kB, kPaint, kClose, kDestroy}));
}

TEST(MessageQueue, PaintComesOnlyWhenTheQueueIsEmptyAndOnlyOnce) {
    test::Terminal t;
    platform::PaintRecord seen{};
    int paints = 0;
    test::g_main_handler = [&](platform::WindowHandle w, std::uint16_t m, std::uint16_t wp,
                               platform::LParam lp) -> std::uint32_t {
        if (m == kPaint && ++paints == 2) {
            svc::begin_paint(w, &seen);
            svc::end_paint(w, &seen);
            return 0;
        }
        if (m == kDestroy) {
            svc::post_quit();
        }
        return svc::default_procedure(w, m, wp, lp);
    };
    const platform::WindowHandle w = t.open_main();
    platform::Message m;
    // The first paint after showing; painted by the default procedure.
    ASSERT_EQ(svc::get_message(&m), 1);
    ASSERT_EQ(m.message, kPaint);
    svc::dispatch(&m);

    const platform::Rect part{10, 30, 19, 39};
    svc::invalidate(w, &part, 1);
    svc::post_message(w, 0x600, 0, 0);
    ASSERT_EQ(svc::get_message(&m), 1);
    EXPECT_EQ(m.message, 0x600); // posted messages go first
    ASSERT_EQ(svc::get_message(&m), 1);
    ASSERT_EQ(m.message, kPaint);
    svc::dispatch(&m);
    EXPECT_EQ(seen.area.left, 10);
    EXPECT_EQ(seen.area.top, 30);
    EXPECT_EQ(seen.area.right, 19);
    EXPECT_EQ(seen.area.bottom, 39);
    // Painted: nothing is left but to ask the user, who has nothing to say.
    EXPECT_EQ(svc::get_message(&m), 1);
    EXPECT_EQ(m.message, kClose);
    EXPECT_TRUE(t.system->abandoned());
}

TEST(MessageQueue, MessagesForADestroyedWindowAreDropped) {
    test::Terminal t;
    t.user.steps.push_back(close_the_window);
    const platform::WindowHandle w = t.open_main();
    const platform::WindowHandle other = svc::create_window(t.instance(), "TestWin");
    ASSERT_NE(other, 0);
    svc::post_message(other, 0x600, 0, 0);
    svc::destroy_window(other);
    t.run_loop();
    EXPECT_EQ(t.recorder.messages_of(other), (std::vector<std::uint16_t>{kCreate, kDestroy}));
    EXPECT_EQ(t.system->main_window(), w);
}

TEST(MessageQueue, ClassesAndWindowsRefuseWhatIsNotThere) {
    test::Terminal t;
    const std::uint16_t instance = svc::start_application();
    EXPECT_NE(instance, 0);
    EXPECT_EQ(svc::create_window(instance, "Nowhere"), 0);
    platform::WindowClass c{test::main_procedure, instance, 0, 0, "Twice"};
    EXPECT_NE(svc::register_class(&c), 0);
    EXPECT_EQ(svc::register_class(&c), 0);
    EXPECT_EQ(svc::unregister_class("Twice", instance), 1);
    EXPECT_EQ(svc::unregister_class("Twice", instance), 0);
}

TEST(MessageQueue, FocusAndClientRectangle) {
    test::Terminal t;
    const platform::WindowHandle w = t.open_main();
    EXPECT_EQ(svc::focused_window(), 0);
    svc::set_focus(w);
    EXPECT_EQ(svc::focused_window(), w);
    platform::Rect r{};
    svc::client_rect(w, &r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, terminal::kScreenWidth - 1);
    EXPECT_EQ(r.bottom, terminal::kScreenHeight - 1);
}

// Paints the window black through a context of its own, as the tool's
// console does between paint messages.
void paint_black(platform::WindowHandle w) {
    const platform::ContextHandle dc = svc::get_context(w);
    svc::set_draw_color(dc, 0x0000);
    const platform::Rect all{0, 0, 639, 239};
    svc::fill_rect(dc, &all);
    svc::release_context(w, dc);
}

TEST(Paint, TheEraseFlagDecidesWhetherTheBackgroundIsRestored) {
    for (const int erase : {0, 1}) {
        SCOPED_TRACE(erase);
        test::Terminal t;
        const platform::WindowHandle w = t.open_main();
        svc::update(w); // the first paint after showing
        paint_black(w);
        ASSERT_EQ(t.display.pixel(100, 100), 0);
        const platform::Rect part{90, 90, 109, 109};
        svc::invalidate(w, &part, static_cast<std::uint16_t>(erase));
        svc::update(w); // the default procedure paints nothing of its own
        EXPECT_EQ(t.display.pixel(100, 100), erase != 0 ? 7 : 0);
        EXPECT_EQ(t.display.pixel(120, 100), 0); // outside the invalid part
    }
}

TEST(Paint, ScrollMovesThePictureAndLeavesTheUncoveredRowsToTheCaller) {
    test::Terminal t;
    const platform::WindowHandle w = t.open_main();
    svc::update(w);
    const platform::ContextHandle dc = svc::get_context(w);
    svc::set_draw_color(dc, 0x0000);
    const platform::Rect row{0, 100, 639, 107};
    svc::fill_rect(dc, &row);
    svc::release_context(w, dc);
    const platform::Rect area{0, 29, 639, 220};
    svc::scroll(w, 0, -8, &area);
    EXPECT_EQ(t.display.pixel(10, 95), 0);  // moved up by eight rows
    EXPECT_EQ(t.display.pixel(10, 106), 7); // what was below came up
    // No paint is made for the rows the scroll uncovered, which the console
    // fills itself: the next message is the system's close, not a paint.
    platform::Message m;
    ASSERT_EQ(svc::get_message(&m), 1);
    EXPECT_EQ(m.message, kClose);
}

TEST(Timers, FireOnlyWhenTheUserLetsTimePass) {
    test::Terminal t;
    constexpr std::uint16_t kClock = 0xF000;
    std::vector<std::uint32_t> fired_at;
    test::g_main_handler = [&](platform::WindowHandle w, std::uint16_t m, std::uint16_t wp,
                               platform::LParam lp) -> std::uint32_t {
        if (m == kTimer && wp == kClock) {
            fired_at.push_back(t.system->now_ms());
        }
        if (m == kDestroy) {
            svc::post_quit();
        }
        return svc::default_procedure(w, m, wp, lp);
    };
    // First nothing happens (the user does something that makes no timer
    // fall due), then 25 seconds pass, then the window is closed.
    t.user.steps.push_back([](terminal::Desk& d) {
        d.key(0x20);
        return true;
    });
    t.user.steps.push_back([](terminal::Desk& d) {
        d.wait(25000);
        return true;
    });
    t.user.steps.push_back(close_the_window);
    const platform::WindowHandle w = t.open_main();
    svc::start_timer(w, kClock, 10000);
    t.run_loop();
    EXPECT_EQ(fired_at, (std::vector<std::uint32_t>{10000, 20000}));
    EXPECT_EQ(t.system->now_ms(), 25000U);
}

TEST(Timers, AStoppedTimerNoLongerFires) {
    test::Terminal t;
    int fired = 0;
    test::g_main_handler = [&](platform::WindowHandle w, std::uint16_t m, std::uint16_t wp,
                               platform::LParam lp) -> std::uint32_t {
        if (m == kTimer) {
            ++fired;
            svc::stop_timer(w, wp);
        }
        if (m == kDestroy) {
            svc::post_quit();
        }
        return svc::default_procedure(w, m, wp, lp);
    };
    t.user.steps.push_back([](terminal::Desk& d) {
        d.wait(60000);
        return true;
    });
    t.user.steps.push_back(close_the_window);
    const platform::WindowHandle w = t.open_main();
    svc::start_timer(w, 1, 1000);
    t.run_loop();
    EXPECT_EQ(fired, 1);
}

} // namespace
