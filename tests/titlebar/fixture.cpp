/*
 * Gives each title-bar test an emulated DOS on a temporary folder and a BIOS clock it can set.
 * SetUp installs the machine and hooks the clock interrupt; the handler answers from one shared
 * time, which set_clock replaces. TearDown undoes this, and the file helpers work on the same
 * folder through DOS paths.
 */
#include "fixture.h"

#include "platform/dos.h"
#include "shell/tool_reset.h"
#include "test_support/temp_store.h"
#include "titlebar/title_bar.h"

namespace titlebar_test {

namespace fs = std::filesystem;

namespace {

BiosTime g_time;

// 45 becomes 0x45. Hundreds are lost, so the caller splits a year: 1999 goes out as 0x19 and 0x99.
std::uint8_t bcd(int v) {
    return static_cast<std::uint8_t>(((v / 10 % 10) << 4) | (v % 10));
}

void bios_clock(platform::Registers& regs) {
    if (regs.ah() == 0x02) {
        regs.set_ch(bcd(g_time.hour));
        regs.set_cl(bcd(g_time.minute));
        regs.set_dh(bcd(g_time.second));
    } else if (regs.ah() == 0x04) {
        regs.set_ch(bcd(g_time.year / 100));
        regs.set_cl(bcd(g_time.year % 100));
        regs.set_dh(bcd(g_time.month));
        regs.set_dl(bcd(g_time.day));
    }
}

} // namespace

void TitleBarFixture::SetUp() {
    m_root =
        test_support::fresh_folder("zorvelt-titlebar", {"A", "D/SYS", "I/RAMINIT", "J/RAMINIT"});
    m_dos = std::make_unique<terminal::DosMachine>(m_root, m_settings, nullptr, nullptr);
    platform::install_dos(m_dos.get());
    set_clock(BiosTime{});
    m_dos->set_vector(platform::interrupt::kClock, bios_clock);
    shell::reset_tool_state();
}

void TitleBarFixture::TearDown() {
    shell::reset_tool_state();
    // The global pointer is cleared before the machine is destroyed, so it never points to a dead
    // object.
    platform::install_dos(nullptr);
    m_dos.reset();
    fs::remove_all(m_root);
}

void TitleBarFixture::set_clock(const BiosTime& time) {
    g_time = time;
}

fs::path TitleBarFixture::host(std::string_view dos_path) const {
    return test_support::host_path(m_root, dos_path);
}

void TitleBarFixture::put(std::string_view dos_path, std::string_view bytes) {
    test_support::write_file(host(dos_path), bytes);
}

std::string TitleBarFixture::get(std::string_view dos_path) const {
    return test_support::read_file(m_dos->host_path(dos_path));
}

bool TitleBarFixture::exists(std::string_view dos_path) const {
    const fs::path file = m_dos->host_path(dos_path);
    // An empty path means that the DOS path has no host file.
    return !file.empty() && fs::exists(file);
}

std::string settings_area(std::string_view city, char summer) {
    std::string area(0x500, '\0');
    area.replace(0x4A8, city.size(), city);
    area[0x4A8 + 3] = summer;
    return area;
}

std::string city_record(std::string_view code, std::string_view difference) {
    std::string record(code);
    record.resize(3, ' ');
    record += std::string(30, 'N');
    record += difference;
    // 3 + 30 + 6 characters make 39; CR LF brings the record to 41.
    record.resize(39, ' ');
    record += "\r\n";
    return record;
}

} // namespace titlebar_test
