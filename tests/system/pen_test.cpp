// The pen on the terminal's screen: what lies under a point while the tool
// waits (only what the user may act on now), and what a press there and
// typing into the focused field do.

#include "harness.h"
#include "platform/sjis.h"

#include <cstring>

namespace {

namespace svc = platform::svc;
namespace msg = platform::msg;
using platform::LParam;
using platform::WindowHandle;
using terminal::PenTarget;
using K = terminal::PenTargetKind;

std::function<std::int16_t(WindowHandle, std::uint16_t, std::uint16_t, LParam)> g_dialog;

std::int16_t dialog_procedure(WindowHandle d, std::uint16_t m, std::uint16_t wp, LParam lp) {
    if (m == msg::kClose) {
        svc::end_dialog(d, static_cast<std::int16_t>(wp));
        return 1;
    }
    if (m == msg::kCommand && wp == 1 && (lp >> 16) == 0) {
        svc::end_dialog(d, 1);
        return 1;
    }
    return g_dialog ? g_dialog(d, m, wp, lp) : 0;
}

LParam text(const char* t) {
    return reinterpret_cast<LParam>(t);
}

std::int16_t open(const char8_t* name, WindowHandle owner) {
    return svc::modal_dialog(1, platform::sjis(name), owner, dialog_procedure, 0);
}

// A bar of two buttons labelled "A" (command 0x4B9, rightmost) and "B" (0x4BA).
void add_bar(test::Terminal& t, WindowHandle w) {
    const std::uint16_t bar = svc::make_button_bar(t.instance(), w);
    std::uint8_t table[2 + 2 * 12] = {2, 0};
    table[2] = 'A';
    table[12] = 0xB9;
    table[13] = 0x04;
    table[14] = 'B';
    table[24] = 0xBA;
    table[25] = 0x04;
    ASSERT_EQ(svc::fill_button_bar(bar, table), 1);
}

struct Probe {
    int x;
    int y;
    PenTarget expected;
};

// Asks what lies under each probe at the next wait, then ends the wait with
// `leave` (by default the run is given up).
void expect_targets(test::Terminal& t, const std::vector<Probe>& probes,
                    std::function<bool(terminal::Desk&)> leave = nullptr) {
    t.user.steps.push_back([&probes, leave](terminal::Desk& d) {
        for (const Probe& p : probes) {
            SCOPED_TRACE(testing::Message() << "at " << p.x << "," << p.y);
            const PenTarget got = d.hit_test(p.x, p.y);
            EXPECT_EQ(got.kind, p.expected.kind);
            EXPECT_EQ(got.id, p.expected.id);
            EXPECT_EQ(got.item, p.expected.item);
        }
        return leave ? leave(d) : false;
    });
}

int row_height(const terminal::Display& display) {
    return display.line_height(terminal::Font::Title) + 2;
}

std::string text_of(const terminal::DialogView& view, std::uint16_t id) {
    for (const terminal::ControlView& c : view.controls) {
        if (c.id == id) {
            return c.text;
        }
    }
    return "<none>";
}

class Pen : public ::testing::Test {
protected:
    void SetUp() override {
        g_dialog = nullptr;
        m_main = t.open_main();
    }
    void TearDown() override { g_dialog = nullptr; }
    test::Terminal t;
    WindowHandle m_main = 0;
};

// The file name dialog: 460 x 150 inside a 2-pixel border, centred on the
// 640 x 240 screen, so its client area starts at (90, 45).
TEST_F(Pen, FindsTheFileNameDialogsButtonsAndFieldsButNotItsLabelsAndTheBarBelow) {
    add_bar(t, m_main);
    const std::vector<Probe> probes = {
        {90 + 150, 45 + 120, {K::Button, 1}},     // OK
        {90 + 370, 45 + 120, {K::Button, 0xE75}}, // 中止
        {90 + 120, 45 + 70, {K::Edit, 0xE77}},    // the file name
        {90 + 100, 45 + 31, {K::Edit, 0xE76}},    // the title's top left corner
        {90 + 30, 45 + 40, {}},                   // the label 文書名
        {90 + 205, 45 + 120, {}},                 // between OK and 戻る
        {40, 120, {}},                            // beside the dialog
        {620, 230, {K::BarButton, 0x4B9}},        // the bar stays live under a dialog
    };
    expect_targets(t, probes);
    open(u8"ﾌｧｲﾙ名指定", m_main);
}

// The destination dialog (440 x 200) sits below the title bar at y 22, so
// its client area starts at (100, 24); the list's items start 2 pixels
// inside it, at (112, 98).
TEST(PenOnAList, FindsTheItemUnderThePenAlsoWhenTheListIsScrolled) {
    struct Case {
        int items;
        int selected;
    };
    for (const Case c : {Case{3, -1}, Case{20, 19}}) {
        SCOPED_TRACE(testing::Message() << c.items << " items, " << c.selected << " selected");
        test::Terminal scene;
        const WindowHandle w = scene.open_main();
        std::vector<std::string> names;
        for (int i = 0; i < c.items; ++i) {
            names.push_back("[" + std::to_string(i) + "]");
        }
        g_dialog = [&](WindowHandle d, std::uint16_t m, std::uint16_t, LParam) -> std::int16_t {
            if (m == msg::kDialogInit) {
                for (const std::string& n : names) {
                    svc::send_to_item(d, 0xA90, msg::kListAdd, 0xFFFF, text(n.c_str()));
                }
                if (c.selected >= 0) {
                    svc::send_to_item(d, 0xA90, msg::kListSelect,
                                      static_cast<std::uint16_t>(c.selected), 0);
                }
                return 1;
            }
            return 0;
        };
        const int h = row_height(scene.display);
        const int rows = (120 - 4) / h;
        // A scrolled list keeps its selection in the bottom row.
        const int first = c.selected >= rows ? c.selected - rows + 1 : 0;
        std::vector<Probe> probes = {
            {200, 98 + h / 2, {K::ListItem, 0xA90, first}},
            {300, 98 + h + h / 2, {K::ListItem, 0xA90, first + 1}},
            {450, 110, {K::Button, 0xA91}},
            {200, 60, {}}, // the list's caption
        };
        if (c.items < rows) {
            probes.push_back({200, 98 + c.items * h + h / 2, {}}); // below the last item
        } else {
            probes.push_back(
                {200, 98 + (rows - 1) * h + h / 2, {K::ListItem, 0xA90, first + rows - 1}});
        }
        expect_targets(scene, probes);
        open(u8"圧縮解凍先指定", w);
    }
}

// The help button of the bar under an open dialog opens the help over it;
// closed, the dialog is as it was and still waits.
TEST_F(Pen, TheBarsHelpOpensOverADialog) {
    add_bar(t, m_main);
    test::g_main_handler = [](WindowHandle w, std::uint16_t m, std::uint16_t wp,
                              LParam lp) -> std::uint32_t {
        if (m == msg::kCommand && wp == 0x4B9) {
            svc::help(w, "NONE.UHP", 1);
            return 0;
        }
        return svc::default_procedure(w, m, wp, lp);
    };
    std::vector<terminal::WaitKind> seen;
    std::uint8_t ok_button_before = 0;
    std::uint8_t ok_button_after = 1;
    t.user.steps.push_back([&](terminal::Desk& d) {
        seen.push_back(d.waiting_on());
        t.system->paint_pending();
        ok_button_before = t.display.pixel(90 + 150, 45 + 120);
        return d.pen_down(620, 230);
    });
    t.user.steps.push_back([&](terminal::Desk& d) {
        seen.push_back(d.waiting_on());
        return d.answer(platform::box::kOk);
    });
    t.user.steps.push_back([&](terminal::Desk& d) {
        seen.push_back(d.waiting_on());
        t.system->paint_pending();
        ok_button_after = t.display.pixel(90 + 150, 45 + 120);
        return d.click(1);
    });
    EXPECT_EQ(open(u8"ﾌｧｲﾙ名指定", m_main), 1);
    EXPECT_EQ(seen,
              (std::vector<terminal::WaitKind>{terminal::WaitKind::Dialog, terminal::WaitKind::Help,
                                               terminal::WaitKind::Dialog}));
    EXPECT_EQ(ok_button_after, ok_button_before);
}

// The same list with 14 folders: six rows show, and the scroll bar at its
// right edge (x 356 to 368; arrows 13 high at y 97 and 202, the track
// between) brings every one under the pen, as the wheel does.
TEST(PenOnAList, TheScrollBarAndTheWheelBringEveryItemIntoView) {
    test::Terminal scene;
    const WindowHandle w = scene.open_main();
    std::vector<std::string> names;
    for (int i = 0; i < 14; ++i) {
        names.push_back("F" + std::to_string(i));
    }
    g_dialog = [&](WindowHandle d, std::uint16_t m, std::uint16_t, LParam) -> std::int16_t {
        if (m == msg::kDialogInit) {
            for (const std::string& n : names) {
                svc::send_to_item(d, 0xA90, msg::kListAdd, 0xFFFF, text(n.c_str()));
            }
            return 1;
        }
        return 0;
    };
    const int h = row_height(scene.display);
    const int rows = (120 - 4) / h;
    ASSERT_EQ(rows, 6);
    int chosen = -1;
    scene.user.steps.push_back([&](terminal::Desk& d) {
        auto top_item = [&] { return d.hit_test(200, 98 + h / 2).item; };
        auto bottom_item = [&] { return d.hit_test(200, 98 + (rows - 1) * h + h / 2).item; };
        EXPECT_EQ(top_item(), 0);
        EXPECT_EQ(d.hit_test(362, 103), (PenTarget{K::ListScroll, 0xA90, 0})); // up, at the top
        EXPECT_EQ(d.hit_test(362, 208), (PenTarget{K::ListScroll, 0xA90, 1}));
        // The down arrow a row at a time, to the last item and no further.
        for (int i = 0; i < 10; ++i) {
            EXPECT_TRUE(d.pen_down(362, 208));
        }
        EXPECT_EQ(top_item(), 8);
        EXPECT_EQ(bottom_item(), 13);
        EXPECT_TRUE(d.pen_down(362, 103));
        EXPECT_EQ(top_item(), 7);
        // The track above the thumb: a page up.
        EXPECT_TRUE(d.pen_down(362, 112));
        EXPECT_EQ(top_item(), 1);
        // The thumb follows the pen down the track and back.
        PenTarget thumb;
        int y = 110;
        for (; y < 202 && thumb.kind != K::ListThumb; ++y) {
            thumb = d.hit_test(362, y);
        }
        if (thumb.kind != K::ListThumb) {
            ADD_FAILURE() << "no thumb on the track";
            return false;
        }
        EXPECT_TRUE(d.pen_down(362, y));
        EXPECT_TRUE(d.pen_drag(362, 230));
        EXPECT_EQ(top_item(), 8);
        EXPECT_TRUE(d.pen_drag(362, 0));
        EXPECT_EQ(top_item(), 0);
        d.pen_up();
        EXPECT_FALSE(d.pen_drag(362, 230));
        // The wheel over the list, even below its items; not beside it.
        EXPECT_TRUE(d.wheel(200, 150, 3));
        EXPECT_EQ(top_item(), 3);
        EXPECT_FALSE(d.wheel(50, 150, 3));
        EXPECT_TRUE(d.wheel(362, 150, -1));
        EXPECT_EQ(top_item(), 2);
        // A selection made elsewhere comes into view.
        EXPECT_TRUE(d.select(0xA90, "F13"));
        EXPECT_EQ(bottom_item(), 13);
        EXPECT_TRUE(d.pen_down(362, 103));
        EXPECT_TRUE(d.pen_down(200, 98 + (rows - 1) * h + h / 2));
        const std::optional<terminal::DialogView> view = d.dialog();
        for (const terminal::ControlView& c : view->controls) {
            if (c.id == 0xA90) {
                chosen = c.selected;
            }
        }
        return false;
    });
    open(u8"圧縮解凍先指定", w);
    EXPECT_EQ(chosen, 12);
}

// A box of one short line is 240 wide and centred at x 320; its two
// buttons of 88 pixels with 16 between sit 12 pixels above its bottom.
TEST_F(Pen, FindsOnlyTheButtonsOfTheOpenMessageBoxOrHelpScreen) {
    add_bar(t, m_main);
    const int box_height = 12 * 3 + t.display.line_height(terminal::Font::Title) + 4 + 24;
    const int box_top = (240 - box_height) / 2;
    const int button_y = box_top + box_height - 1 - 12 - 12;
    const std::vector<Probe> box = {
        {268, button_y, {K::BoxButton, platform::box::kYes}},
        {372, button_y, {K::BoxButton, platform::box::kNo}},
        {320, button_y, {}},     // between them
        {268, box_top + 14, {}}, // the text
        {620, 230, {}},          // the bar under the box
    };
    expect_targets(t, box, [](terminal::Desk& d) { return d.answer(platform::box::kNo); });
    svc::message_box(m_main, "A", platform::box::kStyleYesNo);

    // The help screen (620 x 218 from y 22) has its one button bottom right.
    const std::vector<Probe> help = {
        {573, 215, {K::BoxButton, platform::box::kOk}},
        {300, 100, {}},
    };
    expect_targets(t, help, [](terminal::Desk& d) { return d.answer(platform::box::kOk); });
    svc::help(m_main, "NONE.UHP", 1);
}

// Bar buttons are at least 40 wide, 2 apart, from x 638 leftwards, in the
// bottom 16 rows above the last.
TEST_F(Pen, FindsTheBarsButtonsWhenNoDialogIsOpen) {
    add_bar(t, m_main);
    const std::vector<Probe> probes = {
        {620, 230, {K::BarButton, 0x4B9}},
        {560, 223, {K::BarButton, 0x4BA}},
        {598, 230, {}}, // between them
        {620, 239, {}}, // under them
        {300, 100, {}}, // the tool's own window
    };
    expect_targets(t, probes);
    t.run_loop();
}

TEST_F(Pen, PressingButtonsItemsAndBoxButtonsActsAsTheUserWould) {
    std::vector<std::pair<std::uint16_t, LParam>> commands;
    g_dialog = [&](WindowHandle d, std::uint16_t m, std::uint16_t wp, LParam lp) -> std::int16_t {
        if (m == msg::kDialogInit) {
            for (const char* item : {"[A]", "[B]", "[C]"}) {
                svc::send_to_item(d, 0xA90, msg::kListAdd, 0xFFFF, text(item));
            }
            return 1;
        }
        if (m == msg::kCommand) {
            commands.emplace_back(wp, lp >> 16);
        }
        return 0;
    };
    std::string selected;
    bool nothing_refused = false;
    t.user.steps.push_back([&](terminal::Desk& d) {
        nothing_refused = !d.pen_down(200, 60);
        return d.pen_down(200, 98 + 2 * row_height(t.display) + 1);
    });
    t.user.steps.push_back([&](terminal::Desk& d) {
        selected = text_of(*d.dialog(), 0xA90);
        return d.pen_down(450, 150); // OK
    });
    EXPECT_EQ(open(u8"圧縮解凍先指定", m_main), 1);
    EXPECT_TRUE(nothing_refused);
    EXPECT_EQ(selected, "[C]");
    EXPECT_EQ(commands, (std::vector<std::pair<std::uint16_t, LParam>>{{0xA90, 1}}));

    const int box_height = 12 * 3 + t.display.line_height(terminal::Font::Title) + 4 + 24;
    const int button_y = (240 - box_height) / 2 + box_height - 1 - 24;
    t.user.steps.push_back([&](terminal::Desk& d) { return d.pen_down(372, button_y); });
    EXPECT_EQ(svc::message_box(m_main, "A", platform::box::kStyleYesNo), platform::box::kNo);
}

// Editing the file name field (client x 100, so its text starts at 193).
TEST(PenAndKeys, TypedTextGoesInAtTheCaretWithinTheFieldsLimit) {
    const std::string zen = platform::to_sjis(u8"全");
    struct Case {
        const char* what;
        std::string start;
        int caret_chars; // where the pen puts the caret; -1: the whole text is selected
        std::function<void(terminal::Desk&)> keys;
        std::string expected;
    };
    const Case cases[] = {
        {"a letter between two", "ABCD", 2, [](terminal::Desk& d) { d.enter_text("x"); }, "ABxCD"},
        {"in place of the selection", "ABCD", -1, [](terminal::Desk& d) { d.enter_text("Z"); },
         "Z"},
        {"at the start", "ABCD", 0, [&](terminal::Desk& d) { d.enter_text(zen); }, zen + "ABCD"},
        {"cut to the limit of 8", "ABCDEFG", 7, [](terminal::Desk& d) { d.enter_text("xyz"); },
         "ABCDEFGx"},
        {"no half of a double-byte character", "ABCDEFG", 7,
         [&](terminal::Desk& d) { d.enter_text(zen); }, "ABCDEFG"},
        {"back over a double-byte character", "A" + zen + "B", 2,
         [](terminal::Desk& d) { d.erase_text(); }, "AB"},
        {"back at the start", "AB", 0, [](terminal::Desk& d) { d.erase_text(); }, "AB"},
        {"back over the selection", "ABCD", -1, [](terminal::Desk& d) { d.erase_text(); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::Terminal scene;
        const WindowHandle w = scene.open_main();
        char name[9] = {};
        g_dialog = [&](WindowHandle d, std::uint16_t m, std::uint16_t, LParam) -> std::int16_t {
            if (m == msg::kDialogInit) {
                svc::send_to_item(d, 0xE77, msg::kEditSetBuffer, sizeof name, text(name));
                svc::send_to_item(d, 0xE77, msg::kEditSetLimit, 8, 0);
                svc::send_to_item(d, 0xE77, msg::kSetText, 0, text(c.start.c_str()));
                svc::send_to_item(d, 0xE77, msg::kEditSetSelection, 0, 0xFFFF0000U);
                svc::set_focus(svc::dialog_item(d, 0xE77));
                return 1;
            }
            return 0;
        };
        bool focused_before = false;
        scene.user.steps.push_back([&](terminal::Desk& d) {
            focused_before = d.edit_focused();
            if (c.caret_chars >= 0) {
                std::size_t bytes = 0;
                for (int i = 0; i < c.caret_chars; ++i) {
                    const auto lead = static_cast<std::uint8_t>(c.start[bytes]);
                    bytes += platform::is_sjis_lead_byte(lead) ? 2U : 1U;
                }
                const int x =
                    195 + scene.display.text_width(terminal::Font::Title,
                                                   std::string_view(c.start).substr(0, bytes));
                EXPECT_TRUE(d.pen_down(x + 1, 45 + 70));
            }
            c.keys(d);
            return d.click(1);
        });
        EXPECT_EQ(open(u8"ﾌｧｲﾙ名指定", w), 1);
        EXPECT_TRUE(focused_before);
        EXPECT_EQ(std::string(name), c.expected);
    }
}

// The fields hold their longest texts whole, clear of their borders: the
// file name's 8 bytes, also as four double-byte characters, and the
// title's 30.
TEST(EditFields, HoldTheirLongestTextWhole) {
    const std::string kanji = platform::to_sjis(u8"資料資料");
    const std::string title = platform::to_sjis(u8"十二月の資料と打ち合わせの連絡");
    struct Case {
        std::uint16_t id;
        std::string text;
        int left; // the field's frame on screen
        int top;
        int width;
    };
    const Case cases[] = {
        {0xE77, kanji, 190, 108, 76},
        {0xE77, "WWWWWWWW", 190, 108, 76},
        {0xE76, title, 190, 76, 254},
        {0xE76, std::string(30, 'W'), 190, 76, 254},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_LE(c.text.size(), c.id == 0xE77 ? 8U : 30U);
        test::Terminal scene;
        const WindowHandle w = scene.open_main();
        g_dialog = [&](WindowHandle d, std::uint16_t m, std::uint16_t, LParam) -> std::int16_t {
            if (m == msg::kDialogInit) {
                svc::send_to_item(d, c.id, msg::kSetText, 0, text(c.text.c_str()));
                svc::set_focus(svc::dialog_item(d, 1)); // the field shows without its caret
                return 1;
            }
            return 0;
        };
        int in_field = -1;
        scene.user.steps.push_back([&](terminal::Desk&) {
            scene.system->paint_pending();
            in_field = 0;
            // Inside the frame, one pixel clear of it.
            for (int y = c.top + 2; y < c.top + 20; ++y) {
                for (int x = c.left + 2; x < c.left + c.width - 2; ++x) {
                    in_field += scene.display.pixel(x, y) == 0 ? 1 : 0;
                }
            }
            return false;
        });
        open(u8"ﾌｧｲﾙ名指定", w);
        terminal::Display alone;
        alone.fill({0, 0, 639, 239}, 15);
        alone.draw_text(terminal::Font::Title, 10, 10, c.text, 0);
        int drawn = 0;
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 640; ++x) {
                drawn += alone.pixel(x, y) == 0 ? 1 : 0;
            }
        }
        // And clear of the frame's inner edge on the right.
        EXPECT_LE(c.left + 5 + alone.text_width(terminal::Font::Title, c.text),
                  c.left + c.width - 3);
        EXPECT_GT(drawn, 0);
        EXPECT_EQ(in_field, drawn) << "the text is cut or touches the frame";
    }
}

TEST_F(Pen, TextGoesNowhereWithoutAFocusedField) {
    bool refused = false;
    t.user.steps.push_back([&](terminal::Desk& d) {
        refused = !d.edit_focused() && !d.enter_text("x") && !d.erase_text();
        return d.pen_down(90 + 150, 45 + 120);
    });
    g_dialog = [](WindowHandle d, std::uint16_t m, std::uint16_t, LParam) -> std::int16_t {
        if (m == msg::kDialogInit) {
            svc::set_focus(svc::dialog_item(d, 1)); // the OK button
            return 1;
        }
        return 0;
    };
    EXPECT_EQ(open(u8"ﾌｧｲﾙ名指定", m_main), 1);
    EXPECT_TRUE(refused);
}

} // namespace
