// The cost of the DOS layer's name mapping and confinement: opening,
// reading and closing files, and listing a folder, with 500 files in it.

#include "dos/dos_machine.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 500;

class BenchStore {
public:
    BenchStore() {
        m_root = fs::temp_directory_path() / ("zv-dos-bench-" + std::to_string(::getpid()));
        for (const char* d : {"A", "D", "I", "J"}) {
            fs::create_directories(m_root / d);
        }
        const fs::path folder = m_root / "D" / "DATA" / "BENCH";
        fs::create_directories(folder);
        const std::string body(1024, 'x');
        for (int i = 0; i < kFiles; ++i) {
            std::ofstream(folder / name(i), std::ios::binary) << body;
        }
        m_dos =
            std::make_unique<terminal::DosMachine>(m_root, terminal::Settings{}, nullptr, nullptr);
    }
    ~BenchStore() {
        m_dos.reset();
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }
    static std::string name(int i) {
        char text[16];
        std::snprintf(text, sizeof(text), "F%04d.TXT", i);
        return text;
    }
    terminal::DosMachine& dos() { return *m_dos; }

private:
    fs::path m_root;
    std::unique_ptr<terminal::DosMachine> m_dos;
};

BenchStore& store() {
    static BenchStore s;
    return s;
}

void open_read_close(benchmark::State& state, const char* prefix) {
    terminal::DosMachine& dos = store().dos();
    char buffer[1024];
    int i = 0;
    for (auto _ : state) {
        const std::string path = std::string(prefix) + BenchStore::name(i);
        i = (i + 1) % kFiles;
        platform::FileHandle h = 0;
        if (dos.open(path.c_str(), platform::open_mode::kRead, h) != 0) {
            state.SkipWithError("open failed");
            break;
        }
        std::uint16_t done = 0;
        dos.read(h, buffer, sizeof(buffer), done);
        benchmark::DoNotOptimize(done);
        dos.close(h);
    }
    state.SetItemsProcessed(state.iterations());
}

// Names as stored on the host: found by a direct look-up.
void BM_OpenReadClose(benchmark::State& state) {
    open_read_close(state, "D:\\DATA\\BENCH\\");
}
BENCHMARK(BM_OpenReadClose);

// Lower-case DOS names still match the upper-case host names directly.
void BM_OpenReadCloseLowerCase(benchmark::State& state) {
    open_read_close(state, "d:\\data\\bench\\");
}
BENCHMARK(BM_OpenReadCloseLowerCase);

// A name that is not there costs a scan of the folder.
void BM_OpenMissing(benchmark::State& state) {
    terminal::DosMachine& dos = store().dos();
    for (auto _ : state) {
        platform::FileHandle h = 0;
        benchmark::DoNotOptimize(dos.open("D:\\DATA\\BENCH\\NONE.TXT", 0, h));
    }
}
BENCHMARK(BM_OpenMissing);

void BM_FindFirstNext(benchmark::State& state) {
    terminal::DosMachine& dos = store().dos();
    std::int64_t found = 0;
    for (auto _ : state) {
        platform::FindData data;
        for (auto e = dos.find_first("D:\\DATA\\BENCH\\*.*", 0, data); e == 0;
             e = dos.find_next(data)) {
            ++found;
        }
    }
    if (found != state.iterations() * kFiles) {
        state.SkipWithError("wrong number of files found");
    }
    state.SetItemsProcessed(found);
}
BENCHMARK(BM_FindFirstNext)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
