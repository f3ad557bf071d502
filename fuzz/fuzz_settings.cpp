// Feeds bytes to terminal.conf's parser. A refused file names its line
// (one the text has); accepted settings are ones a terminal can start with,
// a fixed clock that is taken is one the BIOS clock can give, and what they
// are written as reads back as the same settings.

#include "settings/settings.h"
#include "support/require.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using fuzz_support::require;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const terminal::SettingsResult result = terminal::parse_settings(text);
    const auto lines = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
    if (!result.settings) {
        require(result.error.rfind("line ", 0) == 0);
        const int line = std::atoi(result.error.c_str() + 5);
        require(line >= 1 && line <= lines);
        return 0;
    }
    const terminal::Settings& s = *result.settings;
    require(s.memory_bytes >= 64U * 1024U && s.memory_bytes <= 640U * 1024U);
    for (const char letter : {'A', 'D', 'I', 'J'}) {
        const terminal::DriveGeometry& d = *s.drive(letter);
        require(d.cluster_bytes >= 512 && d.cluster_bytes % 512 == 0);
    }
    require(s.fixed_clock.empty() || terminal::parse_fixed_clock(s.fixed_clock).has_value());
    const std::string written = terminal::format_settings(s);
    const terminal::SettingsResult again = terminal::parse_settings(written);
    require(again.settings.has_value() && terminal::format_settings(*again.settings) == written);
    require(again.settings->fixed_clock == s.fixed_clock && again.settings->card == s.card &&
            again.settings->memory_bytes == s.memory_bytes);
    return 0;
}
