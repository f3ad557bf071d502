// The title bar through the device service seam: which messages it takes,
// the exact drawing of a paint, and what a status update redraws.

#include "fixture.h"
#include "titlebar/title_bar.h"

#include <string>
#include <vector>

namespace titlebar_test {
namespace {

using Trace = std::vector<std::string>;
// Sends messages to title_bar_procedure and calls the drawing functions, then compares what the
// recording gate has logged. A log entry is a service number followed by its arguments, and
// m_gate.only() filters the log by those numbers. The window, the frame, the timer flag and the
// last drawn states live in titlebar::title_bar and outlast a call, so loops that need a fresh
// start reset it. A frame is drawn at once only when the create message came before it; after
// that, timer ticks redraw the parts whose state has changed.
constexpr platform::WindowHandle kWindow = RecordingGate::kWindow;

// Shift-JIS bytes of the tool's title, `iconv -t CP932` of "圧縮／解凍ツール".
const char kTitle[] = "\x88\xb3\x8f\x6b\x81\x5e\x89\xf0\x93\x80\x83\x63\x81\x5b\x83\x8b";
// The contents are not compared; the log shows just the position, size and copy mode of the
// bitmap.
const std::uint8_t kBitmapBytes[8] = {};

class TitleBarTest : public TitleBarFixture {
protected:
    // The bar after the main window's create message.
    void create() {
        // Create stores the window and starts the clock timer, which tick() depends on. The log is
        // cleared afterwards, so traces begin with the step under test.
        titlebar::title_bar_procedure(kWindow, platform::msg::kCreate, 0, 0);
        m_gate.clear_log();
    }
    // The frame is a local that ends with this call, so the title bar has to keep its own copy of
    // the fields. A flag of 1 shows the time; with 0 the clock's area stays without text.
    void hand_frame(std::uint16_t flag) {
        titlebar::TitleFrame frame;
        frame.instance = 0x100;
        frame.bitmap = kBitmapBytes;
        frame.title = kTitle;
        frame.flag = flag;
        titlebar::set_up_title_bar(&frame);
    }
    // 0xF000 is the id the create message starts the timer with; ticks with another id, or without
    // a running timer, draw nothing.
    void tick() { titlebar::title_bar_procedure(kWindow, platform::msg::kTimer, 0xF000, 0); }
};

// to_default says whether the message must also reach the default procedure, whose result is then
// the one returned; messages the bar takes itself return 0.
struct RouteCase {
    const char* name;
    std::uint16_t message;
    std::uint16_t wparam;
    bool timer_running;
    std::uint32_t result;
    bool to_default;
    bool draws;
};

TEST_F(TitleBarTest, TakesItsMessagesAndPassesTheRestOn) {
    const std::uint32_t kDefault = RecordingGate::kDefault;
    // Message 0x48 counts only with wparam 2. The power notice, the clock timer and 0x508 need the
    // running timer, while 0x509 and a paint draw without it.
    const RouteCase cases[] = {
        {"power notice", 0x48, 2, true, 0, false, true},
        {"other 0x48", 0x48, 1, true, 0, false, false},
        {"power notice, no timer", 0x48, 2, false, 0, false, false},
        {"clock timer", 0x113, 0xF000, true, 0, false, true},
        {"another timer", 0x113, 0x0001, true, 0, false, false},
        {"clock timer, stopped", 0x113, 0xF000, false, 0, false, false},
        {"status notice", 0x508, 0, true, 0, false, true},
        {"status notice, no timer", 0x508, 0, false, 0, false, false},
        {"redraw status, no timer", 0x509, 0, false, 0, false, true},
        {"paint", 0x0F, 0, false, 0, false, true},
        {"command", 0x111, 0x4B9, true, kDefault, true, false},
        {"set text", 0x0C, 0, true, kDefault, true, false},
    };
    for (const RouteCase& c : cases) {
        SCOPED_TRACE(c.name);
        titlebar::reset_title_bar_state();
        // The flag is set by hand after the reset, without a create message, so the timer can be
        // on or off for any message and no timer call gets into the log.
        titlebar::title_bar.clock_timer_active = c.timer_running ? 1 : 0;
        m_gate.clear_log();
        EXPECT_EQ(titlebar::title_bar_procedure(kWindow, c.message, c.wparam, 5), c.result);
        // Service 8 is the default procedure: one entry means the message was passed on, none
        // means the bar kept it.
        EXPECT_EQ(m_gate.only({8}).size(), c.to_default ? 1U : 0U);
        EXPECT_EQ(m_gate.drew(), c.draws);
    }
}

TEST_F(TitleBarTest, CreateStartsTheClockTimerOnceAndDestroyStopsIt) {
    EXPECT_EQ(titlebar::title_bar_procedure(kWindow, platform::msg::kCreate, 0, 0),
              RecordingGate::kDefault);
    titlebar::title_bar_procedure(kWindow, platform::msg::kCreate, 0, 0);
    // Two create messages give one timer start, with id 0xF000 and interval 10000, but both go on
    // to the default procedure.
    EXPECT_EQ(m_gate.trace(), (Trace{"32 0xF000 10000", "8 0x0001", "8 0x0001"}));
    EXPECT_EQ(titlebar::title_bar.title_window, kWindow);

    m_gate.clear_log();
    EXPECT_EQ(titlebar::title_bar_procedure(kWindow, platform::msg::kDestroy, 0, 0), 0U);
    titlebar::title_bar_procedure(kWindow, platform::msg::kDestroy, 0, 0);
    // The second destroy finds no running timer and stops nothing. Neither destroy reaches the
    // default procedure, as no entry of service 8 follows.
    EXPECT_EQ(m_gate.trace(), Trace{"30 0xF000"});
    EXPECT_EQ(titlebar::title_bar.title_window, 0);
}

TEST_F(TitleBarTest, AFrameHandedOverBeforeTheWindowIsOnlyKept) {
    hand_frame(1);
    EXPECT_TRUE(m_gate.trace().empty());
    // The kept title is the same pointer as the one handed in, so the text itself must outlive the
    // title bar's use of it.
    EXPECT_EQ(titlebar::title_bar.title_frame.title, kTitle);
    create();
    hand_frame(1);
    EXPECT_TRUE(m_gate.drew());
}

// Every step of a paint, in order: bar, bitmap, title, status area, line,
// and the context handed back as it was found.
TEST_F(TitleBarTest, PaintDrawsTheWholeBar) {
    create();
    m_gate.power_state = 4;
    // With the window known, handing over the frame is what draws the bar here; no paint message
    // is sent.
    hand_frame(1);
    // The order matters as well as the calls: the attributes set by 72, 74 and 77 apply to the
    // drawing that follows them. Entries 69 and 70 take the context and give it back, and the
    // status parts put their own attributes back before the line is drawn.
    const Trace expected = {
        "69",
        "72 0x3000",
        "74 1",
        "77 0x0700",
        "72 0x0100",
        "66 0,0,639,19",
        "67 2",
        "71",
        "88 1,1 18x18 from 0,0 0x00CC0020",
        "68",
        "77 0x0100",
        "96 20,2 '" + std::string(kTitle) + "'",
        // The power icon: area cleared, then the plug.
        "177",
        "74 1",
        "77 0x0700",
        "66 569,1,604,19",
        "77 0x0100",
        "74 1",
        "90 14x14 2",
        "92 i:\\unishell.dll AC",
        "67 2",
        "71",
        "88 579,3 14x14 from 0,0 0x00CC0020",
        "68",
        // The clock: area cleared, sunken frame, time.
        "170",
        "74 1",
        "77 0x0700",
        "66 605,1,638,18",
        "77 0x0100",
        "74 1",
        "72 0x0800",
        "82 605,18",
        "81 605,1",
        "81 638,1",
        "72 0x0F00",
        "81 638,18",
        "81 605,18",
        "72 0x0100",
        "74 1",
        "72 0x2000",
        "77 0x0100",
        "96 607,4 ' 9:05'",
        "77 0x0100",
        "72 0x3000",
        "74 1",
        // The line under the bar, then the context's own values put back.
        "72 0x0111",
        "82 0,20",
        "81 639,20",
        "72 0x0F00",
        "77 0x0F00",
        "74 0",
        "72 0x5000",
        "70",
    };
    EXPECT_EQ(m_gate.trace(), expected);
    ASSERT_EQ(m_gate.released.size(), 1U);
    // The released context must hold the default values again; an attribute left changed would
    // show up as a difference here.
    EXPECT_EQ(m_gate.released[0], ContextValues{});
}

TEST_F(TitleBarTest, PaintSkipsAMissingBitmapAndTitle) {
    create();
    titlebar::TitleFrame frame;
    // Only the flag is set, so the bitmap and the title keep the frame's defaults, and nothing is
    // drawn for either.
    frame.flag = 1;
    titlebar::set_up_title_bar(&frame);
    EXPECT_TRUE(m_gate.only({96}).size() == 1U) << "only the clock's text";
    const Trace copies = m_gate.only({88});
    ASSERT_EQ(copies.size(), 1U);
    // The frame's bitmap would start with "88 1,1"; a copy at 579,3 belongs to the status area.
    EXPECT_EQ(copies[0].substr(0, 10), "88 579,3 1") << "only the power icon";
}

TEST_F(TitleBarTest, UpdatesDrawOnlyWhatChanged) {
    create();
    hand_frame(1);
    m_gate.clear_log();

    tick(); // same minute, same states
    // Nothing is drawn, yet the context is taken and given back and the states are asked for,
    // since the comparison needs fresh readings.
    EXPECT_EQ(m_gate.trace(), (Trace{"69", "177", "170", "70"}));

    m_gate.clear_log();
    set_clock({2024, 5, 6, 9, 6, 0});
    tick();
    // The minute went from 9:05 to 9:06 with the power state unchanged, so no picture is loaded.
    EXPECT_EQ(m_gate.only({92, 96}), Trace{"96 607,4 ' 9:06'"}) << "the clock, not the icon";

    m_gate.clear_log();
    m_gate.power_state = 1;
    tick();
    // The icon's area is cleared before the new picture is loaded; no second clear for the clock's
    // area and no text may appear.
    EXPECT_EQ(m_gate.only({66, 92, 96}), (Trace{"66 569,1,604,19", "92 i:\\unishell.dll BTL1"}))
        << "the icon, not the clock";

    m_gate.clear_log();
    titlebar::title_bar_procedure(kWindow, titlebar::kRedrawStatus, 0, 0);
    // Neither the minute nor the power state has changed since the last tick, so this message has
    // to get past the comparison.
    EXPECT_EQ(m_gate.only({92, 96}), (Trace{"92 i:\\unishell.dll BTL1", "96 607,4 ' 9:06'"}))
        << "0x509 redraws everything";
}

TEST_F(TitleBarTest, TheFirstUpdateAlwaysDraws) {
    create();
    // The clock and the power state equal to the last-drawn starting values
    // still draw: no real reading can be 99.
    set_clock({2024, 5, 6, 0, 0, 0});
    m_gate.power_state = 0;
    tick();
    // No frame was handed over, so the flag is 0 and the time has no text, although both areas are
    // cleared below.
    EXPECT_EQ(m_gate.only({92, 96}), (Trace{"92 i:\\unishell.dll BTL0"}))
        << "no text without the frame's flag";
    EXPECT_EQ(m_gate.only({66}), (Trace{"66 569,1,604,19", "66 605,1,638,18"}));
}

struct PowerCase {
    std::uint16_t state;
    std::vector<std::string> drawn; // the load and copy of its picture
};

TEST_F(TitleBarTest, EachPowerStateHasItsPicture) {
    // States 0 to 2 have pictures of 34x16 at 569,2, and state 4 has a smaller one of 14x14 at
    // 579,3. States 3, 5 and 99 have none, and an unknown value must not load anything.
    const PowerCase cases[] = {
        {0, {"92 i:\\unishell.dll BTL0", "88 569,2 34x16 from 0,0 0x00CC0020"}},
        {1, {"92 i:\\unishell.dll BTL1", "88 569,2 34x16 from 0,0 0x00CC0020"}},
        {2, {"92 i:\\unishell.dll BTL2", "88 569,2 34x16 from 0,0 0x00CC0020"}},
        {3, {}},
        {4, {"92 i:\\unishell.dll AC", "88 579,3 14x14 from 0,0 0x00CC0020"}},
        {5, {}},
        {99, {}},
    };
    for (const PowerCase& c : cases) {
        SCOPED_TRACE(c.state);
        // Starts from the same state for each value, so no result depends on the icon drawn
        // before.
        titlebar::reset_title_bar_state();
        m_gate.power_state = c.state;
        m_gate.clear_log();
        titlebar::draw_power_icon(kWindow, RecordingGate::kContext, 1);
        EXPECT_EQ(m_gate.only({66}), Trace{"66 569,1,604,19"}) << "the area is always cleared";
        EXPECT_EQ(m_gate.only({88, 92}), c.drawn);
    }
}

TEST_F(TitleBarTest, TheBackupWarningStandsInForTheTimeUntilTheStateClears) {
    // Backup states 2 and 3 give the same warning, and the frame's flag does not hold it back, so
    // all four pairs are tried.
    for (const std::uint16_t flag : {std::uint16_t{1}, std::uint16_t{0}}) {
        for (const std::uint16_t backup : {std::uint16_t{2}, std::uint16_t{3}}) {
            SCOPED_TRACE(testing::Message() << "flag " << flag << " backup " << backup);
            // Forgets the backup state drawn in the pair before; create() and hand_frame() then
            // build the bar anew.
            titlebar::reset_title_bar_state();
            create();
            hand_frame(flag);
            m_gate.backup_state = backup;
            m_gate.clear_log();
            tick();
            EXPECT_EQ(m_gate.only({92, 96}), Trace{"92 i:\\unishell.dll LITHIUM"});
            EXPECT_EQ(m_gate.only({88}), Trace{"88 615,3 14x14 from 0,0 0x00CC0020"});
            // Service 81 draws the sides of the sunken frame, four per frame, so the count tells
            // whether the frame is there.
            EXPECT_EQ(m_gate.only({81}).size(), 4U) << "framed also without the clock";

            m_gate.backup_state = 0;
            m_gate.clear_log();
            tick(); // the same minute: the changed state alone redraws
            EXPECT_EQ(m_gate.only({92}), Trace{});
            // With flag 1 the time comes back inside its frame. With flag 0 the warning has to go
            // too, which leaves neither text nor frame.
            EXPECT_EQ(m_gate.only({96}), flag == 1 ? Trace{"96 607,4 ' 9:05'"} : Trace{});
            EXPECT_EQ(m_gate.only({81}).size(), flag == 1 ? 4U : 0U);
        }
    }
}

TEST_F(TitleBarTest, TheClockShowsHoursWithABlankAndMinutesWithTwoDigits) {
    struct Case {
        int hour;
        int minute;
        const char* shown;
    };
    // The hour is padded with a blank and the minute with a zero: 9 and 5 give " 9:05", five
    // characters like "10:00", so the text keeps its length.
    const Case cases[] = {
        {0, 0, " 0:00"}, {9, 59, " 9:59"}, {9, 5, " 9:05"}, {10, 0, "10:00"}, {23, 59, "23:59"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        set_clock({2024, 5, 6, c.hour, c.minute, 30});
        m_gate.clear_log();
        // Set directly, as no frame is handed over in this test and without the flag no time would
        // be drawn.
        titlebar::title_bar.title_frame.flag = 1;
        titlebar::draw_status_area(kWindow, RecordingGate::kContext, 1);
        EXPECT_EQ(m_gate.only({96}), Trace{std::string("96 607,4 '") + c.shown + "'"});
        // The text is also kept in the title bar's state, ended by a zero byte.
        EXPECT_EQ(std::string(titlebar::title_bar.clock_text), c.shown);
    }
}

TEST_F(TitleBarTest, APictureThatCannotBeHadLeavesItsAreaEmpty) {
    m_gate.missing_bitmaps = {"AC"};
    titlebar::draw_power_icon(kWindow, RecordingGate::kContext, 1);
    // The load fails, so none of the steps that follow it in a full paint may run: no 67, no 71
    // and no copy.
    EXPECT_EQ(m_gate.only({67, 71, 88}), Trace{});
    EXPECT_EQ(m_dos->open_file_count(), 0U);

    // Without memory for the picture it is not even asked for.
    titlebar::reset_title_bar_state();
    m_gate.missing_bitmaps.clear();
    m_gate.clear_log();
    // With no memory the function has to give up before service 92, but after the area is cleared,
    // so no old icon stays on the screen.
    m_dos->exhaust_memory(true);
    titlebar::draw_power_icon(kWindow, RecordingGate::kContext, 1);
    // Memory is given back before the checks, so the shortage covers the one call under test.
    m_dos->exhaust_memory(false);
    EXPECT_EQ(m_gate.only({66}), Trace{"66 569,1,604,19"});
    EXPECT_EQ(m_gate.only({92, 88}), Trace{});
}

} // namespace
} // namespace titlebar_test
