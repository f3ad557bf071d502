#include "resources/help.h"

#include "platform/sjis.h"

namespace terminal {

std::string help_file_bytes() {
    static constexpr const char8_t* kLines[] = {
        u8"圧縮／解凍ツール　ヘルプ",
    };
    std::string out;
    for (const char8_t* line : kLines) {
        out += platform::to_sjis(line);
        out += "\r\n";
    }
    return out;
}

} // namespace terminal
