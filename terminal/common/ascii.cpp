/*
 * Upper-cases text on a copy, either byte by byte or stepping over double-byte characters.
 */
#include "common/ascii.h"

#include "platform/sjis.h"

#include <cstdint>

namespace terminal {

std::string ascii_upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        c = ascii_upper(c);
    }
    return out;
}

std::string sjis_upper(std::string_view sjis) {
    std::string out(sjis);
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (platform::is_sjis_lead_byte(static_cast<std::uint8_t>(out[i]))) {
            // Together with the loop's own step this passes over the trail byte.
            ++i;
        } else {
            out[i] = ascii_upper(out[i]);
        }
    }
    return out;
}

} // namespace terminal
