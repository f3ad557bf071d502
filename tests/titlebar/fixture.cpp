#include "fixture.h"

#include "platform/dos.h"
#include "titlebar/title_bar.h"

#include <atomic>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace titlebar_test {

namespace fs = std::filesystem;

namespace {

BiosTime g_time;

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
    static std::atomic<unsigned> serial{0};
    m_root = fs::temp_directory_path() /
             ("zorvelt-titlebar-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
    fs::remove_all(m_root);
    for (const char* dir : {"A", "D/SYS", "I/RAMINIT", "J/RAMINIT"}) {
        fs::create_directories(m_root / dir);
    }
    m_dos = std::make_unique<terminal::DosMachine>(m_root, m_settings, nullptr, nullptr);
    platform::install_dos(m_dos.get());
    set_clock(BiosTime{});
    m_dos->set_vector(platform::interrupt::kClock, bios_clock);
    titlebar::reset_title_bar_state();
}

void TitleBarFixture::TearDown() {
    platform::install_dos(nullptr);
    m_dos.reset();
    fs::remove_all(m_root);
}

void TitleBarFixture::set_clock(const BiosTime& time) {
    g_time = time;
}

fs::path TitleBarFixture::host(std::string_view dos_path) const {
    fs::path p = m_root / std::string(1, dos_path.at(0));
    std::string rest(dos_path.substr(3));
    std::stringstream parts(rest);
    std::string part;
    while (std::getline(parts, part, '\\')) {
        p /= part;
    }
    return p;
}

void TitleBarFixture::put(std::string_view dos_path, std::string_view bytes) {
    const fs::path file = host(dos_path);
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TitleBarFixture::get(std::string_view dos_path) const {
    std::ifstream in(m_dos->host_path(dos_path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool TitleBarFixture::exists(std::string_view dos_path) const {
    const fs::path file = m_dos->host_path(dos_path);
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
    record.resize(39, ' ');
    record += "\r\n";
    return record;
}

} // namespace titlebar_test
