// Modal dialogs from templates, driven as a user would: typing into edit
// fields that keep their text in the caller's buffer, choosing list items,
// pressing buttons and keys, and a run given up inside a dialog.

#include "harness.h"
#include "platform/sjis.h"

#include <cstring>

namespace {

namespace svc = platform::svc;
namespace msg = platform::msg;
using platform::LParam;
using platform::WindowHandle;

// What the running test wants its dialog to do. dialog_procedure is a plain function and cannot
// capture, so the test's lambda reaches it through this global.
std::function<std::int16_t(WindowHandle, std::uint16_t, std::uint16_t, LParam)> g_dialog;
// Every message dialog_procedure received, in order, logged before it is handled.
std::vector<terminal::DeliveredMessage> g_seen;

// kClose is taken here and does not reach g_dialog: its wparam becomes the dialog's result. A test
// therefore ends a dialog by posting kClose with the number it expects back from open, so posting
// 7 makes open answer 7.
std::int16_t dialog_procedure(WindowHandle d, std::uint16_t m, std::uint16_t wp, LParam lp) {
    g_seen.push_back({d, m, wp, lp, true, false});
    if (m == msg::kClose) {
        svc::end_dialog(d, static_cast<std::int16_t>(wp));
        return 1;
    }
    return g_dialog ? g_dialog(d, m, wp, lp) : 0;
}

// Carries a pointer in a message's number. The const is only this parameter's: edit buffers and
// list storage pass through here too, and the control writes into the buffers.
LParam text(const char* t) {
    return reinterpret_cast<LParam>(t);
}

// Returns only once the dialog has ended, so a test lines up the user's steps before calling it.
// 0x1234 is the value that arrives as the lparam of kDialogInit.
std::int16_t open(const char8_t* name, WindowHandle owner) {
    return svc::modal_dialog(1, platform::sjis(name), owner, dialog_procedure, 0x1234);
}

std::string texts_of(const terminal::DialogView& view, std::uint16_t id) {
    for (const terminal::ControlView& c : view.controls) {
        if (c.id == id) {
            return c.text;
        }
    }
    return "<none>";
}

// Gives each test its own terminal with a main window to own the dialog. The two globals outlive a
// test, so SetUp resets them before the window opens.
class Dialogs : public ::testing::Test {
protected:
    void SetUp() override {
        g_seen.clear();
        g_dialog = nullptr;
        m_main = t.open_main();
    }
    // The lambda may refer to locals of the test body, which are gone by now, so it must not stay
    // callable.
    void TearDown() override { g_dialog = nullptr; }
    // A kCommand message carries the control's id in wparam and the notification in the bits of
    // lparam above the low 16; the low word is not compared.
    bool commanded(std::uint16_t id, std::uint16_t notification) const {
        for (const terminal::DeliveredMessage& d : g_seen) {
            if (d.message == msg::kCommand && d.wparam == id && (d.lparam >> 16) == notification) {
                return true;
            }
        }
        return false;
    }
    test::Terminal t;
    WindowHandle m_main = 0;
};

TEST_F(Dialogs, TypedTextGoesIntoTheCallersBufferWithinItsLimit) {
    char title[31];
    char base[9];
    // Filled to the last byte with no zero, so the string checks at the end hold only if a
    // terminating zero was written along with the typed text.
    std::memset(title, 'x', sizeof title);
    std::memset(base, 'x', sizeof base);
    LParam init_value = 0;
    g_dialog = [&](WindowHandle d, std::uint16_t m, std::uint16_t wp, LParam lp) -> std::int16_t {
        if (m == msg::kDialogInit) {
            init_value = lp;
            // Each buffer is one byte larger than the limit set below, 31 for 30 and 9 for 8,
            // which leaves room for the terminating zero.
            svc::send_to_item(d, 0xE76, msg::kEditSetBuffer, sizeof title, text(title));
            svc::send_to_item(d, 0xE77, msg::kEditSetBuffer, sizeof base, text(base));
            svc::send_to_item(d, 0xE76, msg::kEditSetLimit, 30, 0);
            svc::send_to_item(d, 0xE77, msg::kEditSetLimit, 8, 0);
            svc::send_to_item(d, 0xE76, msg::kSetText, 0, text("REPORT"));
            svc::send_to_item(d, 0xE77, msg::kSetText, 0, text("ABC"));
            svc::send_to_item(d, 0xE76, msg::kEditSetSelection, 0, 0xFFFF0000U);
            svc::set_focus(svc::dialog_item(d, 0xE76));
            return 1;
        }
        if (m == msg::kCommand && wp == 1) {
            // Posted, not sent, so this command is finished before the close reaches
            // dialog_procedure and ends the dialog with 1.
            svc::post_message(d, msg::kClose, 1, 0);
        }
        return 0;
    };
    terminal::DialogView before;
    // Sixteen full-width characters are 32 bytes; the title field keeps 30.
    const std::string long_title = platform::to_sjis(u8"圧縮ファイルの文書名をとても長くした例");
    t.user.steps.push_back([&](terminal::Desk& d) {
        // Copied before anything is typed, so it keeps the texts set during kDialogInit.
        before = *d.dialog();
        return d.type(0xE77, "abcdefghijkl") && d.type(0xE76, long_title);
    });
    t.user.steps.push_back([](terminal::Desk& d) { return d.click(1); });

    EXPECT_EQ(open(u8"ﾌｧｲﾙ名指定", m_main), 1);
    EXPECT_EQ(init_value, 0x1234U);
    EXPECT_EQ(before.template_name, platform::sjis(u8"ﾌｧｲﾙ名指定"));
    EXPECT_EQ(texts_of(before, 0xE76), "REPORT");
    EXPECT_EQ(texts_of(before, 0xE77), "ABC");
    // Twelve letters were typed and eight kept; the ninth byte holds the zero.
    EXPECT_STREQ(base, "abcdefgh");
    EXPECT_EQ(std::strlen(title), 30U);
    // Thirty bytes are fifteen whole full-width characters, so this cut does not split one.
    EXPECT_EQ(std::string(title), long_title.substr(0, 30));
    // Each field told the dialog when it got the focus; the button its press.
    EXPECT_TRUE(commanded(0xE76, 0x100));
    EXPECT_TRUE(commanded(0xE77, 0x100));
    EXPECT_TRUE(commanded(1, 0));
    ASSERT_EQ(t.log.named("dialog_end").size(), 1U);
    EXPECT_EQ(test::MemoryLog::text(t.log.named("dialog")[0], "template"), "ﾌｧｲﾙ名指定");
    EXPECT_EQ(test::MemoryLog::number(t.log.named("dialog_end")[0], "result"), 1);
}

TEST_F(Dialogs, KeysReachTheDialogProcedureAndArrowsAskToMoveTheFocus) {
    g_dialog = [](WindowHandle d, std::uint16_t m, std::uint16_t wp, LParam) -> std::int16_t {
        if (m == msg::kDialogInit) {
            return 1; // the system gives the first control the focus
        }
        if (m == msg::kKeyDown && wp == 0x1B) {
            // The Esc key travels in two hops: it posts the command 0xE75, and that command posts
            // kClose with 7. A result of 7 from open thus shows that both the key and the command
            // arrived.
            svc::post_message(d, msg::kCommand, 0xE75, 0);
        }
        if (m == msg::kCommand && wp == 0xE75) {
            svc::post_message(d, msg::kClose, 7, 0);
        }
        return 0;
    };
    t.user.steps.push_back([](terminal::Desk& d) {
        d.key(0x28); // down
        return true;
    });
    t.user.steps.push_back([](terminal::Desk& d) {
        d.key(0x1B);
        return true;
    });
    EXPECT_EQ(open(u8"ﾌｧｲﾙ名指定", m_main), 7);
    bool moved = false;
    for (const terminal::DeliveredMessage& d : g_seen) {
        if (d.message == msg::kFocusMove) {
            // Each later kFocusMove overwrites the finding, so the last one in the log decides.
            moved = d.wparam == 0xE76 && d.lparam == 3;
        }
    }
    EXPECT_TRUE(moved);
}

TEST_F(Dialogs, AChosenListItemIsWhatTheDialogReadsBack) {
    static char storage[9004];
    char chosen[16] = {};
    std::uint32_t index = 0;
    std::uint32_t after_clear = 0;
    g_dialog = [&](WindowHandle d, std::uint16_t m, std::uint16_t wp, LParam) -> std::int16_t {
        if (m == msg::kDialogInit) {
            svc::send_to_item(d, 0xA90, msg::kListSetStorage, sizeof storage, text(storage));
            svc::send_to_item(d, 0xA90, msg::kSetRedraw, 0, 0);
            for (const char* item : {"[A]", "[B]", "[C]"}) {
                svc::send_to_item(d, 0xA90, msg::kListAdd, 0xFFFF, text(item));
            }
            svc::send_to_item(d, 0xA90, msg::kSetRedraw, 1, 0);
            // Starts on the first item, so the index 1 read back later can only come from the
            // user's choice of "[B]".
            svc::send_to_item(d, 0xA90, msg::kListSelect, 0, 0);
            return 1;
        }
        if (m == msg::kCommand && wp == 1) {
            // The index is read first because the text is asked for by index, and both must be
            // read before the list is cleared.
            index = svc::send_to_item(d, 0xA90, msg::kListSelection, 0, 0);
            svc::send_to_item(d, 0xA90, msg::kListItemText, static_cast<std::uint16_t>(index),
                              text(chosen));
            svc::send_to_item(d, 0xA90, msg::kListClear, 0, 0);
            after_clear = svc::send_to_item(d, 0xA90, msg::kListSelection, 0, 0);
            svc::post_message(d, msg::kClose, 1, 0);
        }
        return 0;
    };
    bool missing_refused = false;
    t.user.steps.push_back([&](terminal::Desk& d) {
        // Neither an item the list lacks nor a list item asked of another control id may be
        // accepted; one acceptance makes this false.
        missing_refused = !d.select(0xA90, "[Z]") && !d.select(0xA8D, "[B]");
        return d.select(0xA90, "[B]");
    });
    t.user.steps.push_back([](terminal::Desk& d) { return d.click(1); });
    EXPECT_EQ(open(u8"圧縮解凍先指定", m_main), 1);
    EXPECT_TRUE(missing_refused);
    EXPECT_EQ(index, 1U);
    EXPECT_STREQ(chosen, "[B]");
    EXPECT_EQ(after_clear, 0xFFFFFFFFU); // no selection: -1
}

// No user step is lined up: the close posted during kDialogInit has to end the dialog before the
// user is asked, or the run would be given up and open would answer 0 instead of 1.
TEST_F(Dialogs, AListRefusesItemsBeyondItsStorage) {
    static char storage[10];
    std::vector<std::uint32_t> answers;
    g_dialog = [&](WindowHandle d, std::uint16_t m, std::uint16_t, LParam) -> std::int16_t {
        if (m == msg::kDialogInit) {
            // One item of three bytes fills ten bytes of storage.
            svc::send_to_item(d, 0xA90, msg::kListSetStorage, sizeof storage, text(storage));
            answers.push_back(svc::send_to_item(d, 0xA90, msg::kListAdd, 0xFFFF, text("[A]")));
            answers.push_back(svc::send_to_item(d, 0xA90, msg::kListAdd, 0xFFFF, text("[B]")));
            svc::post_message(d, msg::kClose, 1, 0);
        }
        return 0;
    };
    EXPECT_EQ(open(u8"圧縮解凍先指定", m_main), 1);
    // The first add answers the new item's index, 0. The refused one answers 0xFFFFFFFE, which is
    // -2 as a signed number and differs from the -1 that stands for no selection.
    EXPECT_EQ(answers, (std::vector<std::uint32_t>{0, 0xFFFFFFFEU}));
}

TEST_F(Dialogs, WhatTheMainWindowPaintsOverIsPaintedAgain) {
    g_dialog = [](WindowHandle d, std::uint16_t m, std::uint16_t wp, LParam) -> std::int16_t {
        if (m == msg::kPaint) {
            platform::PaintRecord p;
            svc::begin_paint(d, &p);
            svc::end_paint(d, &p);
        }
        if (m == msg::kCommand && wp == 1) {
            svc::post_message(d, msg::kClose, 1, 0);
        }
        return 0;
    };
    t.user.steps.push_back([this](terminal::Desk&) {
        // Drops the paints made while the dialog opened, so that only those caused by the
        // invalidate below are counted.
        t.recorder.clear();
        svc::invalidate(m_main, nullptr, 1);
        return true;
    });
    t.user.steps.push_back([](terminal::Desk& d) { return d.click(1); });
    EXPECT_EQ(open(u8"終了ﾒｯｾｰｼﾞ", m_main), 1);
    std::vector<std::pair<WindowHandle, std::uint16_t>> paints;
    for (const terminal::DeliveredMessage& d : t.recorder.log()) {
        if (d.message == msg::kPaint) {
            paints.emplace_back(d.window, d.message);
        }
    }
    // Exactly one paint for each window, and the order matters: the main window has to come first,
    // since the dialog lies over it.
    ASSERT_EQ(paints.size(), 2U);
    EXPECT_EQ(paints[0].first, m_main);
    EXPECT_NE(paints[1].first, m_main); // then the dialog over it
}

TEST_F(Dialogs, AnUnknownTemplateFails) {
    EXPECT_EQ(svc::modal_dialog(1, "NOPE", m_main, dialog_procedure, 0), -1);
    // The failure comes before the dialog procedure hears anything and before a dialog event is
    // logged.
    EXPECT_TRUE(g_seen.empty());
    EXPECT_TRUE(t.log.named("dialog").empty());
}

TEST_F(Dialogs, AGivenUpRunClosesTheDialogAsTheUserWouldLeaveIt) {
    // Nothing lined up: the user stops at the first wait.
    EXPECT_EQ(open(u8"単体起動", m_main), 0);
    EXPECT_TRUE(t.system->abandoned());
    ASSERT_FALSE(g_seen.empty());
    // The close has to pass through the dialog procedure like a user's own, with wparam 0;
    // end_dialog then gets that 0, which is what open answered above.
    const bool closed = std::any_of(g_seen.begin(), g_seen.end(), [](const auto& d) {
        return d.message == msg::kClose && d.wparam == 0;
    });
    EXPECT_TRUE(closed);
    // The tool's loop then hears the window closed and the quit.
    EXPECT_EQ(t.run_loop(), 0);
    // main_procedure posts the quit when it gets kDestroy, and that quit is what ends run_loop, so
    // no message may follow it to the main window.
    EXPECT_EQ(t.recorder.messages_of(m_main).back(), msg::kDestroy);
}

} // namespace
