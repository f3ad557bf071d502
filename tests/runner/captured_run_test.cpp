// The captured run: the interpreter started through COMSPEC with the hook
// in place only while it runs, the INT 10h vector given back exactly, and
// the key wait that ends the run.

#include "core/process.h"
#include "fake_dos.h"
#include "recording_gate.h"
#include "runner/captured_run.h"
#include "runner/console_emulation.h"
#include "shell/tool_reset.h"
#include "storage/critical_error.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using platform::Registers;
using platform::Service;
using runner::console_state;

// This handler and the next do nothing when called; the tests only compare their addresses. This
// one stands for whatever held the INT 10h vector before the run and must be there again
// afterwards.
void bios_handler(Registers&) {}
void rogue_handler(Registers&) {}

// Prints as a DOS program would, one INT 10h call per character with AH = 0Eh (teletype output)
// and the character in AL, so 'H' goes out as AX = 0E48h. The cast to an unsigned byte keeps a
// character of 80h or more from sign-extending into AH and changing the function number.
void print(const char* text) {
    for (const char* p = text; *p != '\0'; ++p) {
        Registers regs{};
        regs.ax = static_cast<std::uint16_t>(0x0E00 | static_cast<std::uint8_t>(*p));
        platform::dos().raise_interrupt(platform::interrupt::kVideo, regs);
    }
}

// Window 5 matches the main window that SetUp sets.
platform::Message message(std::uint16_t number) {
    platform::Message m{};
    m.window = 5;
    m.message = number;
    return m;
}

// Gives the position of the first call with this id. The result is signed so that -1 can mean
// there was none.
std::ptrdiff_t index_of(const std::vector<runner_test::Call>& calls, Service id) {
    for (std::size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].id == id) {
            return static_cast<std::ptrdiff_t>(i);
        }
    }
    return -1;
}

class CapturedRun : public ::testing::Test {
protected:
    // The table tests also call this by hand before each row, because googletest runs it once per
    // test and not once per row. The window is set after the reset so that the reset cannot undo
    // it.
    void SetUp() override {
        shell::reset_tool_state();
        core::process.main_window = 5;
        dos.vectors[platform::interrupt::kVideo] = &bios_handler;
        // The key wait that ends a run takes two messages here: the key-down, then the one after
        // it.
        gate.script = {message(platform::msg::kKeyDown), message(platform::msg::kChar)};
    }
    runner_test::RecordingGate gate;
    runner_test::FakeDos dos;
};

struct RunCase {
    const char* name;
    bool comspec_set;
    std::uint16_t exec_error;
    std::uint16_t exec_code;
    std::string command;
    bool child_replaces_vector;
    std::int16_t result;
    // Says whether the interpreter is started at all, not whether that succeeds: the row with exec
    // error 2 has true here and still returns -1.
    bool runs;
};

TEST_F(CapturedRun, VectorComesBackAndResultIsTheInterpreters) {
    // The two long rows sit on either side of the DOS limit. A command tail has 128 bytes, of
    // which one is the length and one the closing carriage return, leaving 126. "/c " takes three,
    // so 123 characters just fit and 124 are refused before anything starts.
    const std::vector<RunCase> cases = {
        {"a run that ends with code 3", true, 0, 3, "D:\\DATA\\ZORVELT\\ZORVLTBT.BAT", false, 3,
         true},
        {"a run that prints nothing", true, 0, 0, "X", false, 0, true},
        {"a child that leaves its own INT 10h handler behind", true, 0, 0, "X", true, 0, true},
        {"no COMSPEC", false, 0, 0, "X", false, -1, false},
        {"the interpreter is missing", true, 2, 0, "X", false, -1, true},
        {"the longest command line a tail holds", true, 0, 0, std::string(123, 'C'), false, 0,
         true},
        {"a command line too long for a tail is not run cut short", true, 0, 0,
         std::string(124, 'C'), false, -1, false},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        gate.clear();
        dos.exec_calls = 0;
        dos.comspec = c.comspec_set ? std::optional<std::string>("I:\\COMMAND.COM") : std::nullopt;
        dos.exec_error = c.exec_error;
        dos.exec_code = c.exec_code;
        std::size_t exec_at = 0;
        bool hooked_during_run = false;
        // Runs in place of the interpreter and looks at the state in mid-run. It holds references
        // to this row's locals, so it has to be assigned anew for each row.
        dos.child = [&] {
            exec_at = gate.calls.size();
            hooked_during_run =
                dos.vectors[platform::interrupt::kVideo] == &runner::video_interrupt_handler;
            // A non-zero exit code doubles as the switch for printing, so the rows with code 0
            // also cover a silent child.
            if (c.exec_code != 0) {
                print("HI");
            }
            if (c.child_replaces_vector) {
                dos.vectors[platform::interrupt::kVideo] = &rogue_handler;
            }
        };

        EXPECT_EQ(runner::run_captured(c.command.c_str()), c.result);

        EXPECT_EQ(dos.vectors[platform::interrupt::kVideo], &bios_handler);
        EXPECT_EQ(dos.exec_calls, c.runs ? 1 : 0);
        if (c.runs) {
            EXPECT_EQ(dos.exec_program, "I:\\COMMAND.COM");
            EXPECT_EQ(dos.exec_tail, "/c " + c.command);
        }
        // Only the child sets exec_at and hooked_during_run, so these checks are limited to rows
        // where it is expected to run. As exec_at is the number of calls made before the child,
        // exec_at - 1 is the last of them.
        if (c.runs && c.exec_error == 0) {
            EXPECT_TRUE(hooked_during_run);
            // The area was cleared and the services announced before the
            // child ran; the run's context was held across it.
            const auto& calls = gate.calls;
            EXPECT_LT(index_of(calls, Service::FillRect),
                      index_of(calls, Service::ChildRunStarting));
            EXPECT_EQ(calls[exec_at - 1].id, Service::GetContext);
            EXPECT_EQ(calls[exec_at - 2].id, Service::ChildRunStarting);
        }
        if (c.exec_code != 0) {
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(console_state.line_buffer[0])),
                      "HI");
        }
        // Whatever happened, the key wait ran and the area was repainted.
        EXPECT_EQ(gate.of(Service::GetMessage).size(), 2U);
        // The end is announced even when no interpreter was started, as in the row without
        // COMSPEC.
        EXPECT_EQ(gate.of(Service::ChildRunEnded).size(), 1U);
        EXPECT_EQ(gate.of(Service::Invalidate).size(), 1U);
    }
}

struct WaitCase {
    const char* name;
    std::vector<std::uint16_t> script; // 0 is the quit message
    std::vector<std::uint16_t> dispatched;
    std::size_t left_in_queue;
};

TEST_F(CapturedRun, KeyWait) {
    using namespace platform::msg;
    // In the first row five messages are queued: two are dispatched, the key-down and the
    // character are taken without being dispatched, and one paint message stays behind.
    const std::vector<WaitCase> cases = {
        {"messages before the key are handled; the key and the one after it are not",
         {kPaint, kTimer, kKeyDown, kChar, kPaint},
         {kPaint, kTimer},
         1},
        {"any message after the key-down ends the wait", {kKeyDown, kTimer, kPaint}, {}, 1},
        {"a second key-down ends it too", {kKeyDown, kKeyDown, kChar}, {}, 1},
        {"a quit message ends the wait and is not passed on", {kPaint, 0, kPaint}, {kPaint}, 1},
        {"a quit message right after the key", {kKeyDown, 0, kPaint}, {}, 1},
    };
    for (const WaitCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        gate.clear();
        gate.script.clear();
        for (std::uint16_t m : c.script) {
            gate.script.push_back(message(m));
        }
        runner::run_captured("X");

        std::vector<std::uint16_t> dispatched;
        for (const auto& d : gate.of(Service::Dispatch)) {
            dispatched.push_back(static_cast<std::uint16_t>(d.value));
        }
        EXPECT_EQ(dispatched, c.dispatched);
        EXPECT_EQ(gate.script.size(), c.left_in_queue);
        EXPECT_TRUE(gate.of(Service::PostQuit).empty());
        // The repaint follows the last message taken, with nothing between.
        const auto& calls = gate.calls;
        // The wait can take several messages, so the scan runs to the end and keeps the index of
        // the last one taken.
        std::size_t last_get = 0;
        for (std::size_t i = 0; i < calls.size(); ++i) {
            if (calls[i].id == Service::GetMessage) {
                last_get = i;
            }
        }
        EXPECT_EQ(calls[last_get + 1].id, Service::ClientRect);
        EXPECT_EQ(calls[last_get + 2].id, Service::Invalidate);
        EXPECT_EQ(calls[last_get + 3].id, Service::Update);
    }
}

// Only the recorded error is cleared by the run; the critical error hook installed beforehand has
// to stay in place.
TEST_F(CapturedRun, ClearsTheCriticalErrorTheRunRecorded) {
    storage::install_critical_error_hook();
    dos.child = [] { storage::storage_state().last_critical_error = 3; };
    runner::run_captured("X");
    EXPECT_EQ(storage::storage_state().last_critical_error, 0);
    EXPECT_EQ(storage::storage_state().int24_hooked, 1);
}

} // namespace
