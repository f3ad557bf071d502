// Feeds bytes to the archivers as an archive to extract: LHA.EXE (e and x),
// PKUNZIP.EXE (with and without folders) or UUDX.EXE, into another folder or
// into the folder that holds the archive, chosen by the first byte, on the
// terminal's DOS with its drives in memory. The destination already holds a
// document and the folder's list of documents. Whatever the bytes, the
// program must end with every file closed, keep every file that was there as
// it was, write nothing outside its destination, make none of the store's own
// names and leave no temporary file.

#include "archivers/archivers.h"
#include "dos/dos_machine.h"
#include "dos/host.h"
#include "platform/sjis.h"
#include "support/require.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

using fuzz_support::require;

struct Run {
    const char* program;
    const char* input;
    const char* options; // before the archive (LHA, PKUNZIP) or the folder (UUDX)
};

constexpr Run kRuns[] = {
    {"LHA", "IN.LZH", "e  "},   {"LHA", "IN.LZH", "x  "},  {"PKUNZIP", "IN.ZIP", "-d "},
    {"PKUNZIP", "IN.ZIP", " "}, {"UUDX", "IN.UUE", "-O "},
};

constexpr std::string_view kNote = "the user's own note\r\n";
constexpr std::string_view kList = std::string_view("AFCH\1\0\0\0NOTE.TXT", 16);

std::string upper(std::string text) {
    for (char& c : text) {
        c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
    }
    return text;
}

// The names the store keeps for itself in a document folder.
bool is_store_name(std::string path) {
    if (!path.empty() && path.back() == '\\') {
        path.pop_back();
    }
    // The last separator that is no second byte of a double-byte character
    // (0x5C is the trail byte of some).
    std::size_t start = 0;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (platform::is_sjis_lead_byte(static_cast<std::uint8_t>(path[i])) &&
            i + 1 < path.size()) {
            ++i;
        } else if (path[i] == '\\') {
            start = i + 1;
        }
    }
    const std::string name = upper(path.substr(start));
    const std::size_t dot = name.find('.');
    return name == "DIRINFO.SYS" || name == "DATAINFO.SYS" || name == "ADRINFO.SYS" ||
           name == "CONTRL.FIL" || name.starts_with("^W") ||
           (dot != std::string::npos && name.substr(dot + 1) == "ADR");
}

// ZORVELT_FUZZ_SHOW set: what the program printed and left goes to stderr.
void show_video(platform::Registers& regs) {
    if (regs.ah() == 0x0E && std::getenv("ZORVELT_FUZZ_SHOW") != nullptr) {
        std::fputc(regs.al(), stderr);
    }
}

const terminal::ProgramRegistry& registry() {
    static const terminal::ProgramRegistry programs = [] {
        terminal::ProgramRegistry r;
        terminal::register_archivers(r);
        return r;
    }();
    return programs;
}

const terminal::Settings& settings() {
    static const terminal::Settings s = [] {
        terminal::Settings out;
        // Small drives, so a member that claims gigabytes ends soon.
        out.drive_a.capacity_bytes = 4U << 20;
        out.drive_d.capacity_bytes = 4U << 20;
        out.memory_bytes = 4096; // the archivers keep no DOS memory blocks
        return out;
    }();
    return s;
}

using Contents = std::map<std::string, std::optional<std::string>>;

Contents contents(const terminal::dos::MemoryHost& host) {
    Contents out;
    for (const std::string& p : host.paths()) {
        out[p] = host.get(p);
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const Run& run = kRuns[data[0] % std::size(kRuns)];
    // Into the archive's own folder on D, or into a folder on the card.
    const bool in_place = (data[0] / std::size(kRuns)) % 2 != 0;
    const std::string archive(reinterpret_cast<const char*>(data + 1), size - 1);

    terminal::DosMachine dos(terminal::dos::memory_drives(8U << 20), settings(), &registry(),
                             nullptr);
    dos.set_vector(platform::interrupt::kVideo, &show_video);
    auto& a = *static_cast<terminal::dos::MemoryHost*>(dos.drive_host('A'));
    auto& d = *static_cast<terminal::dos::MemoryHost*>(dos.drive_host('D'));
    const char dest_drive = in_place ? 'D' : 'A';
    const std::string dest_folder = in_place ? "DATA\\MAIL" : "DATA\\WORK";
    auto& dest = in_place ? d : a;
    dest.make_folders(dest_folder);
    dest.put(dest_folder + "\\NOTE.TXT", kNote);
    dest.put(dest_folder + "\\DIRINFO.SYS", kList);
    const std::string program = std::string("DATA\\ZORVELT\\") + run.program + ".EXE";
    d.put(program, terminal::marker_text(run.program));
    const std::string input = std::string("DATA\\MAIL\\") + run.input;
    d.put(input, archive);
    const Contents a_before = contents(a);
    const Contents d_before = contents(d);

    const std::string dest_dos = std::string(1, dest_drive) + ":\\" + dest_folder;
    const std::string input_dos = "D:\\" + input;
    const std::string tail = std::string(run.options) + (std::string_view(run.program) == "UUDX"
                                                             ? dest_dos + " " + input_dos
                                                             : input_dos + " " + dest_dos + "\\");
    std::uint16_t code = 0;
    const std::string path = "D:\\" + program;
    require(dos.exec(path.c_str(), tail.c_str(), code) == platform::dos_error::kNone);

    require(dos.open_file_count() == 0);
    for (const char letter : {'I', 'J'}) {
        require(static_cast<terminal::dos::MemoryHost*>(dos.drive_host(letter))->paths().empty());
    }
    if (std::getenv("ZORVELT_FUZZ_SHOW") != nullptr) {
        for (const char letter : {'A', 'D'}) {
            for (const std::string& p :
                 static_cast<terminal::dos::MemoryHost*>(dos.drive_host(letter))->paths()) {
                std::fprintf(stderr, "%c:\\%s\n", letter, p.c_str());
            }
        }
        std::fprintf(stderr, "exit %u\n", code);
    }
    const std::string dest_prefix = dest_folder + "\\";
    for (const auto* pair : {&a_before, &d_before}) {
        const Contents& before = *pair;
        const Contents after = contents(pair == &a_before ? a : d);
        const bool is_dest = (pair == &a_before) == !in_place;
        // Every file that was there stays as it was.
        for (const auto& [p, bytes] : before) {
            const auto found = after.find(p);
            require(found != after.end() && found->second == bytes);
        }
        for (const auto& [p, bytes] : after) {
            if (before.contains(p)) {
                continue;
            }
            // Anything new lies in the destination and is no name of the store's.
            require(is_dest && p.rfind(dest_prefix, 0) == 0);
            require(!is_store_name(p));
            // A temporary name may stay only where a member itself is called so.
            const std::size_t temp = p.find("ZVTMP");
            if (temp != std::string::npos && p.size() >= temp + 12 &&
                p.compare(temp + 8, 4, ".$$$") == 0) {
                require(upper(archive).find(p.substr(temp, 12)) != std::string::npos);
            }
        }
    }
    return 0;
}
