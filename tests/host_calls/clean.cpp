// Compiles as a source of the tool does: the gate's DOS with its members
// named like the host's calls, a record with a `time` field and the
// standard headers the tool uses.
#include "platform/dos.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace host_calls_test {

struct Stamp {
    std::uint16_t time = 0;
};

std::uint16_t copy_first_bytes(const char* from, const char* to, Stamp& stamp) {
    platform::Dos& dos = platform::dos();
    platform::FileHandle in = 0;
    if (dos.open(from, platform::open_mode::kRead, in) != platform::dos_error::kNone) {
        return 0;
    }
    std::array<char, 16> bytes{};
    std::uint16_t got = 0;
    dos.read(in, bytes.data(), static_cast<std::uint16_t>(bytes.size()), got);
    std::uint16_t date = 0;
    dos.get_file_time(in, stamp.time, date);
    dos.close(in);
    platform::FileHandle out = 0;
    if (dos.create(to, platform::attribute::kNormal, platform::open_mode::kWrite, out) !=
        platform::dos_error::kNone) {
        return 0;
    }
    std::uint16_t put = 0;
    dos.write(out, bytes.data(), got, put);
    dos.close(out);
    dos.rename(to, from);
    dos.remove(to);
    return std::strlen(bytes.data()) > 0 ? 1 : 0;
}

} // namespace host_calls_test
