#include "bios/bios_clock.h"

#include <charconv>
#include <string_view>

namespace terminal {

namespace {

// Handlers are plain functions, so the settings the clock reads live here.
const Settings* g_settings = nullptr;

std::uint8_t bcd(int value) {
    const int v = value % 100;
    return static_cast<std::uint8_t>(((v / 10) << 4) | (v % 10));
}

bool field(std::string_view text, std::size_t at, std::size_t length, int low, int high, int& out) {
    const char* first = text.data() + at;
    auto [ptr, ec] = std::from_chars(first, first + length, out);
    return ec == std::errc() && ptr == first + length && out >= low && out <= high;
}

// "YYYY-MM-DD HH:MM:SS"
bool parse_fixed(std::string_view text, std::tm& out) {
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' ||
        text[13] != ':' || text[16] != ':') {
        return false;
    }
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    if (!field(text, 0, 4, 1980, 2099, year) || !field(text, 5, 2, 1, 12, month) ||
        !field(text, 8, 2, 1, 31, day) || !field(text, 11, 2, 0, 23, hour) ||
        !field(text, 14, 2, 0, 59, minute) || !field(text, 17, 2, 0, 59, second)) {
        return false;
    }
    out = std::tm{};
    out.tm_year = year - 1900;
    out.tm_mon = month - 1;
    out.tm_mday = day;
    out.tm_hour = hour;
    out.tm_min = minute;
    out.tm_sec = second;
    return true;
}

void clock_handler(platform::Registers& regs) {
    const std::tm now = g_settings != nullptr ? bios_clock_time(*g_settings) : std::tm{};
    switch (regs.ah()) {
    case 0x02:
        regs.set_ch(bcd(now.tm_hour));
        regs.set_cl(bcd(now.tm_min));
        regs.set_dh(bcd(now.tm_sec));
        regs.set_dl(0);
        regs.set_carry(false);
        break;
    case 0x04: {
        const int year = now.tm_year + 1900;
        regs.set_ch(bcd(year / 100));
        regs.set_cl(bcd(year % 100));
        regs.set_dh(bcd(now.tm_mon + 1));
        regs.set_dl(bcd(now.tm_mday));
        regs.set_carry(false);
        break;
    }
    default:
        regs.set_carry(true);
        break;
    }
}

} // namespace

std::tm bios_clock_time(const Settings& settings) {
    std::tm out{};
    if (!settings.fixed_clock.empty() && parse_fixed(settings.fixed_clock, out)) {
        return out;
    }
    const std::time_t now = std::time(nullptr);
    localtime_r(&now, &out);
    return out;
}

void install_bios_clock(platform::Dos& dos, const Settings& settings) {
    g_settings = &settings;
    dos.set_vector(platform::interrupt::kClock, clock_handler);
}

} // namespace terminal
