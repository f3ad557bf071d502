// Extracts the bytes as an LZH archive (first byte even) or a ZIP archive
// (odd) with LHA's and PKUNZIP's extraction on a temporary store. Whatever
// the bytes, nothing is written outside the destination folder, and no
// temporary file is left in it.

#include "programs/console.h"
#include "programs/extractor.h"
#include "support/temp_terminal.h"

#include <cstdint>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

void require(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

struct Terminal : fuzz_support::TempTerminal {
    Terminal() : TempTerminal("zorvelt-fuzz-archives", {"D/IN", "D/OUT"}) {
        dos->set_vector(0x10, [](platform::Registers&) {});
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Terminal terminal;
    if (size == 0) {
        return 0;
    }
    fs::remove_all(terminal.root / "D/OUT");
    fs::create_directories(terminal.root / "D/OUT");
    terminal.put("D/IN/ARC.DAT", data + 1, size - 1);
    terminal::archivers::Console console(*terminal.dos, platform::kStdOut);
    terminal::archivers::ExtractOptions options;
    options.format = (data[0] & 1) != 0 ? terminal::archivers::ArchiveFormat::Zip
                                        : terminal::archivers::ArchiveFormat::Lzh;
    options.keep_folders = (data[0] & 2) != 0;
    terminal::archivers::extract_archive(*terminal.dos, console, "D:\\IN\\ARC.DAT", "D:\\OUT",
                                         options);
    std::size_t outside = 0;
    for (const auto& e : fs::recursive_directory_iterator(terminal.root)) {
        const std::string rel = fs::relative(e.path(), terminal.root).generic_string();
        if (rel != "D" && rel.rfind("D/IN", 0) != 0 && rel.rfind("D/OUT", 0) != 0) {
            ++outside;
        }
        require(e.path().extension() != ".$$$"); // no temporary left behind
    }
    require(outside == 0);
    return 0;
}
