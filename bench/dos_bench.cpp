// The cost of the DOS layer's name mapping and confinement: opening,
// reading and closing files, and listing a folder, with 500 files in it,
// on the store's folder and on a FAT16 image side by side.

#include "dos/dos_machine.h"
#include "dos/fat_host.h"
#include "fat/volume.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

// Also the wrap-around point for the benchmarks that step through the names, and the count a full
// listing must reach.
constexpr int kFiles = 500;
constexpr std::uint64_t kImageBytes = 16U * 1024U * 1024U;

enum class Medium { Folder, Image };

// Owns a temporary folder and the DOS machine working on it. After construction dos() is null if
// the image could not be made or opened, so callers have to test it.
class BenchStore {
public:
    explicit BenchStore(Medium medium) {
        // Both stores are alive at once in one process, so the suffix keeps their folders apart;
        // the process id does the same for parallel runs.
        m_root = fs::temp_directory_path() / ("zv-dos-bench-" + std::to_string(::getpid()) +
                                              (medium == Medium::Image ? "-image" : "-folder"));
        for (const char* d : {"A", "D", "I", "J"}) {
            fs::create_directories(m_root / d);
        }
        const std::string body(1024, 'x');
        if (medium == Medium::Folder) {
            const fs::path folder = m_root / "D" / "DATA" / "BENCH";
            fs::create_directories(folder);
            for (int i = 0; i < kFiles; ++i) {
                std::ofstream(folder / name(i), std::ios::binary) << body;
            }
            // The files are already in place, written by the host, when the machine is created
            // over the folder.
            m_dos = std::make_unique<terminal::DosMachine>(m_root, terminal::Settings{}, nullptr,
                                                           nullptr);
            return;
        }
        // The main unit on an image, its files written through the DOS.
        const fs::path image = m_root / "main.img";
        std::string error;
        terminal::dos::Drives own;
        if (terminal::fat::format(image, kImageBytes, "BENCH", error)) {
            own['D'] = terminal::dos::open_fat_host(image, {}, error);
        }
        // Reached with an empty drive when either format or open_fat_host failed. Returning here
        // leaves m_dos null, which the benchmarks report as "no store".
        if (!own['D']) {
            std::fprintf(stderr, "no image: %s\n", error.c_str());
            return;
        }
        m_dos = std::make_unique<terminal::DosMachine>(m_root, terminal::Settings{}, nullptr,
                                                       nullptr, std::move(own));
        // The folders are made one level at a time, parent first.
        m_dos->make_directory("D:\\DATA");
        m_dos->make_directory("D:\\DATA\\BENCH");
        for (int i = 0; i < kFiles; ++i) {
            const std::string path = "D:\\DATA\\BENCH\\" + name(i);
            platform::FileHandle h = 0;
            std::uint16_t done = 0;
            // A file that cannot be created is left out without a message; it shows up later as a
            // failed open or search, or as a wrong count.
            if (m_dos->create(path.c_str(), 0, platform::open_mode::kWrite, h) == 0) {
                m_dos->write(h, body.data(), static_cast<std::uint16_t>(body.size()), done);
                m_dos->close(h);
            }
        }
    }
    ~BenchStore() {
        // The machine goes first, because its drives live under m_root. The error_code overload
        // then keeps a failed removal from throwing out of the destructor.
        m_dos.reset();
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }
    // The destructor deletes the folder, so a second owner of the same root would lose its files.
    BenchStore(const BenchStore&) = delete;
    BenchStore& operator=(const BenchStore&) = delete;
    // Gives F0000.TXT to F0499.TXT for the indices in use. Set-up and benchmarks both call it, so
    // the names written and the names looked up cannot drift apart.
    static std::string name(int i) {
        char text[16];
        std::snprintf(text, sizeof(text), "F%04d.TXT", i);
        return text;
    }
    terminal::DosMachine* dos() { return m_dos.get(); }

private:
    fs::path m_root;
    std::unique_ptr<terminal::DosMachine> m_dos;
};

// One store of each medium, made on first use.
terminal::DosMachine* store(Medium medium) {
    // This line runs for either medium, so asking for the image first builds the folder store too.
    // The benchmarks call store before their timing loop, which keeps the set-up out of the
    // results.
    static BenchStore folder(Medium::Folder);
    if (medium == Medium::Folder) {
        return folder.dos();
    }
    static BenchStore image(Medium::Image);
    return image.dos();
}

// The prefix is joined to the name as it is, so it must end in a backslash. The path is built
// inside the loop and its cost is part of the measured time.
void open_read_close(benchmark::State& state, Medium medium, const char* prefix) {
    terminal::DosMachine* dos = store(medium);
    if (dos == nullptr) {
        state.SkipWithError("no store");
        return;
    }
    // As large as each file's body, so a single read can take the whole file.
    char buffer[1024];
    int i = 0;
    for (auto _ : state) {
        const std::string path = std::string(prefix) + BenchStore::name(i);
        // Steps through all the files and wraps: round 500 opens F0499.TXT and round 501 starts
        // again at F0000.TXT.
        i = (i + 1) % kFiles;
        platform::FileHandle h = 0;
        if (dos->open(path.c_str(), platform::open_mode::kRead, h) != 0) {
            state.SkipWithError("open failed");
            // SkipWithError does not leave the loop by itself, so the break is needed.
            break;
        }
        std::uint16_t done = 0;
        dos->read(h, buffer, sizeof(buffer), done);
        benchmark::DoNotOptimize(done);
        dos->close(h);
    }
    state.SetItemsProcessed(state.iterations());
}

// Names as stored: found by a direct look-up.
void BM_OpenReadClose(benchmark::State& state, Medium medium) {
    open_read_close(state, medium, "D:\\DATA\\BENCH\\");
}
// The captured word becomes part of the benchmark's name, as in BM_OpenReadClose/folder, so the
// two media can be told apart or filtered.
BENCHMARK_CAPTURE(BM_OpenReadClose, folder, Medium::Folder);
BENCHMARK_CAPTURE(BM_OpenReadClose, image, Medium::Image);

// Lower-case DOS names still match the upper-case stored names directly.
void BM_OpenReadCloseLowerCase(benchmark::State& state, Medium medium) {
    open_read_close(state, medium, "d:\\data\\bench\\");
}
BENCHMARK_CAPTURE(BM_OpenReadCloseLowerCase, folder, Medium::Folder);
BENCHMARK_CAPTURE(BM_OpenReadCloseLowerCase, image, Medium::Image);

// A name that is not there costs a scan of the folder.
void BM_OpenMissing(benchmark::State& state, Medium medium) {
    terminal::DosMachine* dos = store(medium);
    if (dos == nullptr) {
        state.SkipWithError("no store");
        return;
    }
    for (auto _ : state) {
        platform::FileHandle h = 0;
        // BenchStore makes no file of this name, so failure is the expected result; it is neither
        // checked nor followed by a close.
        benchmark::DoNotOptimize(dos->open("D:\\DATA\\BENCH\\NONE.TXT", 0, h));
    }
}
BENCHMARK_CAPTURE(BM_OpenMissing, folder, Medium::Folder);
BENCHMARK_CAPTURE(BM_OpenMissing, image, Medium::Image);

void BM_FindFirstNext(benchmark::State& state, Medium medium) {
    terminal::DosMachine* dos = store(medium);
    if (dos == nullptr) {
        state.SkipWithError("no store");
        return;
    }
    std::int64_t found = 0;
    for (auto _ : state) {
        platform::FindData data;
        // A nonzero result ends the walk, so each round covers the whole folder and the time is
        // for 500 entries, not one.
        for (auto e = dos->find_first("D:\\DATA\\BENCH\\*.*", 0, data); e == 0;
             e = dos->find_next(data)) {
            ++found;
        }
    }
    // found adds up over all rounds: three rounds must give 1500. An extra entry fails the check
    // just as a missing one does.
    if (found != state.iterations() * kFiles) {
        state.SkipWithError("wrong number of files found");
    }
    state.SetItemsProcessed(found);
}
BENCHMARK_CAPTURE(BM_FindFirstNext, folder, Medium::Folder)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FindFirstNext, image, Medium::Image)->Unit(benchmark::kMicrosecond);

// A search for one name among the 500, as a listing of a few records asks.
void BM_FindOneName(benchmark::State& state, Medium medium) {
    terminal::DosMachine* dos = store(medium);
    if (dos == nullptr) {
        state.SkipWithError("no store");
        return;
    }
    int i = 0;
    for (auto _ : state) {
        const std::string path = "D:\\DATA\\BENCH\\" + BenchStore::name(i);
        i = (i + 1) % kFiles;
        platform::FindData data;
        // The pattern is a full name without wildcards, so the first match answers the search and
        // find_next is not called.
        if (dos->find_first(path.c_str(), 0, data) != 0) {
            state.SkipWithError("not found");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_FindOneName, folder, Medium::Folder);
BENCHMARK_CAPTURE(BM_FindOneName, image, Medium::Image);

} // namespace

// The static stores are destroyed after main returns, and that is when their temporary folders are
// removed.
BENCHMARK_MAIN();
