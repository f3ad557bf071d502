// Feeds bytes to the clock as the settings area's city bytes and as both
// city files, read through the terminal's DOS with its drives in memory. The
// difference must stay within two digits of hours and minutes plus the
// summer hour, every file must be closed, and the shifted time valid.

#include "support/temp_terminal.h"
#include "titlebar/clock.h"

#include <cstdint>
#include <string>

namespace {

struct Terminal : fuzz_support::TempTerminal {
    Terminal() : TempTerminal({"D/SYS", "J/RAMINIT"}) {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Terminal terminal;
    const std::string input(reinterpret_cast<const char*>(data), size);
    // The first 14 bytes (or fewer) are the clock's settings; the rest is a
    // city file, the terminal's and the user's alike.
    const std::size_t settings_bytes = size < 14 ? size : 14;
    terminal.put("D/SYS/cmsarea.dat", std::string(0x4A8, '\0') + input.substr(0, settings_bytes));
    terminal.put("J/RAMINIT/toshi.dat", input.substr(settings_bytes));
    terminal.put("D/SYS/userct.dat", input.substr(settings_bytes));

    titlebar::reset_clock_state();
    const std::int16_t minutes = titlebar::zone_offset();
    if (minutes < -6039 || minutes > 6099 || terminal.dos->open_file_count() != 0) {
        __builtin_trap();
    }
    titlebar::ClockTime t;
    t.year = 2024;
    t.month = 5;
    t.day = 6;
    t.hour = 9;
    if (titlebar::shift_time(&t, minutes, titlebar::kMinutes) != 0 ||
        titlebar::valid_date(&t) == 0 || titlebar::valid_time(&t) == 0) {
        __builtin_trap();
    }
    return 0;
}
