// Extracts the bytes as an LZH archive (first byte even) or a ZIP archive
// (odd) with LHA's and PKUNZIP's extraction on drives in memory. Whatever
// the bytes, nothing is written outside the destination folder, and no
// temporary file is left in it.

#include "archivers/console.h"
#include "archivers/extractor.h"
#include "support/require.h"
#include "support/temp_terminal.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace {

using fuzz_support::require;

bool digits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// One of the extractor's temporary names (ZVTMPnnn.$$$, ZVnnnnnn.$$$); a
// member may be called so itself, and then its file stays.
bool is_temporary_name(std::string_view name) {
    if (name.size() != 12 || !name.ends_with(".$$$")) {
        return false;
    }
    return (name.starts_with("ZVTMP") && digits(name.substr(5, 3))) ||
           (name.starts_with("ZV") && digits(name.substr(2, 6)));
}

bool archive_names(const std::uint8_t* data, std::size_t size, std::string_view name) {
    std::string upper(reinterpret_cast<const char*>(data), size);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return upper.find(name) != std::string::npos;
}

struct Terminal : fuzz_support::TempTerminal {
    Terminal() : TempTerminal({"D/IN", "D/OUT"}) {
        dos->set_vector(0x10, [](platform::Registers&) {});
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Terminal terminal;
    if (size == 0) {
        return 0;
    }
    terminal.remove("D/OUT");
    std::string out;
    terminal.drive("D/OUT", out).make_folders(out);
    terminal.put("D/IN/ARC.DAT", data + 1, size - 1);
    terminal::archivers::Console console(*terminal.dos, platform::kStdOut);
    terminal::archivers::ExtractOptions options;
    options.format = (data[0] & 1) != 0 ? terminal::archivers::ArchiveFormat::Zip
                                        : terminal::archivers::ArchiveFormat::Lzh;
    options.keep_folders = (data[0] & 2) != 0;
    terminal::archivers::extract_archive(*terminal.dos, console, "D:\\IN\\ARC.DAT", "D:\\OUT",
                                         options);
    std::string path;
    for (const std::string& p : terminal.drive("D", path).paths()) {
        require(p.rfind("IN\\", 0) == 0 || p.rfind("OUT\\", 0) == 0); // nothing outside
        // No temporary is left behind, unless a member is called so.
        const std::string_view name = std::string_view(p).substr(p.rfind('\\') + 1);
        require(!is_temporary_name(name) || archive_names(data + 1, size - 1, name));
    }
    for (const char* letter : {"A", "I", "J"}) {
        require(terminal.drive(letter, path).paths().empty());
    }
    return 0;
}
