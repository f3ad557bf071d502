// Feeds bytes to the extractors as an archive lying in the folder it is
// extracted into, beside a document and the folder's list of documents.
// The first byte picks LHA e, PKUNZIP -d or UUDX; the rest is the archive.
// Whatever the bytes, every file that was there stays as it was, nothing
// appears outside the folder, and none of the store's own names is made.

#include "dos/dos_machine.h"
#include "programs/archivers.h"
#include "programs/program.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kNote = "the user's own note\r\n";
constexpr std::string_view kList = std::string_view("AFCH\1\0\0\0NOTE.TXT", 16);

void no_output(platform::Registers&) {}

struct Terminal {
    fs::path root;
    terminal::Settings settings;
    terminal::ProgramRegistry programs;
    std::unique_ptr<terminal::DosMachine> dos;

    Terminal() {
        root = fs::temp_directory_path() / ("zorvelt-fuzz-extract-" + std::to_string(::getpid()));
        fs::create_directories(root / "D/DATA/ZORVELT");
        for (const char* name : {"LHA", "PKUNZIP", "UUDX"}) {
            put(root / "D/DATA/ZORVELT" / (std::string(name) + ".EXE"),
                terminal::marker_text(name));
        }
        terminal::register_archivers(programs);
        dos = std::make_unique<terminal::DosMachine>(root, settings, &programs, nullptr);
        dos->set_vector(platform::interrupt::kVideo, &no_output);
    }
    ~Terminal() { fs::remove_all(root); }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    static void put(const fs::path& path, std::string_view bytes) {
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    static std::string read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

bool is_store_name(std::string name) {
    for (char& c : name) {
        c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
    const std::size_t dot = name.find('.');
    return name == "DIRINFO.SYS" || name == "DATAINFO.SYS" || name == "ADRINFO.SYS" ||
           name == "CONTRL.FIL" || name.starts_with("^W") ||
           (dot != std::string::npos && name.substr(dot + 1) == "ADR");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Terminal t;
    if (size == 0) {
        return 0;
    }
    const fs::path mail = t.root / "D/DATA/MAIL";
    fs::remove_all(mail);
    fs::create_directories(mail);
    static constexpr const char* kArchives[] = {"IN.LZH", "IN.ZIP", "IN.UUE"};
    const unsigned kind = data[0] % 3U;
    const std::string_view archive(reinterpret_cast<const char*>(data) + 1, size - 1);
    Terminal::put(mail / kArchives[kind], archive);
    Terminal::put(mail / "NOTE.TXT", kNote);
    Terminal::put(mail / "DIRINFO.SYS", kList);

    static constexpr const char* kRuns[][2] = {
        {"D:\\DATA\\ZORVELT\\LHA.EXE", "e  D:\\DATA\\MAIL\\IN.LZH D:\\DATA\\MAIL\\"},
        {"D:\\DATA\\ZORVELT\\PKUNZIP.EXE", "-d  D:\\DATA\\MAIL\\IN.ZIP D:\\DATA\\MAIL\\"},
        {"D:\\DATA\\ZORVELT\\UUDX.EXE", "-O   D:\\DATA\\MAIL D:\\DATA\\MAIL\\IN.UUE"},
    };
    std::uint16_t code = 0;
    t.dos->exec(kRuns[kind][0], kRuns[kind][1], code);

    if (Terminal::read(mail / "NOTE.TXT") != kNote ||
        Terminal::read(mail / "DIRINFO.SYS") != kList ||
        Terminal::read(mail / kArchives[kind]) != archive) {
        __builtin_trap(); // a file that was there changed
    }
    for (const auto& e : fs::directory_iterator(t.root)) {
        if (e.path().filename() != "D") {
            __builtin_trap(); // written outside the folder
        }
    }
    for (const auto& e : fs::directory_iterator(t.root / "D")) {
        if (e.path().filename() != "DATA") {
            __builtin_trap();
        }
    }
    for (const auto& e : fs::recursive_directory_iterator(t.root / "D/DATA")) {
        const fs::path relative = fs::relative(e.path(), t.root / "D/DATA");
        const std::string top = relative.begin()->string();
        if (top != "MAIL" && top != "ZORVELT") {
            __builtin_trap(); // written outside the folder
        }
        const std::string name = e.path().filename().string();
        if (top == "MAIL" && name != "DIRINFO.SYS" && is_store_name(name)) {
            __builtin_trap(); // a name the store keeps for itself
        }
    }
    return 0;
}
