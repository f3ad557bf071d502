// What the launcher's synchronisation of every folder costs before each
// start of the tool, on a main unit of 20 folders of 500 files each: the
// usual start, when the lists are in step already; the first start after
// the host added a file to one folder and removed one from another; and
// the whole store synchronised, as when every folder changed. And the
// usual start on a fresh store of `store init` (six folders on the main
// unit, the card's DATA), the cost a one-file job pays.

#include "dos/dos_machine.h"
#include "platform/dos.h"
#include "store_init.h"
#include "store_sync.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr int kFolders = 20;
constexpr int kFiles = 500;

class BenchStore {
public:
    BenchStore() {
        m_root = fs::temp_directory_path() / ("zv-launcher-bench-" + std::to_string(::getpid()));
        for (const char* d : {"A", "D/SYS", "I", "J"}) {
            fs::create_directories(m_root / d);
        }
        const std::string body(256, 'x');
        for (int f = 0; f < kFolders; ++f) {
            const fs::path folder = folder_path(f);
            fs::create_directories(folder);
            for (int i = 0; i < kFiles; ++i) {
                char name[16];
                // Every tenth file is a UST document, whose title is read from it.
                std::snprintf(name, sizeof name, "F%04d.%s", i, i % 10 == 0 ? "UST" : "TXT");
                std::ofstream(folder / name, std::ios::binary) << body;
            }
        }
        // 10 000 files of one cluster each need more than the usual 8 MiB.
        terminal::Settings settings;
        settings.drive_d.capacity_bytes = 64U * 1024U * 1024U;
        m_dos = std::make_unique<terminal::DosMachine>(m_root, settings, nullptr, nullptr);
        platform::install_dos(m_dos.get());
    }
    ~BenchStore() {
        platform::install_dos(nullptr);
        m_dos.reset();
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }
    const fs::path& root() const { return m_root; }
    fs::path folder_path(int f) const {
        char name[16];
        std::snprintf(name, sizeof name, "FOLDER%02d", f);
        return m_root / "D" / "DATA" / name;
    }

private:
    fs::path m_root;
    std::unique_ptr<terminal::DosMachine> m_dos;
};

void BM_SyncAStoreInStep(benchmark::State& state) {
    BenchStore store;

    if (const std::size_t n = app::sync_whole_store(false);
        n != kFolders) { // registers every file once
        state.SkipWithError(("the first synchronisation did " + std::to_string(n)).c_str());
        return;
    }
    for (auto _ : state) {
        if (app::sync_whole_store(false) != kFolders) {
            state.SkipWithError("a folder failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kFolders * kFiles);
}
BENCHMARK(BM_SyncAStoreInStep)->Unit(benchmark::kMillisecond);

void BM_SyncAfterTheHostChangedTwoFolders(benchmark::State& state) {
    BenchStore store;
    if (app::sync_whole_store(false) != kFolders) {
        state.SkipWithError("the first synchronisation failed");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        std::ofstream(store.folder_path(3) / "ADDED.TXT") << "new";
        fs::remove(store.folder_path(7) / "F0001.TXT");
        state.ResumeTiming();
        if (app::sync_whole_store(false) != kFolders) {
            state.SkipWithError("a folder failed");
            break;
        }
        state.PauseTiming();
        fs::remove(store.folder_path(3) / "ADDED.TXT");
        std::ofstream(store.folder_path(7) / "F0001.TXT") << "back";
        app::sync_whole_store(false);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SyncAfterTheHostChangedTwoFolders)->Unit(benchmark::kMillisecond);

void BM_SyncEveryFolder(benchmark::State& state) {
    BenchStore store;
    if (app::sync_whole_store(false) != kFolders) {
        state.SkipWithError("the first synchronisation failed");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        for (int f = 0; f < kFolders; ++f) {
            // Bytes past a list's records: the synchronisation cuts them.
            std::ofstream(store.folder_path(f) / "DIRINFO.SYS", std::ios::binary | std::ios::app)
                << "xx";
        }
        state.ResumeTiming();
        if (app::sync_whole_store(false) != kFolders) {
            state.SkipWithError("a folder failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kFolders * kFiles);
}
BENCHMARK(BM_SyncEveryFolder)->Unit(benchmark::kMillisecond);

void BM_SyncASampleStoreInStep(benchmark::State& state) {
    const fs::path root =
        fs::temp_directory_path() / ("zv-launcher-bench-sample-" + std::to_string(::getpid()));
    fs::remove_all(root);
    std::ostringstream out;
    if (app::init_store_folder(root, out, out) != 0) {
        state.SkipWithError(("store init failed: " + out.str()).c_str());
        return;
    }
    {
        terminal::DosMachine dos(root, terminal::Settings{}, nullptr, nullptr);
        platform::install_dos(&dos);
        app::sync_whole_store(true); // the first start brings it in step
        for (auto _ : state) {
            app::sync_whole_store(true);
        }
        platform::install_dos(nullptr);
    }
    fs::remove_all(root);
}
BENCHMARK(BM_SyncASampleStoreInStep)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
