#pragma once
// A fresh terminal for one test of the tool: a temporary store folder with
// the drive folders, the terminal's DOS on it, the recording gate, and the
// tool's states reset with the critical-error hook installed.

#include "dos/dos_machine.h"
#include "programs/program.h"
#include "recording_gate.h"
#include "settings/events.h"
#include "settings/settings.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace shell_test {

// Keeps the terminal's events: the command lines the interpreter ran and
// the programs that ended.
class EventRecorder final : public terminal::EventLog {
public:
    void record(const terminal::Event& event) override { events.push_back(event); }
    // The "line" of every "command" event, in order.
    std::vector<std::string> command_lines() const;
    std::vector<terminal::Event> events;
};

class ToolFixture : public ::testing::Test {
public:
    void SetUp() override;
    void TearDown() override;

    // Writes `bytes` to the host file of a DOS path such as
    // "D:\DATA\ZORVELT\ZORVELT.INI" (drive letter and backslashes mapped).
    void put(std::string_view dos_path, std::string_view bytes);
    // A program marker file ("ZVPROG NAME") at a DOS path.
    void put_program(std::string_view dos_path, std::string_view name);
    std::filesystem::path host(std::string_view dos_path) const;

    // Remakes the DOS with another card state.
    void set_card(terminal::CardState state);

    std::filesystem::path m_root;
    EventRecorder m_events;
    terminal::ProgramRegistry m_programs;
    terminal::Settings m_settings;
    std::unique_ptr<terminal::DosMachine> m_dos;
    RecordingGate m_gate;
};

// The Shift-JIS form of a UTF-8 text.
std::string sj(std::u8string_view utf8);

} // namespace shell_test
