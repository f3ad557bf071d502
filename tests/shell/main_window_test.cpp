/*
 * Checks the main window at two levels. Some tests call main_window_procedure or handle_command
 * directly and look at what was passed on, posted or started; others run shell::tool_main to see
 * how a run sets itself up and takes itself down. The gate stands in for the platform: it logs the
 * calls and can be told to fail a step. Its log and core::job_state last for a whole test, so the
 * table loops clear the log before a row.
 */
#include "core/job_state.h"
#include "core/messages.h"
#include "shell/button_bar.h"
#include "shell/commands.h"
#include "shell/entry.h"
#include "shell/main_window.h"
#include "shell/title_frame.h"
#include "tool_fixture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using platform::Service;
using shell_test::RecordingGate;

class MainWindowTest : public shell_test::ToolFixture {};

// A message and its fate. Whether it reached the default procedure and what was returned are
// checked separately, so a message that is passed on but answered wrongly is caught too.
struct RouteCase {
    std::uint16_t message;
    std::uint16_t wparam;
    bool reaches_default; // passed on, or straight to the default procedure
    std::uint32_t result;
};

TEST_F(MainWindowTest, MessagesTheWindowConsumesNeverReachTheTitleBar) {
    // Not 0, so a returned default answer cannot be mistaken for the 0 of a consumed message.
    const std::uint32_t kDefault = 0x5EF; // what the gate's default procedure answers
    // For 0x503 the wParam decides: 4 is consumed and 9 is passed on. 0x504 is consumed even with
    // 9, and 0x505 goes through with either value.
    const RouteCase cases[] = {
        {0x200, 0, false, 0},
        {0x503, 4, false, 0},
        {0x503, 9, true, kDefault},
        {0x504, 9, false, 0},
        {0x505, 9, true, kDefault},
        {0x505, 4, true, kDefault},
        {0x535, 0, false, 0},
        {0x111, 0x123, true, kDefault},
        // The title bar takes its own notices and timer and answers them 0.
        {0x48, 2, false, 0},
        {0x113, 0xF000, false, 0},
    };
    for (const RouteCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.message << " wParam " << c.wparam);
        m_gate.clear_log();
        EXPECT_EQ(shell::main_window_procedure(RecordingGate::kWindow, c.message, c.wparam, 7),
                  c.result);
        const auto defaults = m_gate.calls_of(Service::DefaultProcedure);
        // The count must be exact: a second pass to the default procedure fails, and element 0 is
        // read only when there is one.
        ASSERT_EQ(defaults.size(), c.reaches_default ? 1U : 0U);
        if (c.reaches_default) {
            EXPECT_EQ(defaults[0].value, c.message);
            // Together with the message number this shows that the arguments arrive unchanged.
            EXPECT_EQ(defaults[0].wparam, c.wparam);
        }
    }
}

TEST_F(MainWindowTest, CreatePostsTheStartUpMessageAndDestroyCleansUp) {
    // Creation posts a message and leaves the start-up to its handler.
    shell::main_window_procedure(RecordingGate::kWindow, platform::msg::kCreate, 0, 0);
    ASSERT_EQ(m_gate.posted().size(), 1U);
    EXPECT_EQ(m_gate.posted()[0].message, shell::kStartUpMessage);

    // One leftover on the main unit and one on the card, so the clean-up has to cover both drives.
    put("D:\\DATA\\ZORVELT\\ZORVLTBT.BAT", "x");
    put("A:\\DATA\\ZORVELT\\ZORVLTTP.$$$", "x");
    // An arbitrary handle, put in place by hand as no bar was created here; the same value must
    // come back in the drop call.
    core::process.button_bar = 0x33;
    shell::main_window_procedure(RecordingGate::kWindow, platform::msg::kDestroy, 0, 0);
    ASSERT_EQ(m_gate.count(Service::DropButtonBar), 1U);
    EXPECT_EQ(m_gate.calls_of(Service::DropButtonBar)[0].bar, 0x33U);
    EXPECT_EQ(m_gate.count(Service::PostQuit), 1U);
    EXPECT_FALSE(std::filesystem::exists(host("D:\\DATA\\ZORVELT\\ZORVLTBT.BAT")));
    EXPECT_FALSE(std::filesystem::exists(host("A:\\DATA\\ZORVELT\\ZORVLTTP.$$$")));
}

TEST_F(MainWindowTest, FinishStartsTheApplicationTheToolReturnsTo) {
    struct FinishCase {
        const char* name;
        std::int16_t arg_count;
        const char* return_app;
        const char* started;
    };
    // The argument count is looked at first: with 1 the return path is ignored even though it is
    // filled in. With 2 that path is used, and an empty one falls back to the mail program.
    const FinishCase cases[] = {
        {"standalone start", 1, "I:\\AP\\OTHER.EXE", "J:\\AP\\ADDIN.EXE"},
        {"the linkage file's return path", 2, "I:\\AP\\OTHER.EXE", "I:\\AP\\OTHER.EXE"},
        {"no return path", 2, "", "I:\\AP\\MAIL.EXE"},
    };
    for (const FinishCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_gate.clear_log();
        core::process.arg_count = c.arg_count;
        // Written straight into the state that read_linkage would normally fill, so the finish
        // message can be tested without a linkage file.
        std::snprintf(core::job_state.linkage.return_app, sizeof core::job_state.linkage.return_app,
                      "%s", c.return_app);
        shell::main_window_procedure(RecordingGate::kWindow, shell::kFinishMessage, 0, 0);
        ASSERT_EQ(m_gate.started().size(), 1U);
        EXPECT_EQ(m_gate.started()[0], c.started);
    }
}

TEST_F(MainWindowTest, CommandsShowHelpOrRunTheJobThenFinish) {
    core::process.main_window = RecordingGate::kWindow;
    shell::handle_command(RecordingGate::kWindow, shell::kHelpCommand);
    const auto help = m_gate.calls_of(Service::Help);
    ASSERT_EQ(help.size(), 1U);
    EXPECT_EQ(help[0].window, RecordingGate::kWindow);
    EXPECT_EQ(help[0].text, "ZORVELT.UHP");
    EXPECT_EQ(help[0].value, 1000);
    // Help leaves the tool running: no finish message may follow it.
    EXPECT_TRUE(m_gate.posted().empty());

    // An id that is expected to do nothing. The log is not cleared in between, so the posted list
    // covers help and this command together.
    shell::handle_command(RecordingGate::kWindow, 0x4B8);
    EXPECT_TRUE(m_gate.posted().empty());

    // No request was read beforehand, and the finish message must still be posted, or the window
    // would stay open with nothing to end it.
    shell::handle_command(RecordingGate::kWindow, shell::kJobCommand);
    ASSERT_EQ(m_gate.posted().size(), 1U);
    EXPECT_EQ(m_gate.posted()[0].message, shell::kFinishMessage);
}

// Label bytes: `iconv -f UTF-8 -t CP932` of "  ﾍﾙﾌﾟ  " (Debian glibc).
const std::vector<std::uint8_t> kHelpTable = {
    0x01, 0x00, 0x20, 0x20, 0xCD, 0xD9, 0xCC, 0xDF, 0x20, 0x20, 0x00, 0x00, 0xB9, 0x04,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

// Follows one complete run with no linkage argument, then reads the gate's log and the state the
// run left behind. Nothing is reset between the checks, so the counts hold for the whole run.
TEST_F(MainWindowTest, AStandaloneRunRegistersShowsAndUndoesEverything) {
    // The tool's own path is given in lower case, unlike in the other tests.
    const char* argv[] = {"d:\\data\\zorvelt\\zorvelt.exe", nullptr};
    EXPECT_EQ(shell::tool_main(1, argv), 0);

    const auto classes = m_gate.calls_of(Service::RegisterClass);
    ASSERT_EQ(classes.size(), 1U);
    EXPECT_EQ(classes[0].text, "MainWin");
    EXPECT_EQ(classes[0].instance, RecordingGate::kInstance);
    const auto shown = m_gate.calls_of(Service::ShowWindow);
    ASSERT_EQ(shown.size(), 1U);
    EXPECT_EQ(shown[0].value, 9);
    EXPECT_EQ(m_gate.count(Service::Invalidate), 1U);
    EXPECT_EQ(m_gate.count(Service::Update), 1U);

    EXPECT_EQ(m_gate.button_table, kHelpTable);
    // The tool's own bitmap first; the title bar then loads its power icon.
    const auto bitmaps = m_gate.calls_of(Service::LoadBitmap);
    // Only a lower limit, because the title bar's own loads are in the same list.
    ASSERT_GE(bitmaps.size(), 1U);
    EXPECT_EQ(bitmaps[0].text, "ZORVELT_KB");
    // The frame outlives the run, so its contents can still be inspected after tool_main has
    // returned.
    const shell::TitleFrame& frame = shell::title_frame();
    EXPECT_EQ(frame.instance, RecordingGate::kInstance);
    EXPECT_NE(frame.bitmap, nullptr);
    EXPECT_EQ(std::string(frame.title), shell_test::sj(u8"圧縮／解凍ツール"));
    EXPECT_EQ(frame.flag, 1);

    EXPECT_EQ(core::job_state.launch_mode, core::LaunchMode::Standalone);
    EXPECT_EQ(m_gate.started(), std::vector<std::string>{"J:\\AP\\ADDIN.EXE"});
    // A fresh store has no tool-menu entries: the run registers them.
    EXPECT_EQ(m_gate.boxes(), std::vector<std::string>{core::message_text(25)});
    // Torn down in reverse: the bar, the class, the application.
    EXPECT_EQ(m_gate.count(Service::DropButtonBar), 1U);
    EXPECT_EQ(m_gate.count(Service::UnregisterClass), 1U);
    EXPECT_EQ(m_gate.count(Service::EndApplication), 1U);
    // The bitmap's buffer must be given up and its pointer cleared by the time the run returns.
    EXPECT_EQ(core::process.title_bitmap_buffer, nullptr);
    // The counts above say nothing about order; this fixes that ending the application is the last
    // call of the run.
    EXPECT_EQ(m_gate.calls.back().id, Service::EndApplication);
}

// Fails one start step at a time and checks that the steps before it are undone and that the
// failed step itself is not.
TEST_F(MainWindowTest, AFailedStartUndoesWhatSucceeded) {
    struct StartCase {
        const char* name;
        // Points at a switch in this fixture's gate, so the loop can set whichever fault the row
        // names.
        bool* fail;
        std::size_t unregisters;
        std::size_t ends;
    };
    // The rows follow the order of the start: application, class, window. A class that failed to
    // register is not unregistered but the application is ended, giving 0 and 1; a failed window
    // needs both, giving 1 and 1.
    const StartCase cases[] = {
        {"no application", &m_gate.fail_start_application, 0, 0},
        {"no class", &m_gate.fail_register_class, 0, 1},
        {"no window", &m_gate.fail_create_window, 1, 1},
    };
    const char* argv[] = {"D:\\DATA\\ZORVELT\\ZORVELT.EXE", nullptr};
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_gate.clear_log();
        // The gate is the same for all rows, so the previous row's switch must be cleared first;
        // otherwise the earlier fault would strike again and hide the later one.
        m_gate.fail_start_application = false;
        m_gate.fail_register_class = false;
        m_gate.fail_create_window = false;
        *c.fail = true;
        // A start that failed is not reported as a run that ended well.
        EXPECT_EQ(shell::tool_main(1, argv), 1);
        EXPECT_EQ(m_gate.count(Service::UnregisterClass), c.unregisters);
        EXPECT_EQ(m_gate.count(Service::EndApplication), c.ends);
        // The message loop must not be entered, since without a window nothing would end it.
        EXPECT_EQ(m_gate.count(Service::GetMessage), 0U);
    }
}

// A missing bar differs from the failed starts above: the window exists by then, so the run ends
// through the finish message, returns 0 and starts the caller.
TEST_F(MainWindowTest, WithoutAButtonBarTheRunEndsWithMessage21) {
    m_gate.fail_button_bar = true;
    const char* argv[] = {"D:\\DATA\\ZORVELT\\ZORVELT.EXE", "D:\\SYS\\LINK.DAT", nullptr};
    EXPECT_EQ(shell::tool_main(2, argv), 0);
    ASSERT_EQ(m_gate.boxes().size(), 1U);
    // No linkage file was written for this run, yet message 21 is the one shown and not 13, so the
    // bar is tried before the linkage file is read.
    EXPECT_EQ(m_gate.boxes()[0], std::string(core::message_text(21)));
    EXPECT_EQ(core::job_state.launch_mode, core::LaunchMode::FailedStart);
    EXPECT_EQ(m_gate.started(), std::vector<std::string>{"I:\\AP\\MAIL.EXE"});
}

} // namespace
