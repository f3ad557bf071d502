// Peak memory of LHA.EXE compressing one large file on the terminal's DOS,
// for files of several sizes: each run is a child process, and its peak
// resident size (getrusage) is printed beside gzip -6's on the same file.
// The file repeats the text and ELF corpora and a stretch of random bytes,
// so that the compressor, the sampling and the stored form all take part.
//   build/<dir>/bench/lha_memory [MiB...]   (default: 20 200)

#include "archivers/archivers.h"
#include "archivers_corpora.h"
#include "dos/dos_machine.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

void make_input(const fs::path& path, std::size_t mib) {
    const auto text = bench_corpora::read_file(bench_corpora::corpus("text"));
    const auto elf = bench_corpora::read_file(bench_corpora::corpus("elf"));
    const auto noise = bench_corpora::read_file(bench_corpora::corpus("random"));
    std::ofstream out(path, std::ios::binary);
    const std::vector<std::uint8_t>* parts[] = {&text, &elf, &noise};
    std::size_t left = mib << 20;
    for (std::size_t i = 0; left > 0; ++i) {
        const auto& part = *parts[i % 3];
        const std::size_t n = std::min(left, part.size());
        out.write(reinterpret_cast<const char*>(part.data()), static_cast<std::streamsize>(n));
        left -= n;
    }
}

// Runs LHA on a fresh store holding `input`; exits with LHA's code.
[[noreturn]] void compress_in_child(const fs::path& store, const fs::path& input) {
    for (const char* d : {"A", "D", "I", "J"}) {
        fs::create_directories(store / d);
    }
    fs::create_directories(store / "D/DATA/ZORVELT");
    fs::create_directories(store / "D/DATA/OUT");
    std::ofstream(store / "D/DATA/ZORVELT/LHA.EXE") << terminal::marker_text("LHA");
    fs::create_directories(store / "D/DATA/MAIL");
    fs::create_hard_link(input, store / "D/DATA/MAIL/BIG.DAT");
    terminal::Settings settings;
    settings.drive_d.capacity_bytes = 2048U << 20;
    settings.drive_d.cluster_bytes = 32768;
    terminal::ProgramRegistry registry;
    terminal::register_archivers(registry);
    terminal::DosMachine dos(store, settings, &registry, nullptr);
    dos.set_vector(0x10, [](platform::Registers&) {});
    std::uint16_t code = 0;
    const std::uint16_t r = dos.exec("D:\\DATA\\ZORVELT\\LHA.EXE",
                                     "a D:\\DATA\\OUT\\OUT.LZH D:\\DATA\\MAIL\\BIG.DAT", code);
    std::_Exit(r == 0 ? code : 255);
}

// Peak resident KiB of a child running `body`; -1 when it failed.
template <typename Body>
long peak_kib(Body body) {
    const pid_t pid = fork();
    if (pid == 0) {
        body();
    }
    int status = 0;
    struct rusage usage {};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        return -1;
    }
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::size_t> sizes;
    for (int i = 1; i < argc; ++i) {
        sizes.push_back(std::strtoul(argv[i], nullptr, 10));
    }
    if (sizes.empty()) {
        sizes = {20, 200};
    }
    const fs::path root = bench_corpora::root() / "memory";
    // A child starts with what the parent holds: a child doing nothing,
    // forked at the same moment, gives that floor.
    std::printf("%-10s %-14s %-18s %-12s %s\n", "file MiB", "LHA peak MiB", "gzip -6 peak MiB",
                "floor MiB", "archive MiB");
    for (const std::size_t mib : sizes) {
        fs::remove_all(root);
        fs::create_directories(root);
        const fs::path input = root / "input.dat";
        // Made in a child, so that the parent holds nothing of it.
        if (peak_kib([&] {
                make_input(input, mib);
                std::_Exit(0);
            }) < 0) {
            return 1;
        }
        const fs::path store = root / "store";
        const long floor = peak_kib([] { std::_Exit(0); });
        const long ours = peak_kib([&] { compress_in_child(store, input); });
        const std::string gzip = "gzip -6 -c " + input.string() + " > /dev/null";
        const long peer = peak_kib([&] {
            execl("/bin/sh", "sh", "-c", gzip.c_str(), static_cast<char*>(nullptr));
            std::_Exit(127);
        });
        const fs::path archive = store / "D/DATA/OUT/OUT.LZH";
        std::printf(
            "%-10zu %-14.1f %-18.1f %-12.1f %.1f\n", mib, static_cast<double>(ours) / 1024.0,
            static_cast<double>(peer) / 1024.0, static_cast<double>(floor) / 1024.0,
            fs::exists(archive) ? static_cast<double>(fs::file_size(archive)) / 1048576.0 : -1.0);
    }
    fs::remove_all(root);
    return 0;
}
