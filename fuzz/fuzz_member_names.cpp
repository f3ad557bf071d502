// Feeds bytes to the mapping of archive member names to DOS names: as a
// member path (UTF-8, from the archive library), as a uuencoded file's name
// (Shift-JIS) and as one element. Every name it accepts must be a valid,
// already normalised DOS 8.3 name that is no device, and so must each
// numbered variant of it.

#include "archivers/member_names.h"
#include "common/dos_devices.h"
#include "dos/name_rules.h"
#include "support/require.h"

#include <cstdint>
#include <string>

namespace {

using terminal::archivers::MemberPath;
using terminal::archivers::NameVerdict;

using fuzz_support::require;

void require_dos_name(const std::string& name) {
    std::string normal;
    require(terminal::dos_names::normalise(name, normal, false, false) && normal == name);
    require(!terminal::is_dos_device_name(name) && name != "." && name != "..");
}

void check(const MemberPath& path) {
    if (path.verdict != NameVerdict::Ok) {
        require(!terminal::archivers::verdict_text(path.verdict).empty());
        return;
    }
    for (const std::string& folder : path.folders) {
        require_dos_name(folder);
    }
    require_dos_name(path.name);
    for (unsigned n = 1; n < 12; n += 5) {
        require_dos_name(terminal::archivers::numbered_variant(path.name, n));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    check(terminal::archivers::map_member_path(text));
    const MemberPath file = terminal::archivers::map_file_name(text);
    check(file);
    require(file.folders.empty());
    bool changed = false;
    const std::string element = terminal::archivers::dos_short_name(text, changed);
    if (!element.empty()) {
        std::string normal;
        require(terminal::dos_names::normalise(element, normal, false, false) && normal == element);
    }
    return 0;
}
