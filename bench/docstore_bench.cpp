// The document store's heaviest operations on a folder of 500 files:
// sync_documents registering all of them (every name against every record,
// one title read per file), list_documents of the 500 records with the
// folder search that attaches each file's size and date, and the listing of
// the one document a job's linkage file names.

#include "docstore/listing.h"
#include "docstore/store.h"
#include "docstore/sync.h"
#include "dos/dos_machine.h"
#include "platform/dos.h"
#include "storage/far_memory.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 500;
constexpr const char* kFolder = "D:\\DATA\\BENCH";

class BenchStore {
public:
    BenchStore() {
        m_root = fs::temp_directory_path() / ("zv-docstore-bench-" + std::to_string(::getpid()));
        for (const char* d : {"A", "D", "I", "J"}) {
            fs::create_directories(m_root / d);
        }
        m_folder = m_root / "D" / "DATA" / "BENCH";
        fs::create_directories(m_folder);
        const std::string body(1024, 'x');
        for (int i = 0; i < kFiles; ++i) {
            char name[16];
            // Every tenth file is a UST document, whose title is read from it.
            std::snprintf(name, sizeof name, "F%04d.%s", i, i % 10 == 0 ? "UST" : "TXT");
            std::ofstream(m_folder / name, std::ios::binary) << body;
        }
        m_dos =
            std::make_unique<terminal::DosMachine>(m_root, terminal::Settings{}, nullptr, nullptr);
        platform::install_dos(m_dos.get());
        docstore::reset_store_state();
    }
    ~BenchStore() {
        platform::install_dos(nullptr);
        m_dos.reset();
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }
    // An empty document list: every file of the folder is new. It is made
    // through DOS, so the drive's usage follows the list shrinking; made on
    // the host, each round would leave the simulated drive fuller.
    void forget_documents() const {
        platform::FileHandle file = 0;
        std::uint16_t done = 0;
        if (m_dos->create("D:\\DATA\\BENCH\\DIRINFO.SYS", 0, platform::open_mode::kWrite, file) ==
            0) {
            m_dos->write(file, "AFCH\0\0\0\0", 8, done);
            m_dos->close(file);
        }
    }

private:
    fs::path m_root;
    fs::path m_folder;
    std::unique_ptr<terminal::DosMachine> m_dos;
};

void BM_SyncFiveHundredNewFiles(benchmark::State& state) {
    BenchStore store;
    for (auto _ : state) {
        state.PauseTiming();
        store.forget_documents();
        state.ResumeTiming();
        if (docstore::sync_documents(kFolder) != 0) {
            state.SkipWithError("sync_documents failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_SyncFiveHundredNewFiles)->Unit(benchmark::kMillisecond);

void BM_ListFiveHundredDocuments(benchmark::State& state) {
    BenchStore store;
    store.forget_documents();
    if (docstore::sync_documents(kFolder) != 0) {
        state.SkipWithError("sync_documents failed");
        return;
    }
    for (auto _ : state) {
        std::uint16_t count = 0;
        docstore::DocumentEntry* entries = nullptr;
        if (docstore::list_documents(kFolder, nullptr, &count, &entries, 1) != 0 ||
            count != kFiles) {
            state.SkipWithError("list_documents did not list every document");
            break;
        }
        storage::release_far_block(&entries);
    }
    state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_ListFiveHundredDocuments)->Unit(benchmark::kMillisecond);

// The title lookup of a job: the one document the linkage file names.
void BM_ListOneOfFiveHundred(benchmark::State& state) {
    BenchStore store;
    store.forget_documents();
    if (docstore::sync_documents(kFolder) != 0) {
        state.SkipWithError("sync_documents failed");
        return;
    }
    for (auto _ : state) {
        std::uint16_t count = 0;
        docstore::DocumentEntry* entries = nullptr;
        if (docstore::list_documents(kFolder, "F0123.TXT", &count, &entries, 1) != 0 ||
            count != 1) {
            state.SkipWithError("list_documents did not find the document");
            break;
        }
        storage::release_far_block(&entries);
    }
}
BENCHMARK(BM_ListOneOfFiveHundred)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
