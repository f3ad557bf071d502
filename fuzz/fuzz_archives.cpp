// Extracts the bytes as an LZH archive (first byte even) or a ZIP archive
// (odd) with LHA's and PKUNZIP's extraction on drives in memory. Whatever
// the bytes, nothing is written outside the destination folder, and no
// temporary file is left in it.

#include "programs/console.h"
#include "programs/extractor.h"
#include "support/temp_terminal.h"

#include <cstdint>
#include <string>

namespace {

void require(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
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
        require(!p.ends_with(".$$$"));                                // no temporary left behind
    }
    for (const char* letter : {"A", "I", "J"}) {
        require(terminal.drive(letter, path).paths().empty());
    }
    return 0;
}
