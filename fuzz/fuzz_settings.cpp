// Feeds bytes to the terminal's settings as terminal.conf. What is taken
// must write out and read back the same, and a fixed clock that is taken
// must be one the BIOS clock can give.

#include "settings/settings.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const terminal::SettingsResult first = terminal::parse_settings(text);
    if (!first.settings) {
        if (first.error.empty()) {
            __builtin_trap(); // a refusal always says why
        }
        return 0;
    }
    const terminal::Settings& s = *first.settings;
    if (!s.fixed_clock.empty() && !terminal::parse_fixed_clock(s.fixed_clock)) {
        __builtin_trap();
    }
    const terminal::SettingsResult again = terminal::parse_settings(terminal::format_settings(s));
    if (!again.settings || again.settings->fixed_clock != s.fixed_clock ||
        again.settings->card != s.card || again.settings->memory_bytes != s.memory_bytes) {
        __builtin_trap();
    }
    return 0;
}
