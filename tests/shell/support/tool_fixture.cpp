/*
 * Sets up and takes down the simulated terminal around each test, and turns recorded events into
 * command lines. The DOS machine is given pointers to the fixture's program registry and event
 * recorder, so both are filled before it is built and must outlive it. Files are put by DOS path
 * and land in the temporary store below m_root.
 */
#include "tool_fixture.h"

#include "command/interpreter.h"
#include "config/tool_table.h"
#include "core/job_state.h"
#include "platform/dos.h"
#include "platform/sjis.h"
#include "shell/tool_reset.h"
#include "storage/critical_error.h"
#include "test_support/temp_store.h"

#include <algorithm>

namespace shell_test {

namespace fs = std::filesystem;

std::string sj(std::u8string_view utf8) {
    return platform::to_sjis(utf8);
}

void ToolFixture::SetUp() {
    m_root = test_support::fresh_folder("zorvelt-shell",
                                        {"A/DATA", "D/DATA/ZORVELT", "D/SYS", "I/AP", "J/AP"});
    m_gate.reset();
    platform::install_device_gate(&m_gate);
    m_events.events.clear();
    m_programs = terminal::ProgramRegistry{};
    terminal::register_command_interpreter(m_programs, &m_events);
    // Needs m_root, which is why the store folder is made first.
    put_program("I:\\COMMAND.COM", "COMMAND");
    m_dos = std::make_unique<terminal::DosMachine>(m_root, m_settings, &m_programs, &m_events);
    platform::install_dos(m_dos.get());
    shell::reset_tool_state();
    storage::install_critical_error_hook();
}

std::vector<std::string> EventRecorder::command_lines() const {
    std::vector<std::string> lines;
    for (const terminal::Event& e : events) {
        if (e.name != "command") {
            continue;
        }
        for (const auto& [key, value] : e.fields) {
            if (key == "line" && std::holds_alternative<std::string>(value)) {
                // The interpreter keeps the blank that follows its "/c".
                const std::string& line = std::get<std::string>(value);
                // A line of blanks only gives npos, which min turns into the line's length, so
                // substr returns an empty string instead of throwing.
                lines.push_back(line.substr(std::min(line.find_first_not_of(' '), line.size())));
            }
        }
    }
    return lines;
}

void ToolFixture::TearDown() {
    shell::reset_tool_state();
    // The global pointer is cleared before the machine it points to is destroyed.
    platform::install_dos(nullptr);
    m_dos.reset();
    fs::remove_all(m_root);
}

fs::path ToolFixture::host(std::string_view dos_path) const {
    return test_support::host_path(m_root, dos_path);
}

void ToolFixture::put(std::string_view dos_path, std::string_view bytes) {
    test_support::write_file(host(dos_path), bytes);
}

void ToolFixture::put_program(std::string_view dos_path, std::string_view name) {
    put(dos_path, "ZVPROG " + std::string(name) + "\r\n");
}

// Call after SetUp, since it changes the machine in m_dos. The gate has to agree with it: card
// power is 0 for LowBattery and 1 for the other states.
void ToolFixture::set_card(terminal::CardState state) {
    m_settings.card = state;
    m_dos->set_card_state(state);
    m_gate.card_power = state == terminal::CardState::LowBattery ? 0 : 1;
}

} // namespace shell_test
