// Message boxes: the buttons of each style and the values they answer.

#include "harness.h"
#include "platform/sjis.h"

#include <algorithm>
#include <cstring>
#include <fstream>

namespace {

namespace svc = platform::svc;

struct BoxCase {
    std::uint16_t style;
    std::function<bool(terminal::Desk&)> user;
    std::uint16_t expected;
};

bool press(terminal::Desk& desk, std::uint16_t button) {
    return desk.answer(button);
}

TEST(MessageBox, EachStyleAnswersWithTheButtonPressed) {
    const BoxCase cases[] = {
        {platform::box::kStyleOk, [](terminal::Desk& d) { return press(d, 1); }, 1},
        {platform::box::kStyleYesNo, [](terminal::Desk& d) { return press(d, 6); }, 6},
        {platform::box::kStyleYesNo, [](terminal::Desk& d) { return press(d, 7); }, 7},
        {platform::box::kStyleRetryCancel, [](terminal::Desk& d) { return press(d, 4); }, 4},
        {platform::box::kStyleRetryCancel, [](terminal::Desk& d) { return press(d, 2); }, 2},
        // Keys: Enter takes the first button, Esc the last.
        {platform::box::kStyleYesNo,
         [](terminal::Desk& d) {
             d.key(0x1B);
             return true;
         },
         7},
        {platform::box::kStyleRetryCancel,
         [](terminal::Desk& d) {
             d.key(0x0D);
             return true;
         },
         4},
    };
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style << " expecting " << c.expected);
        test::Terminal t;
        const platform::WindowHandle w = t.open_main();
        t.user.steps.push_back(c.user);
        EXPECT_EQ(svc::message_box(w, platform::sjis(u8"上書きしますか？"), c.style), c.expected);
        EXPECT_FALSE(t.system->abandoned());
        const auto boxes = t.log.named("message_box");
        ASSERT_EQ(boxes.size(), 1U);
        EXPECT_EQ(test::MemoryLog::text(boxes[0], "text"), "上書きしますか？");
        EXPECT_EQ(test::MemoryLog::number(boxes[0], "answer"), c.expected);
    }
}

TEST(MessageBox, ShowsItsLinesAndOnlyItsOwnButtons) {
    test::Terminal t;
    const platform::WindowHandle w = t.open_main();
    bool refused = false;
    std::string shown;
    t.user.steps.push_back([&](terminal::Desk& d) {
        EXPECT_EQ(d.waiting_on(), terminal::WaitKind::MessageBox);
        shown = d.message_box()->text;
        refused = !d.answer(platform::box::kYes) && !d.click(1);
        return d.answer(platform::box::kOk);
    });
    const char* text = platform::sjis(u8"一行目\n二行目");
    EXPECT_EQ(svc::message_box(w, text, platform::box::kStyleOk), platform::box::kOk);
    EXPECT_TRUE(refused);
    EXPECT_EQ(shown, text);
}

TEST(MessageBox, AGivenUpRunAnswersTheNegativeButton) {
    test::Terminal t;
    const platform::WindowHandle w = t.open_main();
    // No step lined up: the user agent stops at once.
    EXPECT_EQ(svc::message_box(w, "?", platform::box::kStyleYesNo), platform::box::kNo);
    EXPECT_TRUE(t.system->abandoned());
    EXPECT_EQ(svc::message_box(w, "?", platform::box::kStyleRetryCancel), platform::box::kCancel);
}

} // namespace

namespace save_under {

std::vector<std::uint8_t> screen(const terminal::Display& display) {
    std::vector<std::uint8_t> out;
    for (int y = 0; y < terminal::kScreenHeight; ++y) {
        for (int x = 0; x < terminal::kScreenWidth; ++x) {
            out.push_back(display.pixel(x, y));
        }
    }
    return out;
}

// What a tool draws outside its paint, as the console prints.
void print(platform::WindowHandle w, std::int16_t x, std::int16_t y, const char* text) {
    const platform::ContextHandle dc = svc::get_context(w);
    svc::select_object(dc, static_cast<std::uint16_t>(terminal::Font::Console));
    svc::draw_text(dc, x, y, text, static_cast<std::uint16_t>(std::strlen(text)));
    svc::release_context(w, dc);
}

int differing(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    int n = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        n += a[i] != b[i] ? 1 : 0;
    }
    return n;
}

} // namespace save_under

// The help screen and a message box over a window the tool printed in: as
// they close, what they covered comes back as it was, printed text included;
// what the tool printed under one while it was open is repainted instead.
TEST(SaveUnder, AClosedBoxGivesBackWhatItCovered) {
    using save_under::differing;
    using save_under::print;
    using save_under::screen;
    test::Terminal t;
    const platform::WindowHandle w = t.open_main();
    t.system->paint_pending();
    for (std::int16_t row = 0; row < 20; ++row) {
        print(w, 8, static_cast<std::int16_t>(30 + 8 * row), "THE ARCHIVER'S OUTPUT 0123456789");
    }
    const std::vector<std::uint8_t> before = screen(t.display);
    bool shown = false;
    t.user.steps.push_back([&](terminal::Desk& d) {
        shown = differing(screen(t.display), before) > 1000;
        return d.answer(platform::box::kOk);
    });
    svc::help(w, "NONE.UHP", 1);
    t.system->paint_pending();
    EXPECT_TRUE(shown) << "the help screen was on screen";
    EXPECT_EQ(differing(screen(t.display), before), 0);

    // Text printed under an open box is not in its save: the window
    // repaints what the box covered (here to its grey), nothing of it stays.
    t.user.steps.push_back([&](terminal::Desk& d) {
        print(w, 300, 120, "LATE");
        return d.answer(platform::box::kOk);
    });
    svc::message_box(w, "A", platform::box::kStyleOk);
    t.system->paint_pending();
    const std::vector<std::uint8_t> after = screen(t.display);
    int late_left = 0;
    for (int y = 120; y < 128; ++y) {
        for (int x = 300; x < 332; ++x) {
            late_left += after[static_cast<std::size_t>(y * terminal::kScreenWidth + x)] !=
                                 after[static_cast<std::size_t>(y * terminal::kScreenWidth + 299)]
                             ? 1
                             : 0;
        }
    }
    EXPECT_EQ(late_left, 0) << "the late print under the box is repainted";
    EXPECT_EQ(after[static_cast<std::size_t>(30 * terminal::kScreenWidth + 8)],
              before[static_cast<std::size_t>(30 * terminal::kScreenWidth + 8)]);
}

// On a display nobody sees, a popup's save keeps no pixel, yet the windows
// under it get the same messages as on one that is seen: the same paints,
// in the same order, as the help screen and a box come and go (with text
// printed under the box while it is open).
TEST(SaveUnder, ABlindDisplayRepaintsWhatASeenOneRepaints) {
    using save_under::print;
    std::vector<std::vector<std::uint32_t>> heard;
    for (const bool blind : {false, true}) {
        test::Terminal t;
        t.display.set_blind(blind);
        std::vector<std::uint32_t> messages;
        test::g_main_handler = [&messages](platform::WindowHandle w, std::uint16_t m,
                                           std::uint16_t wp, platform::LParam lp) {
            messages.push_back(std::uint32_t{m} << 16U | wp);
            if (m == platform::msg::kDestroy) {
                platform::svc::post_quit();
            }
            return platform::svc::default_procedure(w, m, wp, lp);
        };
        const platform::WindowHandle w = t.open_main();
        t.system->paint_pending();
        print(w, 8, 30, "THE ARCHIVER'S OUTPUT");
        t.user.steps.push_back([](terminal::Desk& d) { return d.answer(platform::box::kOk); });
        svc::help(w, "NONE.UHP", 1);
        t.system->paint_pending();
        t.user.steps.push_back([&](terminal::Desk& d) {
            print(w, 300, 120, "LATE");
            return d.answer(platform::box::kOk);
        });
        svc::message_box(w, "A", platform::box::kStyleOk);
        t.system->paint_pending();
        if (blind) {
            EXPECT_EQ(t.display.pixel(8, 30), 15) << "nothing is drawn";
        }
        heard.push_back(messages);
    }
    EXPECT_EQ(heard[1], heard[0]);
    EXPECT_GT(std::count_if(heard[0].begin(), heard[0].end(),
                            [](std::uint32_t m) { return m >> 16U == platform::msg::kPaint; }),
              1);
}

namespace {

// The help screen pages: down a page and back up, to its end and home
// again; what it shows follows.
TEST(HelpScreen, PageKeysMoveThroughItsLines) {
    using save_under::differing;
    using save_under::screen;
    test::Terminal t;
    std::string text;
    for (int i = 1; i <= 40; ++i) {
        text += "LINE " + std::to_string(i) + "\r\n";
    }
    std::ofstream(t.root() / "D/DATA/ZORVELT/LONG.UHP", std::ios::binary) << text;
    const platform::WindowHandle w = t.open_main();
    t.system->paint_pending();
    std::vector<std::vector<std::uint8_t>> seen;
    const auto look_after = [&](std::uint16_t key) {
        t.user.steps.push_back([&t, &seen, key](terminal::Desk& d) {
            t.system->paint_pending();
            seen.push_back(screen(t.display));
            if (key != 0) {
                d.key(key);
            } else {
                d.answer(platform::box::kOk);
            }
            return true;
        });
    };
    // The first line, a page down, a page up, the end, home.
    for (const int key : {0x22, 0x21, 0x23, 0x24, 0}) {
        look_after(static_cast<std::uint16_t>(key));
    }
    svc::help(w, "LONG.UHP", 1);
    ASSERT_EQ(seen.size(), 5U);
    EXPECT_GT(differing(seen[1], seen[0]), 100) << "a page down shows other lines";
    EXPECT_EQ(differing(seen[2], seen[0]), 0) << "a page up shows the first again";
    EXPECT_GT(differing(seen[3], seen[1]), 100) << "the end is past the first page";
    EXPECT_EQ(differing(seen[4], seen[0]), 0) << "home";
}

} // namespace
