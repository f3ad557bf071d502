// The cost of working on a card image in place: opening, reading 1 KB and
// closing a file, listing a folder of 500 entries, and creating, writing
// and closing 500 files, on a 4 MB (FAT12) and a 16 MB (FAT16) card.

#include "fat/volume.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
namespace fat = terminal::fat;

// Builds card images in a temporary directory and times volume operations on them through Google
// Benchmark. The open/read and listing benchmarks share one mounted, pre-filled volume per card
// size, while the creating benchmark formats and mounts a card of its own for each iteration.
// Setup stays out of the measured time, either by running before the loop or with the timer
// paused. The images go when main removes the directory after the run.
constexpr int kFiles = 500;

std::string name(int i) {
    char text[16];
    // The zero-padded number gives names of one length: 7 becomes F0007.TXT, nine characters and a
    // NUL, well inside the buffer.
    std::snprintf(text, sizeof(text), "F%04d.TXT", i);
    return text;
}

fs::path bench_dir() {
    // Built on the first call only; the process id in the name keeps simultaneous runs from
    // sharing images.
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("zv-fat-bench-" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

// A freshly formatted card of `kb` KB with DATA\BENCH empty.
fs::path fresh_card(std::uint32_t kb, const std::string& file) {
    const fs::path image = bench_dir() / file;
    std::string error;
    if (!fat::format(image, std::uint64_t{kb} * 1024, "BENCH", error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::abort();
    }
    // This mount ends when the function returns, so callers open the image anew. DATA has to exist
    // before BENCH can be made inside it.
    auto v = fat::Volume::open(image, {}, error);
    v->make_directory({"DATA"});
    v->make_directory({"DATA", "BENCH"});
    return image;
}

// A card with 500 files of 1 KB in DATA\BENCH, kept mounted.
fat::Volume& filled(std::uint32_t kb) {
    static std::map<std::uint32_t, std::unique_ptr<fat::Volume>> volumes;
    // The first request for a size inserts a null pointer, which triggers the filling below; later
    // calls, including the library's repeated runs of a benchmark, get the same mounted volume.
    auto& v = volumes[kb];
    if (!v) {
        const fs::path image = fresh_card(kb, "filled-" + std::to_string(kb) + ".img");
        std::string error;
        v = fat::Volume::open(image, {}, error);
        const std::string body(1024, 'x');
        for (int i = 0; i < kFiles; ++i) {
            fat::FileId id = 0;
            v->create_file({"DATA", "BENCH", name(i)}, 0, id);
            std::size_t done = 0;
            v->write(id, body.data(), body.size(), done);
            v->close(id);
        }
    }
    return *v;
}

void BM_FatOpenReadClose(benchmark::State& state) {
    fat::Volume& v = filled(static_cast<std::uint32_t>(state.range(0)));
    char buffer[1024];
    int i = 0;
    for (auto _ : state) {
        fat::FileId id = 0;
        if (v.open_file({"DATA", "BENCH", name(i)}, false, id) != fat::Error::None) {
            state.SkipWithError("open failed");
            break;
        }
        // Steps through the files in turn and wraps from 499 to 0, so successive opens look up
        // different names.
        i = (i + 1) % kFiles;
        std::size_t done = 0;
        v.read(id, buffer, sizeof(buffer), done);
        benchmark::DoNotOptimize(done);
        v.close(id);
    }
    state.SetItemsProcessed(state.iterations());
}
// The arguments are card sizes in KB, which the function reads back with state.range(0).
BENCHMARK(BM_FatOpenReadClose)->Arg(4096)->Arg(16384)->Unit(benchmark::kMicrosecond);

void BM_FatListFolder(benchmark::State& state) {
    fat::Volume& v = filled(static_cast<std::uint32_t>(state.range(0)));
    std::int64_t found = 0;
    std::vector<fat::Entry> list;
    for (auto _ : state) {
        v.list({"DATA", "BENCH"}, list);
        found += static_cast<std::int64_t>(list.size()) - 2; // "." and ".."
    }
    // Checked once after the loop to keep the test out of the timing: three iterations must have
    // found 1500 files.
    if (found != state.iterations() * kFiles) {
        state.SkipWithError("wrong number of files found");
    }
    state.SetItemsProcessed(found);
}
BENCHMARK(BM_FatListFolder)->Arg(4096)->Arg(16384)->Unit(benchmark::kMicrosecond);

// Each iteration fills an empty folder of a fresh card with 500 files.
void BM_FatCreateWriteClose500(benchmark::State& state) {
    const auto kb = static_cast<std::uint32_t>(state.range(0));
    const std::string body(1024, 'y');
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path image = fresh_card(kb, "create-" + std::to_string(kb) + ".img");
        std::string error;
        auto v = fat::Volume::open(image, {}, error);
        state.ResumeTiming();
        for (int i = 0; i < kFiles; ++i) {
            fat::FileId id = 0;
            if (v->create_file({"DATA", "BENCH", name(i)}, 0, id) != fat::Error::None) {
                state.SkipWithError("create failed");
                break;
            }
            std::size_t done = 0;
            v->write(id, body.data(), body.size(), done);
            v->close(id);
        }
        state.PauseTiming();
        // Unmounts while the clock is stopped; left to the end of the scope, the volume would be
        // destroyed in measured time. It also lets go of the image before the next iteration
        // formats the same path.
        v.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_FatCreateWriteClose500)->Arg(4096)->Arg(16384)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    // The volumes held by filled() are still mounted here, as statics are destroyed after main
    // returns. With the error code, a failed removal does not throw.
    fs::remove_all(bench_dir(), ec);
    return 0;
}
