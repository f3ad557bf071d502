// Feeds bytes to the archivers as an archive to extract: LHA.EXE (e and x),
// PKUNZIP.EXE (with and without folders) or UUDX.EXE, chosen by the first
// byte, on the terminal's DOS with its drives in memory. Whatever the
// bytes, the program must end with every file closed, write nothing
// outside its destination, leave no temporary file and change nothing of
// its input.

#include "dos/dos_machine.h"
#include "dos/host.h"
#include "programs/archivers.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void require(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

struct Run {
    const char* program;
    const char* input;
    const char* tail;
};

constexpr Run kRuns[] = {
    {"LHA", "IN.LZH", "e  D:\\DATA\\MAIL\\IN.LZH A:\\DATA\\WORK\\"},
    {"LHA", "IN.LZH", "x  D:\\DATA\\MAIL\\IN.LZH A:\\DATA\\WORK\\"},
    {"PKUNZIP", "IN.ZIP", "-d D:\\DATA\\MAIL\\IN.ZIP A:\\DATA\\WORK\\"},
    {"PKUNZIP", "IN.ZIP", " D:\\DATA\\MAIL\\IN.ZIP A:\\DATA\\WORK\\"},
    {"UUDX", "IN.UUE", "-O A:\\DATA\\WORK D:\\DATA\\MAIL\\IN.UUE"},
};

std::string upper(std::string text) {
    for (char& c : text) {
        c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
    }
    return text;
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const Run& run = kRuns[data[0] % std::size(kRuns)];
    const std::string archive(reinterpret_cast<const char*>(data + 1), size - 1);

    terminal::DosMachine dos(terminal::dos::memory_drives(8U << 20), settings(), &registry(),
                             nullptr);
    dos.set_vector(platform::interrupt::kVideo, &show_video);
    auto& a = *static_cast<terminal::dos::MemoryHost*>(dos.drive_host('A'));
    auto& d = *static_cast<terminal::dos::MemoryHost*>(dos.drive_host('D'));
    a.make_folders("DATA\\WORK");
    const std::string program = std::string("DATA\\ZORVELT\\") + run.program + ".EXE";
    d.put(program, terminal::marker_text(run.program));
    const std::string input = std::string("DATA\\MAIL\\") + run.input;
    d.put(input, archive);
    const std::vector<std::string> d_before = d.paths();

    std::uint16_t code = 0;
    const std::string path = "D:\\" + program;
    require(dos.exec(path.c_str(), run.tail, code) == platform::dos_error::kNone);

    require(dos.open_file_count() == 0);
    require(d.paths() == d_before && d.get(input) == archive);
    for (const char letter : {'I', 'J'}) {
        require(static_cast<terminal::dos::MemoryHost*>(dos.drive_host(letter))->paths().empty());
    }
    if (std::getenv("ZORVELT_FUZZ_SHOW") != nullptr) {
        for (const std::string& p : a.paths()) {
            std::fprintf(stderr, "A:\\%s\n", p.c_str());
        }
        std::fprintf(stderr, "exit %u\n", code);
    }
    for (const std::string& p : a.paths()) {
        require(p == "DATA\\" || p.rfind("DATA\\WORK\\", 0) == 0);
        // A temporary name may stay only where a member itself is called so.
        const std::size_t temp = p.find("ZVTMP");
        if (temp != std::string::npos && p.size() >= temp + 12 &&
            p.compare(temp + 8, 4, ".$$$") == 0) {
            require(upper(archive).find(p.substr(temp, 12)) != std::string::npos);
        }
    }
    return 0;
}
