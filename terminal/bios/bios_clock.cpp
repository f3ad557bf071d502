/*
 * Answers clock interrupts with the time or date in BCD registers, taken at each call from the
 * fixed clock in the settings or, failing that, from the host. install_bios_clock hands the
 * handler its settings.
 */
#include "bios/bios_clock.h"

namespace terminal {

namespace {

// Handlers are plain functions, so the settings the clock reads live here.
const Settings* g_settings = nullptr;

std::uint8_t bcd(int value) {
    // Two digits go into one byte, so the year 2024 is sent as 20h and 24h by two calls.
    const int v = value % 100;
    return static_cast<std::uint8_t>(((v / 10) << 4) | (v % 10));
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
        // tm counts years from 1900 and months from 0.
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
    if (!settings.fixed_clock.empty()) {
        if (const auto fixed = parse_fixed_clock(settings.fixed_clock)) {
            return *fixed;
        }
    }
    const std::time_t now = std::time(nullptr);
    localtime_r(&now, &out);
    return out;
}

void install_bios_clock(platform::Dos& dos, const Settings& settings) {
    // Set before the vector, so that the handler has its settings from its first call on.
    g_settings = &settings;
    dos.set_vector(platform::interrupt::kClock, clock_handler);
}

} // namespace terminal
