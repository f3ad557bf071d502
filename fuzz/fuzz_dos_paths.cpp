// Feeds bytes to the terminal's DOS as a run of calls on paths, with its
// drives in memory: each call is an operation byte and a NUL-ended path
// (a rename a second one). Whatever the paths, every entry a drive ends up
// holding must be a valid DOS 8.3 name no deeper than DOS reaches, every
// file must be closed again, and the current folder must read back as one
// that a change of folder accepts.

#include "common/dos_devices.h"
#include "dos/dos_machine.h"
#include "dos/host.h"
#include "dos/name_rules.h"
#include "platform/sjis.h"
#include "support/require.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

namespace attr = platform::attribute;

using fuzz_support::require;

// A cursor over the fuzz bytes, which it does not own. Reads past the end give 0 or an empty
// string, so input that stops in the middle of a call still forms a complete one.
struct Input {
    const char* data;
    std::size_t size;

    bool empty() const { return size == 0; }
    std::uint8_t byte() {
        if (size == 0) {
            return 0;
        }
        --size;
        return static_cast<std::uint8_t>(*data++);
    }
    // The NUL is consumed but not returned, so the result holds no NUL and c_str() passes it on
    // whole. The end of the input ends a path too.
    std::string path() {
        std::string out;
        while (size > 0) {
            const char c = *data++;
            --size;
            if (c == '\0') {
                break;
            }
            out += c;
        }
        return out;
    }
};

// Normalising must succeed and change nothing: a name that would still be altered, such as one in
// the wrong case, was stored without going through the rules. Device names need their own check.
void require_dos_name(const std::string& part) {
    std::string normal;
    require(terminal::dos_names::normalise(part, normal, false, false) && normal == part);
    require(!terminal::is_dos_device_name(part));
}

// Each path's elements, split where a '\\' is no second byte of a pair.
void check_names(const terminal::dos::MemoryHost& host) {
    for (const std::string& path : host.paths()) {
        std::size_t depth = 0;
        std::string part;
        for (std::size_t i = 0; i < path.size(); ++i) {
            const auto c = static_cast<std::uint8_t>(path[i]);
            // Takes both bytes of a pair at once, since the second may be 0x5C, the code of '\\':
            // 0x83 0x5C is one character, not the end of an element. A lead byte that ends the
            // path has no partner and is added alone.
            if (platform::is_sjis_lead_byte(c) && i + 1 < path.size()) {
                part += path.substr(i++, 2);
            } else if (c == '\\') {
                require_dos_name(part);
                part.clear();
                ++depth;
            } else {
                part += static_cast<char>(c);
            }
        }
        // A path that ends in '\\' has already had its last element counted, so "DATA\\MAIL\\"
        // gives depth 2 and "DATA\\MAIL\\X.TXT" gives 3.
        if (!part.empty()) {
            require_dos_name(part);
            ++depth;
        }
        require(depth <= 33);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const terminal::Settings settings = [] {
        terminal::Settings s;
        s.memory_bytes = 4096; // no program runs: a small arena to set up
        return s;
    }();
    // A new machine for each input, so that a crash can be replayed from its bytes alone. Only the
    // constant settings are shared between runs.
    terminal::DosMachine dos(terminal::dos::memory_drives(1U << 20), settings, nullptr, nullptr);
    auto& d = *static_cast<terminal::dos::MemoryHost*>(dos.drive_host('D'));
    d.put("DATA\\MAIL\\X.TXT", "x");
    d.put("DATA\\README.TXT", "readme");
    Input in{reinterpret_cast<const char*>(data), size};
    for (int call = 0; call < 64 && !in.empty(); ++call) {
        // One byte picks the operation by its remainder and gives the argument by its high bits:
        // 0x24 is 36, so operation 0, an open with mode 2.
        const std::uint8_t op = in.byte();
        const std::string path = in.path();
        const char* p = path.c_str();
        platform::FileHandle h = 0;
        std::uint16_t done = 0;
        switch (op % 12) {
        case 0:
            if (dos.open(p, op >> 4 & 3, h) == 0) {
                char buffer[16];
                dos.read(h, buffer, sizeof buffer, done);
                require(dos.close(h) == 0);
            }
            break;
        case 1:
            // op >> 4 is at most 15, so the mask leaves attributes 0 to 7 and drops bit 3, which
            // marks a volume label in DOS.
            if (dos.create(p, static_cast<std::uint8_t>((op >> 4) & 0x27), 0, h) == 0) {
                dos.write(h, "bytes\n", 6, done);
                require(dos.close(h) == 0);
            }
            break;
        case 2:
            dos.make_directory(p);
            break;
        case 3:
            dos.remove_directory(p);
            break;
        case 4:
            dos.remove(p);
            break;
        case 5: {
            const std::string to = in.path();
            dos.rename(p, to.c_str());
            break;
        }
        case 6: {
            platform::FindData f;
            // f carries the search from one call to the next, so it must be the same object
            // throughout.
            for (std::uint16_t e = dos.find_first(p, static_cast<std::uint8_t>(op >> 4), f); e == 0;
                 e = dos.find_next(f)) {
                require(f.name[sizeof f.name - 1] == '\0');
            }
            break;
        }
        case 7:
            dos.change_directory(p);
            break;
        case 8: {
            std::uint8_t a = 0;
            if (dos.get_attributes(p, a) == 0) {
                // Flips the hidden bit when bit 5 of op is set, as in 0x20 (operation 8);
                // otherwise the attributes are written back as read.
                dos.set_attributes(p, static_cast<std::uint8_t>(a ^ (op >> 4 & attr::kHidden)));
            }
            break;
        }
        case 9: {
            platform::FileStatus st;
            dos.status(p, st);
            break;
        }
        case 10:
            dos.set_current_drive(static_cast<std::uint8_t>(op >> 4));
            break;
        default:
            dos.set_attributes(p, static_cast<std::uint8_t>(op >> 4));
            break;
        }
        // Checked after each call, failed ones included, so a leaked handle is caught at the call
        // that leaked it.
        require(dos.open_file_count() == 0);
    }
    for (const char letter : {'A', 'D', 'I', 'J'}) {
        check_names(*static_cast<terminal::dos::MemoryHost*>(dos.drive_host(letter)));
    }
    char cwd[64];
    require(dos.current_directory(0, cwd) == 0);
    // DOS reports the folder without its leading '\\'; without adding it, the path would be taken
    // relative to the current folder.
    const std::string back = std::string("\\") + cwd;
    if (std::getenv("ZORVELT_FUZZ_SHOW") != nullptr) {
        std::fprintf(stderr, "drive %u cwd \\%s\n", dos.current_drive(), cwd);
        for (const char letter : {'A', 'D', 'I', 'J'}) {
            for (const std::string& p :
                 static_cast<terminal::dos::MemoryHost*>(dos.drive_host(letter))->paths()) {
                std::fprintf(stderr, "%c:\\%s\n", letter, p.c_str());
            }
        }
    }
    // Fails if an earlier call removed or renamed the current folder without the machine noticing.
    require(dos.change_directory(back.c_str()) == 0);
    return 0;
}
